// SPDX-License-Identifier: AGPL-3.0-or-later
#include "OutputFile.h"
#include "CheckedFileStream.h"
#include "PcmFileWriter.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    /** The file a path names once its symbolic links are followed, as opening it
        for writing would follow them, also to a file that does not exist yet.
    */
    juce::File followLinks (const juce::File& file, juce::Result& result)
    {
        // Each hop reads one link; a relative target is taken against the link's own folder, so
        // /a/out.wav linking to ../b/x.wav becomes /a/../b/x.wav.
        std::filesystem::path path = file.getFullPathName().toStdString();

        for (int hops = 0; hops < 40; ++hops) // the system's own limit
        {
            std::error_code error;

            // A path that is not a link, one that does not exist yet included, ends the walk as
            // the file to write.
            if (! std::filesystem::is_symlink (path, error))
                return juce::File (path.string());

            const auto linked = std::filesystem::read_symlink (path, error);

            if (error)
            {
                result = juce::Result::fail (error.message());
                return file;
            }

            path = linked.is_absolute() ? linked : path.parent_path() / linked;
        }

        // Running out of hops ends with the message for a loop of links.
        result = juce::Result::fail (std::strerror (ELOOP));
        return file;
    }

    std::unique_ptr<juce::AudioFormatWriter> createWriter (OutputFile::Type type, std::unique_ptr<CheckedFileStream>& file,
                                                           double sampleRate, int numChannels, int bits, bool floatingPoint,
                                                           juce::int64 maxFrames, juce::Result& status)
    {
        std::unique_ptr<juce::AudioFormatWriter> writer;

        if (type == OutputFile::Type::flac)
            writer.reset (juce::FlacAudioFormat().createWriterFor (file.get(), sampleRate, (unsigned int) numChannels, bits, {}, 0));
        else
            writer = std::make_unique<PcmFileWriter> (file.get(), type == OutputFile::Type::wave ? PcmFileWriter::Container::wave
                                                                                                 : PcmFileWriter::Container::aiff,
                                                      sampleRate, numChannels, bits, floatingPoint, maxFrames, status);

        // On success the writer owns the stream and deletes it; on failure the unique_ptr still
        // holds it and closes it on return.
        if (writer != nullptr)
            file.release(); // now the writer's

        return writer;
    }
}

//==============================================================================
std::optional<OutputFile::Type> OutputFile::typeOf (const juce::File& file)
{
    if (file.hasFileExtension ("wav"))       return Type::wave;
    // The semicolon list matches either extension.
    if (file.hasFileExtension ("aiff;aif"))  return Type::aiff;
    if (file.hasFileExtension ("flac"))      return Type::flac;
    return std::nullopt;
}

juce::Array<int> OutputFile::integerDepths (Type type)
{
    // The framework's FLAC encoder takes 16 and 24 bits only.
    return type == Type::flac ? juce::Array<int> { 16, 24 } : juce::Array<int> { 8, 16, 24, 32 };
}

// followed is declared before destination, so it is ready when followLinks sets it; the temporary
// sits beside the destination, not beside a link to it, so the final rename stays in one folder.
OutputFile::OutputFile (const juce::File& t)
    : target (t),
      destination (followLinks (t, followed)),
      // A short name, so that any name the folder can hold can be the output's.
      temporary (destination.getSiblingFile (".aurelle-render-" + juce::String::toHexString (juce::Random().nextInt64()) + ".tmp"))
{
}

OutputFile::~OutputFile()
{
    // The writer goes first, so the file is closed before the unfinished temporary is removed.
    writer.reset();

    if (created && ! committed)
        temporary.deleteFile();
}

const juce::File& OutputFile::temporaryFile() const
{
    return temporary;
}

juce::Result OutputFile::cannotWrite (const juce::String& reason) const
{
    return juce::Result::fail ("cannot write " + target.getFullPathName() + ": " + reason);
}

juce::Result OutputFile::failure() const
{
    // An error the stream recorded is reported in preference to the general one, which covers an
    // encoder that refused the audio.
    return cannotWrite (status.failed() ? status.getErrorMessage() : juce::String ("the audio could not be encoded"));
}

juce::Result OutputFile::check (bool force) const
{
    if (followed.failed())
        return cannotWrite (followed.getErrorMessage());

    const auto path = destination.getFullPathName().toRawUTF8();
    // pathconf gives the longest name the destination's folder allows, or -1 when it cannot tell,
    // in which case the length goes unchecked.
    const auto longestName = ::pathconf (destination.getParentDirectory().getFullPathName().toRawUTF8(), _PC_NAME_MAX);

    if (longestName > 0 && destination.getFileName().getNumBytesAsUTF8() > (size_t) longestName)
        return cannotWrite (std::strerror (ENAMETOOLONG));

    // faccessat with AT_EACCESS asks, with the effective IDs, whether the existing file may be
    // written; only a plain permission refusal stops the render, and other errors are left to the
    // write itself.
    if (! force && destination.existsAsFile() && ::faccessat (AT_FDCWD, path, W_OK, AT_EACCESS) != 0 && errno == EACCES)
        return cannotWrite ("it is write-protected; --force replaces it");

    return juce::Result::ok();
}

juce::Result OutputFile::open (Type type, double sampleRate, int numChannels, int bits, bool floatingPoint, juce::int64 maxFrames)
{
    auto file = std::make_unique<CheckedFileStream> (temporary, status);
    created = file->openedOk();

    if (! created)
        return failure();

    writer = createWriter (type, file, sampleRate, numChannels, bits, floatingPoint, maxFrames, status);

    // The FLAC encoder writes its first bytes as it starts: a full disk fails it too.
    if (writer == nullptr)
        return status.failed() ? failure()
                               : cannotWrite ("FLAC cannot hold " + juce::String (bits) + "-bit audio at " + juce::String (sampleRate) + " Hz");

    bitsPerSample = bits;
    // One buffer of ints per channel, reused by each write() to hold the converted block.
    samples.assign ((size_t) numChannels, {});
    return juce::Result::ok();
}

juce::Result OutputFile::write (const juce::AudioBuffer<float>& buffer, int numSamples, const Input* input)
{
    // Integers go to the writers left-aligned in 32 bits; floats as their bits.
    const auto floatingPoint = writer->isFloatingPoint();
    // For 16 bits, steps is 32768 and shift is 16: 0.5 rounds to 16384 and is stored as
    // 1073741824, while 1.0 rounds to 32768 and is held to 32767, the largest step.
    const auto steps = std::ldexp (1.0, bitsPerSample - 1);
    const auto shift = 32 - bitsPerSample;
    std::vector<const int*> channels;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto& out = samples[(size_t) c];
        out.resize ((size_t) numSamples);
        const auto* in = buffer.getReadPointer (c);

        for (int i = 0; i < numSamples; ++i)
        {
            // Samples that are not finite become 0 before the peak is taken, so the peak stays a
            // finite number.
            const auto x = std::isfinite (in[i]) ? in[i] : 0.0f;
            peak = std::max (peak, std::abs (x));

            if (floatingPoint)
            {
                // A float output keeps the sample's bits in the int storage, and the writer reads
                // them back as floats.
                std::memcpy (&out[(size_t) i], &x, sizeof (x));
            }
            else if (input != nullptr && juce::exactlyEqual (x, input->floats.getSample (c, i)))
            {
                out[(size_t) i] = input->integers[(size_t) c][(size_t) i];
            }
            else
            {
                if (std::abs (x) > 1.0f)
                    ++numClipped;

                const auto value = juce::jlimit (-steps, steps - 1.0, std::round ((double) x * steps));
                out[(size_t) i] = (int) ((juce::uint32) (juce::int32) value << shift);
            }
        }

        channels.push_back (out.data());
    }

    // The writer takes a null-terminated list of channel pointers.
    channels.push_back (nullptr);

    if (! writer->write (channels.data(), numSamples))
        return failure();

    return juce::Result::ok();
}

juce::Result OutputFile::commit()
{
    // The writer puts its last bytes and its header in place, and closes the file.
    writer.reset();

    // status holds the stream's first error, including any from the writer's final bytes and
    // header.
    if (status.failed())
        return failure();

    const auto from = temporary.getFullPathName().toRawUTF8();
    const auto to = destination.getFullPathName().toRawUTF8();

    // The file replaced passes on its permission bits, and its owner and group
    // where the system allows (to root, or a group of the user's).
    if (struct stat old {}; ::stat (to, &old) == 0)
    {
        // A failed chown is not an error, as an ordinary user may be refused; a failed chmod is,
        // and it stops before the old file is replaced.
        [[maybe_unused]] const auto ownerKept = ::chown (from, old.st_uid, old.st_gid);

        // Only the permission bits are passed on: the mask 0777 leaves out the set-id and sticky
        // bits.
        if (::chmod (from, old.st_mode & 0777) != 0)
            return cannotWrite (std::strerror (errno));
    }

    // rename() replaces the destination in one step, as the temporary lies in the same folder.
    if (::rename (from, to) != 0)
        return cannotWrite (std::strerror (errno));

    // Marked committed only after the rename, so the destructor removes the temporary on every
    // earlier failing return.
    committed = true;
    return juce::Result::ok();
}

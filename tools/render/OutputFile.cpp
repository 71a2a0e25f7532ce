#include "OutputFile.h"
#include "CheckedFileStream.h"

#include <cmath>

OutputFile::OutputFile (const juce::File& t)
    : target (t), temporary (t)
{
}

const juce::File& OutputFile::temporaryFile() const
{
    return temporary.getFile();
}

juce::Result OutputFile::failure() const
{
    return juce::Result::fail ("cannot write " + target.getFullPathName() + ": "
                               + (status.failed() ? status.getErrorMessage() : juce::String ("the audio could not be encoded")));
}

juce::Result OutputFile::open (juce::AudioFormat& format, double sampleRate, int numChannels, int bits,
                               const juce::StringPairArray& metadata)
{
    auto file = std::make_unique<CheckedFileStream> (temporary.getFile(), status);

    if (! file->openedOk())
        return failure();

    writer.reset (format.createWriterFor (file.get(), sampleRate, (unsigned int) numChannels, bits, metadata, 0));

    if (writer == nullptr)
        return juce::Result::fail ("cannot write " + target.getFullPathName() + ": " + format.getFormatName()
                                   + " cannot hold " + juce::String (bits) + "-bit audio at " + juce::String (sampleRate) + " Hz");

    file.release(); // now the writer's
    bitsPerSample = bits;
    integers.assign ((size_t) numChannels, {});
    return juce::Result::ok();
}

juce::Result OutputFile::write (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    const auto numChannels = buffer.getNumChannels();

    for (int c = 0; c < numChannels; ++c)
        peak = std::max (peak, buffer.getMagnitude (c, 0, numSamples));

    if (writer->isFloatingPoint())
    {
        if (! writer->writeFromAudioSampleBuffer (buffer, 0, numSamples))
            return failure();

        return juce::Result::ok();
    }

    // The writers take integers left-aligned in 32 bits.
    const auto steps = std::ldexp (1.0f, bitsPerSample - 1);
    const auto shift = 32 - bitsPerSample;
    std::vector<const int*> channels;

    for (int c = 0; c < numChannels; ++c)
    {
        auto& out = integers[(size_t) c];
        out.resize ((size_t) numSamples);
        const auto* in = buffer.getReadPointer (c);

        for (int i = 0; i < numSamples; ++i)
        {
            auto value = std::round (in[i] * steps);

            if (std::isnan (value))
                value = 0.0f;

            if (value < -steps || value > steps - 1.0f)
            {
                value = juce::jlimit (-steps, steps - 1.0f, value);
                ++numClipped;
            }

            out[(size_t) i] = (int) ((juce::uint32) (int) value << shift);
        }

        channels.push_back (out.data());
    }

    channels.push_back (nullptr);

    if (! writer->write (channels.data(), numSamples))
        return failure();

    return juce::Result::ok();
}

juce::Result OutputFile::commit()
{
    // The writer puts its last bytes and its header in place, and closes the file.
    writer.reset();

    if (status.failed())
        return failure();

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot write " + target.getFullPathName() + ": the finished file could not be moved into place");

    return juce::Result::ok();
}

// SPDX-License-Identifier: AGPL-3.0-or-later
#include "InputFile.h"
#include "AudioFileHeader.h"
#include "Md5.h"
#include "Messages.h"
#include "PcmFileReader.h"
#include "ReverbEngineLimits.h"
#include "RewrittenInputStream.h"

#include <cmath>
#include <cstring>
#include <map>

namespace
{
    juce::Result outsideServedRates (const juce::String& name, long double rate)
    {
        using namespace ReverbEngineLimits;
        const auto range = Messages::hertz (lowestSampleRate) + " to " + Messages::hertz (highestSampleRate);

        if (std::isfinite (rate))
            return juce::Result::fail ("cannot render " + name + ": its sample rate of " + Messages::hertz (rate)
                                       + " is outside the plug-in's range, " + range);

        return juce::Result::fail ("cannot render " + name + ": its sample rate is " + Messages::hertz (rate)
                                   + "; the plug-in's range is " + range);
    }

    juce::Result notMonoOrStereo (const juce::String& name, juce::int64 numChannels)
    {
        return juce::Result::fail (name + " has " + Messages::count (numChannels, "channel")
                                   + ": only mono and stereo files can be rendered");
    }

    /** Whether the decoded audio matches the MD5 signature the FLAC file
        carries, which covers its frames of interleaved samples, each
        little-endian in as many whole bytes as its size needs.
    */
    bool matchesSignature (const juce::MemoryBlock& signature, juce::AudioFormatReader& reader)
    {
        constexpr int blockSize = 4096;
        const auto bits = (int) juce::jlimit (1u, 32u, reader.bitsPerSample);
        const auto bytesPerSample = (bits + 7) / 8;
        std::vector<std::vector<int>> samples (reader.numChannels, std::vector<int> (blockSize));
        std::vector<int*> channels;
        for (auto& channel : samples)
            channels.push_back (channel.data());

        std::vector<juce::uint8> bytes;
        Md5 md5;

        for (juce::int64 position = 0; position < reader.lengthInSamples; position += blockSize)
        {
            const auto numFrames = (int) juce::jmin ((juce::int64) blockSize, reader.lengthInSamples - position);
            reader.read (channels.data(), (int) channels.size(), position, numFrames, false);
            bytes.clear();

            // The reader gives the samples left-aligned in 32 bits.
            for (int i = 0; i < numFrames; ++i)
                for (const auto& channel : samples)
                    for (int b = 0; b < bytesPerSample; ++b)
                        bytes.push_back ((juce::uint8) ((juce::uint32) (channel[(size_t) i] >> (32 - bits)) >> (8 * b)));

            md5.add (bytes.data(), bytes.size());
        }

        const auto digest = md5.finish();
        return std::memcmp (digest.data(), signature.getData(), digest.size()) == 0;
    }
}

juce::Result InputFile::open (const juce::String& name, const StreamSource& source,
                              std::unique_ptr<juce::AudioFormatReader>& reader, juce::StringArray& warnings)
{
    const auto holdsNoAudio = juce::Result::fail (name + " holds no audio: there is nothing to render");
    AudioFileHeader header;
    juce::int64 fileLength = 0;

    {
        const auto stream = source();
        fileLength = stream->getTotalLength();

        if (fileLength <= 0)
            return holdsNoAudio;

        header = AudioFileHeader::read (*stream);
    }

    if (header.problem.isNotEmpty())
        return juce::Result::fail ("cannot read " + name + ": it " + header.problem);

    if (header.sampleRate.has_value() && ! ReverbEngineLimits::servesSampleRate ((double) *header.sampleRate))
        return outsideServedRates (name, *header.sampleRate);

    if (header.numChannels.has_value() && (*header.numChannels < 1 || *header.numChannels > 2))
        return notMonoOrStereo (name, *header.numChannels);

    using Container = AudioFileHeader::Container;

    // Each container goes to its own decoder only: a decoder searching a file
    // for frames (MP3's) would find some in any bytes.
    const std::map<Container, const char*> compressed {
        { Container::flac, ".flac" }, { Container::ogg, ".ogg" }, { Container::mpeg, ".mp3" },
    };

    if (header.pcm.has_value())
    {
        reader = std::make_unique<PcmFileReader> (source().release(), *header.pcm, (double) *header.sampleRate,
                                                  *header.numChannels, header.framesToRead());
    }
    else if (const auto known = compressed.find (header.container); known != compressed.end())
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        reader.reset (formats.findFormatForFileExtension (known->second)
                          ->createReaderFor (new RewrittenInputStream (source(), header.rewrites), true));
    }

    if (reader == nullptr)
        return juce::Result::fail ("cannot read " + name + ": not a WAV, AIFF, FLAC, Ogg Vorbis or MP3 file that can be decoded");

    if (! ReverbEngineLimits::servesSampleRate (reader->sampleRate))
        return outsideServedRates (name, reader->sampleRate);

    if (reader->numChannels < 1 || reader->numChannels > 2)
        return notMonoOrStereo (name, reader->numChannels);

    // The framework's MP3 reader takes every frame for 1152 samples, and a
    // Xing header's count on trust: the frames present tell the length.
    if (header.container == Container::mpeg)
        reader->lengthInSamples = header.framesToRead();

    // No more than the bytes can hold (an Ogg stream's length is the position
    // its last page claims).
    if (header.container != Container::unknown && ! header.pcm.has_value())
        reader->lengthInSamples = juce::jmin (reader->lengthInSamples, fileLength * mostSamplesPerByte);

    if (reader->lengthInSamples <= 0)
        return holdsNoAudio;

    // A file cut short cannot match its signature either: one warning says it.
    if (! header.streamed && header.claimedFrames > reader->lengthInSamples)
    {
        warnings.add (name + " is cut short: its header promises " + Messages::length (header.claimedFrames, reader->sampleRate)
                      + " but the file holds " + Messages::length (reader->lengthInSamples, reader->sampleRate) + "; rendering those");
    }
    else if (header.flacSignature.has_value())
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> second (formats.findFormatForFileExtension (".flac")
                                                             ->createReaderFor (new RewrittenInputStream (source(), header.rewrites), true));

        if (second != nullptr && ! matchesSignature (*header.flacSignature, *second))
            warnings.add (name + " does not match its own MD5 signature: its audio is damaged (as 'flac -t' would say); "
                          "rendering it as decoded");
    }

    return juce::Result::ok();
}

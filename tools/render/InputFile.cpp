// SPDX-License-Identifier: AGPL-3.0-or-later
#include "InputFile.h"
#include "AudioFileHeader.h"
#include "FlacFileReader.h"
#include "Messages.h"
#include "PcmFileReader.h"
#include "ReverbEngineLimits.h"

#include <cmath>
#include <cstring>
#include <map>
#include <optional>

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
    std::optional<FlacFileReader::Ending> flacEnding;

    // Each container goes to its own decoder only: a decoder searching a file
    // for frames (MP3's) would find some in any bytes.
    const std::map<Container, const char*> compressed {
        { Container::ogg, ".ogg" }, { Container::mpeg, ".mp3" },
    };

    if (header.pcm.has_value())
    {
        reader = std::make_unique<PcmFileReader> (source().release(), *header.pcm, (double) *header.sampleRate,
                                                  *header.numChannels, header.framesToRead());
    }
    else if (header.container == Container::flac)
    {
        // Only decoding tells how many samples a FLAC file really holds, and
        // whether they match its signature: once to the end, then for reading.
        flacEnding = FlacFileReader (source().release()).decodeToEnd();
        auto flac = std::make_unique<FlacFileReader> (source().release());

        if (flac->isValid())
        {
            flac->lengthInSamples = flacEnding->length;

            // The frames give the size of their samples, which the output keeps.
            if (flacEnding->frameBits != 0 && flacEnding->frameBits != flac->bitsPerSample)
            {
                warnings.add (name + " is damaged: its stream information gives " + juce::String (flac->bitsPerSample)
                              + "-bit samples, its frames hold " + juce::String (flacEnding->frameBits) + "-bit ones; reading those");
                flac->bitsPerSample = flacEnding->frameBits;
            }

            reader = std::move (flac);
        }
    }
    else if (const auto known = compressed.find (header.container); known != compressed.end())
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        reader.reset (formats.findFormatForFileExtension (known->second)
                          ->createReaderFor (source().release(), true));
    }

    if (reader == nullptr)
        return juce::Result::fail ("cannot read " + name + ": not a " + readableTypes + " file that can be decoded");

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
    else if (flacEnding.has_value() && ! flacEnding->matchesSignature)
    {
        warnings.add (name + " does not match its own MD5 signature: its audio is damaged (as 'flac -t' would say); "
                      "rendering it as decoded");
    }
    else if (flacEnding.has_value() && flacEnding->undecodableFrames > 0)
    {
        warnings.add (name + " is damaged: " + Messages::count (flacEnding->undecodableFrames, "frame")
                      + " of it could not be decoded, and render as silence");
    }

    return juce::Result::ok();
}

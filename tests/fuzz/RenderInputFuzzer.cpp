// SPDX-License-Identifier: AGPL-3.0-or-later
// Any bytes as the renderer's input: its whole reading path (the header check,
// the reader, and the audio read as the renderer reads it, from the start in
// blocks). Whatever the bytes, opening answers with a reader or a reason,
// never claims more frames than the bytes can hold, and reading neither
// crashes nor hangs (libFuzzer's -timeout) nor trips a sanitizer.

#include "InputFile.h"

#include <cstdint>
#include <cstdlib>
#include <iostream>

namespace
{
    void check (bool condition, const char* what)
    {
        if (! condition)
        {
            std::cerr << "RenderInputFuzzer: " << what << std::endl;
            std::abort();
        }
    }

    /** Enough to reach every part of a small file, little enough to run thousands a second. */
    constexpr juce::int64 mostFramesRead = 1 << 20;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::StringArray warnings;
    const auto opened = InputFile::open ("input", [data, size] { return std::make_unique<juce::MemoryInputStream> (data, size, false); },
                                         reader, warnings);

    if (opened.failed())
    {
        check (opened.getErrorMessage().isNotEmpty(), "a refusal without a reason");
        return 0;
    }

    check (reader != nullptr, "no reader, and no reason");
    check (reader->numChannels == 1 || reader->numChannels == 2, "neither mono nor stereo");
    check (reader->lengthInSamples > 0, "no frames");
    check (reader->lengthInSamples <= (juce::int64) size * InputFile::mostSamplesPerByte, "more frames than the bytes can hold");

    // As the renderer reads: integers where the file holds them, else floats.
    constexpr int blockSize = 4096;
    const auto numChannels = (int) reader->numChannels;
    const auto length = juce::jmin (reader->lengthInSamples, mostFramesRead);
    juce::AudioBuffer<float> floats (numChannels, blockSize);
    std::vector<std::vector<int>> integers ((size_t) numChannels, std::vector<int> (blockSize));
    std::vector<int*> integerChannels;
    for (auto& channel : integers)
        integerChannels.push_back (channel.data());

    for (juce::int64 position = 0; position < length; position += blockSize)
    {
        const auto numSamples = (int) juce::jmin ((juce::int64) blockSize, length - position);

        if (reader->usesFloatingPointData)
            reader->read (&floats, 0, numSamples, position, true, true);
        else
            reader->read (integerChannels.data(), numChannels, position, numSamples, true);
    }

    return 0;
}

// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

//==============================================================================
/** Reads the samples of a WAV file of 64-bit floating-point samples, which the
    framework's WAV reader does not decode, as 32-bit floats. Values beyond
    what a float holds become the largest float of their sign; NaN and
    infinities stay as they are, for the renderer to find.
*/
class Float64WaveReader final : public juce::AudioFormatReader
{
public:
    /** Reads numFrames frames of interleaved little-endian doubles from audioStart on. */
    Float64WaveReader (juce::InputStream* source, double sampleRate, int numChannels,
                       juce::int64 audioStart, juce::int64 numFrames);

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    juce::int64 audioStart;
    std::vector<char> bytes;

    JUCE_DECLARE_NON_COPYABLE (Float64WaveReader)
};

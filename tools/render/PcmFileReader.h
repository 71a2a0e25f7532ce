// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "AudioFileHeader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

//==============================================================================
/** Reads the samples of a WAV, RF64 or AIFF file where its checked header
    (AudioFileHeader) says they lie, as the framework's readers give them:
    integers left-aligned in 32 bits, floats as 32-bit floats. 64-bit floats,
    which the framework does not read, become the nearest float, and values
    beyond what a float holds the largest float of their sign; NaN and
    infinities stay as they are, for the renderer to find.

    The framework's own WAV and AIFF readers parse every chunk a file holds
    (markers, loops, text), and damaged ones made them hang or read without
    end; here nothing but the audio is read.
*/
class PcmFileReader final : public juce::AudioFormatReader
{
public:
    /** Reads numFrames frames laid out as the header says. */
    PcmFileReader (juce::InputStream* source, const AudioFileHeader::PcmLayout& layout, double sampleRate,
                   int numChannels, juce::int64 numFrames);

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    AudioFileHeader::PcmLayout layout;
    std::vector<juce::uint8> bytes;

    JUCE_DECLARE_NON_COPYABLE (PcmFileReader)
};

// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

//==============================================================================
/** The integer samples a reader decodes, as the bytes a FLAC file's MD5
    signature covers: frames of interleaved samples, each little-endian in as
    many whole bytes as its size needs. Read once, from the start.
*/
class DecodedSampleStream final : public juce::InputStream
{
public:
    explicit DecodedSampleStream (juce::AudioFormatReader& reader);

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;

private:
    /** Decodes the next block into bytes; false at the end. */
    bool decodeNextBlock();

    juce::AudioFormatReader& reader;
    const int bits, bytesPerSample;
    juce::int64 nextFrame = 0, position = 0;
    std::vector<std::vector<int>> samples;
    std::vector<juce::uint8> bytes;
    size_t bytesUsed = 0;

    JUCE_DECLARE_NON_COPYABLE (DecodedSampleStream)
};

// SPDX-License-Identifier: AGPL-3.0-or-later
#include "PcmFileReader.h"

#include <cmath>
#include <cstring>
#include <limits>

PcmFileReader::PcmFileReader (juce::InputStream* source, const AudioFileHeader::PcmLayout& l, double rate,
                              int channels, juce::int64 numFrames)
    : AudioFormatReader (source, "PCM file"), layout (l)
{
    // These fields are what the framework's reader base uses to report the format and to bound
    // reads. bitsPerSample is the stored width, so a 64-bit float file reports 64 even though its
    // samples come out as 32-bit floats.
    sampleRate = rate;
    numChannels = (unsigned int) channels;
    bitsPerSample = (unsigned int) layout.bitsPerSample;
    lengthInSamples = numFrames;
    usesFloatingPointData = layout.floatingPoint;
}

bool PcmFileReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                 juce::int64 startSampleInFile, int numSamples)
{
    // The framework's helper zeroes destination samples past lengthInSamples and cuts numSamples
    // down to what the file still holds. That is why the check for nothing left comes after it.
    clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer,
                                       startSampleInFile, numSamples, lengthInSamples);

    if (numSamples <= 0)
        return true;

    const auto bytesPerSample = layout.bitsPerSample / 8;
    // One buffer of whole interleaved frames, reused across calls, so a single read serves every
    // channel. For example, 512 frames of stereo 24-bit audio at 6 bytes per frame take 3072
    // bytes.
    bytes.resize ((size_t) numSamples * (size_t) layout.bytesPerFrame);

    // A file shorter than its frames reads as silence where it ends.
    const auto numRead = input->setPosition (layout.audioStart + startSampleInFile * layout.bytesPerFrame)
                             ? juce::jmax (0, input->read (bytes.data(), (int) bytes.size())) : 0;
    // Bytes past the end take the value of zero signal: 0 for signed data, or 0x80 for unsigned
    // bytes, which the XOR below turns into 0.
    std::fill (bytes.begin() + numRead, bytes.end(), (juce::uint8) (layout.unsignedBytes ? 0x80 : 0));

    constexpr auto largest = std::numeric_limits<float>::max();

    for (int c = 0; c < juce::jmin (numDestChannels, (int) numChannels); ++c)
    {
        if (destChannels[c] == nullptr)
            continue;

        auto* dest = destChannels[c] + startOffsetInDestBuffer;
        // Channel c starts c samples into each frame; stepping by bytesPerFrame then walks it from
        // frame to frame.
        const auto* sample = bytes.data() + c * bytesPerSample;

        for (int i = 0; i < numSamples; ++i, sample += layout.bytesPerFrame)
        {
            // The sample's bytes, most significant first, at the top of 64 bits.
            juce::uint64 bits = 0;
            for (int b = 0; b < bytesPerSample; ++b)
                bits |= (juce::uint64) sample[layout.bigEndian ? b : bytesPerSample - 1 - b] << (56 - 8 * b);

            if (layout.floatingPoint && bytesPerSample == 8)
            {
                double value;
                std::memcpy (&value, &bits, sizeof (value));
                const auto narrowed = std::isfinite (value) ? (float) juce::jlimit ((double) -largest, (double) largest, value)
                                                            : (float) value;
                // dest is typed as int, but the framework reads it as float when
                // usesFloatingPointData is set, so the float's bits are copied in unchanged.
                std::memcpy (dest + i, &narrowed, sizeof (narrowed));
            }
            else
            {
                // 32 bits left-aligned: a float's own bits, or the integer at the top.
                auto value = (juce::uint32) (bits >> 32);

                // Flipping the top bit maps the unsigned midpoint 0x80 to 0, and 0x00 to the most
                // negative value.
                if (layout.unsignedBytes)
                    value ^= 0x80000000u;

                std::memcpy (dest + i, &value, sizeof (value));
            }
        }
    }

    // Always succeeds: a short or failed read has become silence above.
    return true;
}

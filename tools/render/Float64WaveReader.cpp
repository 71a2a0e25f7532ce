// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Float64WaveReader.h"

#include <cmath>
#include <cstring>
#include <limits>

// The caller supplies the layout and frame count; nothing here reads the stream, so
// lengthInSamples is trusted as given.
Float64WaveReader::Float64WaveReader (juce::InputStream* source, double rate, int channels,
                                      juce::int64 start, juce::int64 numFrames)
    : AudioFormatReader (source, "WAV file"), audioStart (start)
{
    sampleRate = rate;
    numChannels = (unsigned int) channels;
    bitsPerSample = 64;
    lengthInSamples = numFrames;
    usesFloatingPointData = true;
}

bool Float64WaveReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                     juce::int64 startSampleInFile, int numSamples)
{
    // This zeroes whatever the request asks for past lengthInSamples and shrinks numSamples by
    // reference to what remains, so the check below can find none left.
    clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer,
                                       startSampleInFile, numSamples, lengthInSamples);

    if (numSamples <= 0)
        return true;

    const auto bytesPerFrame = (int) numChannels * (int) sizeof (double);
    // Frames are interleaved: a stereo frame is 2 * 8 = 16 bytes, so 512 frames need 8192 bytes.
    bytes.resize ((size_t) (numSamples * bytesPerFrame));

    // A file shorter than its frames reads as silence where it ends.
    const auto numRead = input->setPosition (audioStart + startSampleInFile * bytesPerFrame)
                             ? juce::jmax (0, input->read (bytes.data(), (int) bytes.size())) : 0;
    // numRead is never negative here, so a failed seek or a short read zero-fills from that byte
    // on.
    std::fill (bytes.begin() + numRead, bytes.end(), 0);

    constexpr auto largest = std::numeric_limits<float>::max();

    // Destination channels beyond the file's own are left untouched.
    for (int c = 0; c < juce::jmin (numDestChannels, (int) numChannels); ++c)
    {
        if (destChannels[c] == nullptr)
            continue;

        // Floating-point readers hand back floats in the int buffers, so the pointer is
        // reinterpreted.
        auto* dest = reinterpret_cast<float*> (destChannels[c] + startOffsetInDestBuffer);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto bits = juce::ByteOrder::littleEndianInt64 (bytes.data() + (i * bytesPerFrame + c * (int) sizeof (double)));
            double value;
            std::memcpy (&value, &bits, sizeof (value));
            // Finite values are clamped to the float range before narrowing, since an out-of-range
            // conversion is undefined; NaN and infinities convert as they are.
            dest[i] = std::isfinite (value) ? (float) juce::jlimit ((double) -largest, (double) largest, value) : (float) value;
        }
    }

    return true;
}

// SPDX-License-Identifier: AGPL-3.0-or-later
#include "DecodedSampleStream.h"

#include <cstring>

DecodedSampleStream::DecodedSampleStream (juce::AudioFormatReader& r)
    : reader (r), bits ((int) juce::jlimit (1u, 32u, r.bitsPerSample)), bytesPerSample ((bits + 7) / 8),
      samples (r.numChannels, std::vector<int> (4096))
{
}

juce::int64 DecodedSampleStream::getTotalLength()
{
    // For example, 1000 frames of stereo 16-bit give 1000 × 2 × 2 = 4000 bytes.
    return reader.lengthInSamples * (juce::int64) reader.numChannels * bytesPerSample;
}

bool DecodedSampleStream::isExhausted()
{
    // Exhausted only once the buffered bytes are all handed out and the reader has no frames left.
    return bytesUsed == bytes.size() && nextFrame >= reader.lengthInSamples;
}

juce::int64 DecodedSampleStream::getPosition()
{
    return position;
}

bool DecodedSampleStream::setPosition (juce::int64 newPosition)
{
    // The stream only goes forward: any seek other than to where it already is fails.
    return newPosition == position;
}

bool DecodedSampleStream::decodeNextBlock()
{
    // The last block may be shorter than the buffer, for example 100 frames left gives 100.
    const auto numFrames = (int) juce::jmin ((juce::int64) samples[0].size(), reader.lengthInSamples - nextFrame);

    if (numFrames <= 0)
        return false;

    std::vector<int*> channels;
    for (auto& channel : samples)
        channels.push_back (channel.data());

    reader.read (channels.data(), (int) channels.size(), nextFrame, numFrames, false);
    nextFrame += numFrames;

    // The reader gives the samples left-aligned in 32 bits.
    bytes.resize ((size_t) numFrames * samples.size() * (size_t) bytesPerSample);
    auto* out = bytes.data();

    for (int i = 0; i < numFrames; ++i)
    {
        for (const auto& channel : samples)
        {
            // Shifting right by 32 − bits brings the sample to its low bits (16-bit: shift by 16);
            // its bytes then go out low byte first.
            const auto value = (juce::uint32) (channel[(size_t) i] >> (32 - bits));
            for (int b = 0; b < bytesPerSample; ++b)
                *out++ = (juce::uint8) (value >> (8 * b));
        }
    }

    bytesUsed = 0;
    return true;
}

int DecodedSampleStream::read (void* destBuffer, int maxBytesToRead)
{
    auto* dest = static_cast<juce::uint8*> (destBuffer);
    int numRead = 0;

    // Refills from the reader whenever the buffer is used up, and stops when no frames remain.
    while (numRead < maxBytesToRead && (bytesUsed < bytes.size() || decodeNextBlock()))
    {
        const auto n = juce::jmin ((size_t) (maxBytesToRead - numRead), bytes.size() - bytesUsed);
        std::memcpy (dest + numRead, bytes.data() + bytesUsed, n);
        bytesUsed += n;
        numRead += (int) n;
    }

    position += numRead;
    return numRead;
}

// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

//==============================================================================
/** What a WAV, AIFF or FLAC file's header claims, checked against the bytes the
    file really holds, with the header fields to rewrite so that a reader sees
    only the audio that is there; and whether a file is Ogg or MPEG audio.

    A program writing to a pipe cannot go back to fill in the sizes: it leaves
    0, 0xffffffff or a placeholder of about 2 GB (sox). A file cut short, by an
    interrupted copy or download, keeps the sizes of the whole.
*/
struct AudioFileHeader
{
    enum class Container { unknown, wave, aiff, flac, ogg, mpeg };

    /** Bytes to present in place of the file's own, from a byte offset on. */
    struct Rewrite
    {
        juce::int64 offset = 0;
        std::vector<juce::uint8> bytes;
    };

    Container container = Container::unknown;

    /** The sample rate as the header stores it. AIFF's is an 80-bit float, the
        size of a long double here, which can also be negative, infinite or NaN.
    */
    std::optional<long double> sampleRate;

    /** The number of channels as the header stores it. */
    std::optional<int> numChannels;

    /** Why the audio cannot be decoded, for an encoding that the renderer knows
        but does not read ("uses mu-law encoding; convert it to PCM first"), or
        empty.
    */
    juce::String unsupportedEncoding;

    /** True for a WAV of 64-bit floating-point samples, which the framework does
        not read; they start at audioStart.
    */
    bool float64 = false;
    juce::int64 audioStart = -1;

    /** The number of frames the header promises, or -1 if it says it does not know. */
    juce::int64 claimedFrames = -1;

    /** The number of whole frames the file holds, or -1 if only decoding tells (FLAC). */
    juce::int64 availableFrames = -1;

    /** True when the sizes are what programs write when they cannot know them. */
    bool streamed = false;

    std::vector<Rewrite> rewrites;

    /** The frames to read from a WAV or AIFF file: those it holds, but no more than it promises. */
    juce::int64 framesToRead() const;

    /** Reads the header from the start of the stream; the stream's position is left anywhere. */
    static AudioFileHeader read (juce::InputStream&);
};

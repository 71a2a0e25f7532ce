// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

//==============================================================================
/** What an audio file's header claims, checked against the bytes the file
    really holds.

    WAV, RF64 and AIFF files are read here in full: every chunk is walked, one
    format (fmt or COMM) chunk must describe the audio, the frame size must be
    the channels times the sample size, and the sound data must be there. The
    renderer then reads their samples itself (PcmFileReader), so no metadata
    chunk of theirs reaches any other parser. FLAC gives its stream
    information (FlacFileReader decodes the rest); MPEG audio gets its frames
    counted. Ogg is only recognised.

    A program writing to a pipe cannot go back to fill in the sizes: it leaves
    0, 0xffffffff or a placeholder of about 2 GB (sox). A file cut short, by an
    interrupted copy or download, keeps the sizes of the whole.
*/
struct AudioFileHeader
{
    enum class Container { unknown, wave, aiff, flac, ogg, mpeg };

    /** How a WAV or AIFF file lays out its samples: interleaved frames of
        bytesPerFrame bytes from audioStart on.
    */
    struct PcmLayout
    {
        int bitsPerSample = 0;          // 8, 16, 24 or 32; 32 or 64 for floats
        bool floatingPoint = false;
        bool bigEndian = false;
        bool unsignedBytes = false;     // 8-bit WAV samples, offset by 128
        int bytesPerFrame = 0;
        juce::int64 audioStart = -1;
    };

    Container container = Container::unknown;

    /** The sample rate as the header stores it. AIFF's is an 80-bit float, the
        size of a long double here, which can also be negative, infinite or NaN.
    */
    std::optional<long double> sampleRate;

    /** The number of channels as the header stores it. */
    std::optional<int> numChannels;

    /** Why the audio cannot be read, completing "cannot read FILE: it ...":
        an encoding the renderer knows but does not read ("uses mu-law
        encoding; convert it to PCM first") or damage ("is damaged: ..."), or
        empty.
    */
    juce::String problem;

    /** For WAV and AIFF: where the samples lie. */
    std::optional<PcmLayout> pcm;

    /** The number of frames the header promises, or -1 if it says it does not
        know (or, for MPEG audio, has no frame count).
    */
    juce::int64 claimedFrames = -1;

    /** The number of whole frames the file holds (WAV and AIFF), or the samples
        its MPEG frames hold, or -1 if only decoding tells (FLAC, Ogg).
    */
    juce::int64 availableFrames = -1;

    /** True when the sizes are what programs write when they cannot know them. */
    bool streamed = false;

    /** The frames to read: those the file holds, but no more than it promises. */
    juce::int64 framesToRead() const;

    /** Reads the header from the start of the stream; the stream's position is left anywhere. */
    static AudioFileHeader read (juce::InputStream&);
};

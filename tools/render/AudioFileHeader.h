#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

//==============================================================================
/** What a WAV, AIFF or FLAC file's header claims, checked against the bytes the
    file really holds, with the header fields to rewrite so that a reader sees
    only the audio that is there.

    A program writing to a pipe cannot go back to fill in the sizes: it leaves
    0, 0xffffffff or a placeholder of about 2 GB (sox). A file cut short, by an
    interrupted copy or download, keeps the sizes of the whole.
*/
struct AudioFileHeader
{
    /** Bytes to present in place of the file's own, from a byte offset on. */
    struct Rewrite
    {
        juce::int64 offset = 0;
        std::vector<juce::uint8> bytes;
    };

    /** The sample rate the header gives, if it is one this reads. */
    std::optional<double> sampleRate;

    /** The number of frames the header promises, or -1 if it says it does not know. */
    juce::int64 claimedFrames = -1;

    /** The number of whole frames the file holds, or -1 if only decoding tells (FLAC). */
    juce::int64 availableFrames = -1;

    /** True when the sizes are what programs write when they cannot know them. */
    bool streamed = false;

    std::vector<Rewrite> rewrites;

    /** Reads the header from the start of the stream; the stream's position is left anywhere. */
    static AudioFileHeader read (juce::InputStream&);
};

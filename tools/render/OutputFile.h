// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>
#include <vector>

//==============================================================================
/** The rendered audio on its way to disk. It goes to a temporary file beside
    the file it replaces, which it takes the place of only once complete, so a
    failure or an interruption never leaves a partial output.

    It replaces a file as cp writes over one: a symbolic link at the output's
    path is followed and the file it names is replaced (the link stays), the
    new file keeps the old one's permission bits, and a file the user may not
    write is left alone unless forced.

    Integer samples are rounded to the nearest step of the scale the file
    readers use (a sample of n bits reads as k / 2^(n-1)), so audio that went
    through at unity gain comes back bit for bit. What lies beyond full scale
    is clipped, and counted. A sample that is no finite number is written as 0.
*/
class OutputFile
{
public:
    enum class Type { wave, aiff, flac };

    /** The type an output's extension names, if it is one the renderer writes. */
    static std::optional<Type> typeOf (const juce::File&);

    /** The integer sample sizes a type holds, smallest first. */
    static juce::Array<int> integerDepths (Type);

    explicit OutputFile (const juce::File& target);
    ~OutputFile();

    /** The file being written until commit(): the one to remove on an interruption. */
    const juce::File& temporaryFile() const;

    /** Checks that the output can take the target's place, before anything is written. */
    juce::Result check (bool force) const;

    /** Starts the temporary file. maxFrames bounds the length. */
    juce::Result open (Type, double sampleRate, int numChannels, int bitsPerSample, bool floatingPoint, juce::int64 maxFrames);

    /** The block the plug-in was given, as floats and as the input's integers
        (left-aligned in 32 bits).
    */
    struct Input
    {
        const juce::AudioBuffer<float>& floats;
        const std::vector<std::vector<int>>& integers;
    };

    /** Writes a block. With the input given (an integer input no deeper than
        the output), a sample the plug-in passed through unchanged is written
        as the input's integer itself: exact also where a float cannot hold
        it (32 bits).
    */
    juce::Result write (const juce::AudioBuffer<float>& buffer, int numSamples, const Input* input = nullptr);

    /** Finishes the file and moves it into place. */
    juce::Result commit();

    /** Samples beyond full scale that an integer output had to clip, and the
        largest magnitude written (1.0 is full scale).
    */
    juce::int64 getNumClippedSamples() const   { return numClipped; }
    float getPeak() const                       { return peak; }

private:
    juce::Result failure() const;
    juce::Result cannotWrite (const juce::String& reason) const;

    juce::File target;
    juce::Result followed = juce::Result::ok(); // whether the target's links could be followed
    juce::File destination;                      // the file replaced: the target, or the file its links name
    juce::File temporary;
    bool created = false, committed = false;
    juce::Result status = juce::Result::ok();    // the file's first error, written until the writer closes it
    std::unique_ptr<juce::AudioFormatWriter> writer; // after status: it closes the file before status goes

    int bitsPerSample = 0;
    std::vector<std::vector<int>> samples;
    juce::int64 numClipped = 0;
    float peak = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (OutputFile)
};

#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

//==============================================================================
/** The rendered audio on its way to disk. It goes to a temporary file beside
    the target, which it replaces only once complete, so a failure or an
    interruption never leaves a partial output.

    Integer samples are rounded to the nearest step of the scale the file
    readers use (a sample of n bits reads as k / 2^(n-1)), so audio that went
    through at unity gain comes back bit for bit. What lies beyond full scale
    is clipped, and counted.
*/
class OutputFile
{
public:
    explicit OutputFile (const juce::File& target);

    /** The file being written until commit(): the one to remove on an interruption. */
    const juce::File& temporaryFile() const;

    juce::Result open (juce::AudioFormat& format, double sampleRate, int numChannels, int bitsPerSample,
                       const juce::StringPairArray& metadata);

    juce::Result write (const juce::AudioBuffer<float>& buffer, int numSamples);

    /** Finishes the file and moves it into place. */
    juce::Result commit();

    /** Samples beyond full scale that an integer output had to clip, and the
        largest magnitude written (1.0 is full scale).
    */
    juce::int64 getNumClippedSamples() const   { return numClipped; }
    float getPeak() const                       { return peak; }

private:
    juce::Result failure() const;

    juce::File target;
    juce::TemporaryFile temporary;
    juce::Result status = juce::Result::ok();   // the file's first error, written until the writer closes it
    std::unique_ptr<juce::AudioFormatWriter> writer; // after those two: it closes the file before they go

    int bitsPerSample = 0;
    std::vector<std::vector<int>> integers;
    juce::int64 numClipped = 0;
    float peak = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (OutputFile)
};

// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "OutputFile.h"
#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

//==============================================================================
/** Renders an audio file through the plug-in bundle, hosted as a DAW hosts a
    VST3 effect for an offline bounce: the settings go in as a saved state, the
    file goes through in blocks, and the reverb rings out after the input ends.

    open() checks everything that can be checked before any audio is written;
    render() then writes it through an OutputFile, so a failure leaves no
    partial file.
*/
class FileRenderer
{
public:
    /** Called with the fraction done, from 0 to 1, as the render goes on. */
    using ProgressCallback = std::function<void (double)>;

    static constexpr int blockSize = 512;

    /** Output below this level (-90 dBFS) for a tenth of a second ends the tail,
        or below half a step of an integer output, if that is louder.
    */
    static constexpr float quietLevel = 3.1622776e-5f;

    /** The longest the tail can take to fall below quietLevel, for any input
        within full scale at any settings: the ring-out's hard limit.
    */
    static double longestRingOutSeconds();

    explicit FileRenderer (const RenderOptions&);

    /** Opens the input, checks the output path, starts the output file and
        loads the plug-in. Adds to warnings what the user should know but does
        not stop the render.
    */
    juce::Result open (juce::StringArray& warnings);

    /** The audio the input really holds, in seconds (after open()). */
    double inputLengthSeconds() const;

    /** The file being written, which must go if the render is interrupted. */
    const juce::File& temporaryFile() const;

    juce::Result render (const ProgressCallback& progress, juce::StringArray& warnings);

private:
    juce::Result openInput (juce::StringArray& warnings);
    juce::Result checkOutput();
    juce::Result openOutput();
    juce::Result loadPlugin();

    RenderOptions options;
    std::unique_ptr<juce::AudioFormatReader> reader;
    int numChannels = 0;                 // the channels rendered: the input's, or two with --stereo
    std::optional<OutputFile::Type> outputType;
    int outputBits = 0;
    bool floatOutput = false;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    OutputFile output;

    JUCE_DECLARE_NON_COPYABLE (FileRenderer)
};

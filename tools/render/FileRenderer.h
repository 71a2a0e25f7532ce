#pragma once

#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

//==============================================================================
/** Renders an audio file through the plug-in bundle, hosted as a DAW hosts a
    VST3 effect for an offline bounce: the settings go in as a saved state, the
    file goes through in blocks, and the reverb rings out after the input ends.

    The output is written to a temporary file beside the target and moved into
    place only when the render succeeded, so a failure leaves no partial file.
*/
class FileRenderer
{
public:
    /** Called with the fraction done, from 0 to 1, as the render goes on. */
    using ProgressCallback = std::function<void (double)>;

    static constexpr int blockSize = 512;

    /** Output below this level (-90 dBFS) for a tenth of a second ends the tail. */
    static constexpr float quietLevel = 3.1622776e-5f;

    explicit FileRenderer (const RenderOptions&);

    /** The input's length in seconds, or 0 if it cannot be read. */
    double inputLengthSeconds();

    juce::Result render (const ProgressCallback& progress = nullptr);

private:
    juce::Result loadPlugin (double sampleRate, int numChannels);

    RenderOptions options;
    juce::AudioFormatManager formats;
    std::unique_ptr<juce::AudioPluginInstance> plugin;

    JUCE_DECLARE_NON_COPYABLE (FileRenderer)
};

#pragma once

#include "AppGUI.h"
#include "PluginProcessor.h"

#include <optional>

//==============================================================================
/** The plug-in window: sized from the primary display, resizable by the host
    with a fixed aspect ratio, and filled by the main panel.
*/
class AurelleReverbAudioProcessorEditor final : public juce::AudioProcessorEditor
{
public:
    explicit AurelleReverbAudioProcessorEditor (AurelleReverbAudioProcessor&);
    ~AurelleReverbAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Width over height: the single-precision quotient 283.5 / 500.5, widened. */
    static constexpr double aspectRatio = (double) (283.5f / 500.5f);

    /** The window size (before truncation) for a primary display whose user
        area is this many pixels high, or for no display at all.
    */
    static juce::Point<float> initialSize (std::optional<float> userAreaHeight);

private:
    friend class EditorProbe;

    AurelleReverbAudioProcessor& processorRef;
    AppGUI mainPanel;
    float initialWidth = 283.5f;
    float initialHeight = 500.5f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AurelleReverbAudioProcessorEditor)
};

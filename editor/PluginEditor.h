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

    /** The window's size where the display does not choose one; on screen it
        is truncated to 283 x 500.
    */
    static constexpr float defaultWidth = 283.5f, defaultHeight = 500.5f;

    /** Width over height: the single-precision quotient of the default size, widened. */
    static constexpr double aspectRatio = (double) (defaultWidth / defaultHeight);

    /** The window size (before truncation) for a primary display whose user
        area is this many pixels high, or for no display at all.
    */
    static juce::Point<float> initialSize (std::optional<float> userAreaHeight);

private:
    friend class EditorProbe;

    AurelleReverbAudioProcessor& processorRef;
    AppGUI mainPanel;
    float initialWidth = defaultWidth;
    float initialHeight = defaultHeight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AurelleReverbAudioProcessorEditor)
};

// SPDX-License-Identifier: AGPL-3.0-or-later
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
        is truncated to 283 x 500. The half pixels are the scene's designed
        proportions, which the aspect ratio below keeps at every size.
    */
    static constexpr float defaultWidth = 283.5f, defaultHeight = 500.5f;

    /** Width over height: the single-precision quotient of the default size, widened. */
    static constexpr double aspectRatio = (double) (defaultWidth / defaultHeight);

    /** The sizes a host may resize the window to, at the aspect ratio: 200 x 353
        to 1200 x 2118. The pictures are made for the largest.
    */
    static constexpr int smallestWidth = 200, smallestHeight = (int) (smallestWidth / aspectRatio);
    static constexpr int largestWidth = 1200, largestHeight = (int) (largestWidth / aspectRatio);

    /** The window size (before truncation) for a primary display whose user
        area is this many pixels high, or for no display at all, in the
        editor's own pixels when the host scales the editor by hostScale: the
        display rule holds in the display's pixels, whatever the scale.
    */
    static juce::Point<float> initialSize (std::optional<float> userAreaHeight, float hostScale = 1.0f);

    /** The host's scale: until the user resizes the window, it takes the
        first size for the new scale, so that the scaled window fits the display.
    */
    void setScaleFactor (float newScale) override;

private:
    friend class EditorProbe;

    // Not read: the panel does all the talking to the processor. The window
    // keeps a reference to whose window it is, as the framework's editors do.
    AurelleReverbAudioProcessor& processorRef;
    AppGUI mainPanel;
    // The size chosen at construction, which only the constructor uses.
    float initialWidth = defaultWidth;
    float initialHeight = defaultHeight;
    // The size the editor last chose for itself, until the user resizes it.
    std::optional<juce::Point<int>> firstSize;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AurelleReverbAudioProcessorEditor)
};

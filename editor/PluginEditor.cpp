// SPDX-License-Identifier: AGPL-3.0-or-later
#include "PluginEditor.h"

namespace
{
    std::optional<float> primaryUserAreaHeight()
    {
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            return (float) display->userArea.getHeight();

        return std::nullopt;
    }
}

juce::Point<float> AurelleReverbAudioProcessorEditor::initialSize (std::optional<float> userAreaHeight)
{
    // 65 % of the display's usable height leaves room for the host's own
    // window around the plug-in's. Below 300 px (a usable height under
    // 462 px) the default size serves; between 300 px and the default height
    // the window opens smaller than the default, so that it fits.
    if (userAreaHeight.has_value())
    {
        const auto height = (float) ((double) *userAreaHeight * 0.65);

        if (height > 300.0f)
            return { (float) ((double) height * aspectRatio), height };
    }

    return { defaultWidth, defaultHeight };
}

AurelleReverbAudioProcessorEditor::AurelleReverbAudioProcessorEditor (AurelleReverbAudioProcessor& p)
    : AudioProcessorEditor (&p), processorRef (p), mainPanel (p)
{
    const auto size = initialSize (primaryUserAreaHeight());
    initialWidth = size.x;
    initialHeight = size.y;

    addAndMakeVisible (mainPanel);

    setResizeLimits (smallestWidth, smallestHeight, largestWidth, largestHeight);
    getConstrainer()->setFixedAspectRatio (aspectRatio);

    // Not passed through the constrainer: a small display may open the window
    // below the minimum size.
    setSize ((int) initialWidth, (int) initialHeight);
}

AurelleReverbAudioProcessorEditor::~AurelleReverbAudioProcessorEditor() = default;

// The panel covers the whole window: nothing of its own to paint.
void AurelleReverbAudioProcessorEditor::paint (juce::Graphics&) {}

void AurelleReverbAudioProcessorEditor::resized()
{
    mainPanel.setBounds (0, 0, getWidth(), getHeight());
}

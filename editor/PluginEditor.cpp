// SPDX-License-Identifier: AGPL-3.0-or-later
#include "PluginEditor.h"

#include <cmath>

namespace
{
    std::optional<float> primaryUserAreaHeight()
    {
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            return (float) display->userArea.getHeight();

        return std::nullopt;
    }
}

juce::Point<float> AurelleReverbAudioProcessorEditor::initialSize (std::optional<float> userAreaHeight, float hostScale)
{
    // Plug-in windows on Linux see the display in its own pixels, and the
    // host's scale enlarges the editor on top: the rule's size is divided by
    // it. A scale no display has (zero, negative, not a number) counts as 1.
    const auto scale = hostScale > 0.0f && std::isfinite (hostScale) ? hostScale : 1.0f;

    // 65 % of the display's usable height leaves room for the host's own
    // window around the plug-in's. Below 300 px (a usable height under
    // 462 px) the default size serves; between 300 px and the default height
    // the window opens smaller than the default, so that it fits.
    if (userAreaHeight.has_value())
    {
        const auto height = (float) ((double) *userAreaHeight * 0.65);

        if (height > 300.0f)
            return juce::Point<float> ((float) ((double) height * aspectRatio), height) / scale;
    }

    return juce::Point<float> (defaultWidth, defaultHeight) / scale;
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
    firstSize = getLocalBounds().getBottomRight();
}

void AurelleReverbAudioProcessorEditor::setScaleFactor (float newScale)
{
    const auto untouched = firstSize == getLocalBounds().getBottomRight();
    AudioProcessorEditor::setScaleFactor (newScale);

    if (! untouched)
    {
        firstSize.reset();
        return;
    }

    const auto previous = *firstSize;
    const auto size = initialSize (primaryUserAreaHeight(), newScale);
    firstSize = juce::Point<int> ((int) size.x, (int) size.y);
    setSize (firstSize->x, firstSize->y);

    // The framework's VST3 wrapper sets the editor back to its size from
    // before the new scale once this returns (by design it keeps the size and
    // scales the window): the first size is set again after it has, unless the
    // user has resized the window by then.
    juce::MessageManager::callAsync ([editor = juce::Component::SafePointer<AurelleReverbAudioProcessorEditor> (this), previous]
    {
        if (editor == nullptr || ! editor->firstSize.has_value())
            return;

        const auto now = editor->getLocalBounds().getBottomRight();

        if (std::abs (now.x - previous.x) <= 1 && std::abs (now.y - previous.y) <= 1)
            editor->setSize (editor->firstSize->x, editor->firstSize->y);
    });
}

AurelleReverbAudioProcessorEditor::~AurelleReverbAudioProcessorEditor() = default;

// The panel covers the whole window: nothing of its own to paint.
void AurelleReverbAudioProcessorEditor::paint (juce::Graphics&) {}

void AurelleReverbAudioProcessorEditor::resized()
{
    mainPanel.setBounds (0, 0, getWidth(), getHeight());
}

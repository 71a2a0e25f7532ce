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

    setResizeLimits (200, (int) (200.0 / aspectRatio), 1200, (int) (1200.0 / aspectRatio));
    getConstrainer()->setFixedAspectRatio (aspectRatio);

    // Not passed through the constrainer: a small display may open the window
    // below the minimum size.
    setSize ((int) initialWidth, (int) initialHeight);
}

AurelleReverbAudioProcessorEditor::~AurelleReverbAudioProcessorEditor() = default;

void AurelleReverbAudioProcessorEditor::paint (juce::Graphics&) {}

void AurelleReverbAudioProcessorEditor::resized()
{
    mainPanel.setBounds (0, 0, getWidth(), getHeight());
}

#include "PluginEditor.h"

AurelleReverbAudioProcessorEditor::AurelleReverbAudioProcessorEditor (AurelleReverbAudioProcessor& p)
    : AudioProcessorEditor (&p), processorRef (p)
{
    setSize (283, 500);
}

AurelleReverbAudioProcessorEditor::~AurelleReverbAudioProcessorEditor() = default;

void AurelleReverbAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1a1816));
}

void AurelleReverbAudioProcessorEditor::resized() {}

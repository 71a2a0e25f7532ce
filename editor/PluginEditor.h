#pragma once

#include "PluginProcessor.h"

//==============================================================================
/** The plug-in window. */
class AurelleReverbAudioProcessorEditor final : public juce::AudioProcessorEditor
{
public:
    explicit AurelleReverbAudioProcessorEditor (AurelleReverbAudioProcessor&);
    ~AurelleReverbAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    AurelleReverbAudioProcessor& processorRef;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AurelleReverbAudioProcessorEditor)
};

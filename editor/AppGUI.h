// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "EffectBaseImage.h"
#include "FloorImage.h"
#include "KnobImage.h"
#include "PluginProcessor.h"

//==============================================================================
/** The whole visible panel: the floor, the pedal, five knobs, the foot switch
    and the web link, laid out from fractions of the panel's size.
*/
class AppGUI final : public juce::Component,
                     public juce::Slider::Listener,
                     public juce::Button::Listener
{
public:
    explicit AppGUI (AurelleReverbAudioProcessor&);
    ~AppGUI() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;

private:
    friend class EditorProbe;

    /** A slider, the knob that draws it and the setting it changes, in panel order. */
    struct KnobBinding
    {
        juce::Slider& slider;
        KnobImage& knob;
        std::atomic<float>& field;
    };

    std::array<KnobBinding, 5> knobBindings();

    AurelleReverbAudioProcessor& processorRef;

    FloorImage floor;
    juce::Colour linkColour { 0xff526d82 };

    // Declared before the sliders, so they outlive the sliders that use them.
    KnobImage sizeKnob, widthKnob, dampingKnob, wetKnob, dryKnob;
    juce::Slider sizeSlider, widthSlider, dampingSlider, wetSlider, drySlider;

    // An image button with no images draws nothing: a click area over the
    // foot switch printed on the pedal, which is what the user sees.
    juce::ImageButton onOffButton;
    juce::HyperlinkButton webLink;
    juce::String webLinkText { "www.corvaneaudio.com" };
    juce::URL webLinkUrl { "https://www.corvaneaudio.com" };
    EffectBaseImage effectBase;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppGUI)
};

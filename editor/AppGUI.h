// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "EffectBaseImage.h"
#include "FloorImage.h"
#include "KnobImage.h"
#include "PluginProcessor.h"

//==============================================================================
/** The whole visible panel: the floor, the pedal, a knob for each knob of the
    settings table, the foot switch and the web link, laid out from fractions
    of the panel's size.

    Every change the user makes goes to the host as an edit of the setting's
    parameter (a drag, a wheel turn or a click being one gesture), and the
    panel follows changes made elsewhere (the host's automation, a restored
    state) on the message thread.
*/
class AppGUI final : public juce::Component,
                     public juce::Slider::Listener,
                     public juce::Button::Listener,
                     private juce::Timer
{
public:
    explicit AppGUI (AurelleReverbAudioProcessor&);
    ~AppGUI() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    /** How often an open panel looks for settings changed elsewhere: once a
        frame of a 60 Hz display.
    */
    static constexpr int followHz = 60;

private:
    friend class EditorProbe;

    void timerCallback() override;

    /** The knob a slider turns, or -1 for none of them. */
    int knobOf (const juce::Slider*) const;
    void showKnob (int knob, float value);
    void showSwitch (bool on);

    AurelleReverbAudioProcessor& processorRef;

    FloorImage floor;
    juce::Colour linkColour { 0xff526d82 };

    // Declared before the sliders, so they outlive the sliders that use them.
    // Knob i is the settings table's row i.
    std::array<KnobImage, numKnobs> knobs;
    std::array<juce::Slider, numKnobs> sliders;

    // An image button with no images draws nothing: a click area over the
    // foot switch printed on the pedal, which is what the user sees.
    juce::ImageButton onOffButton;
    juce::HyperlinkButton webLink;
    juce::String webLinkText { "www.corvaneaudio.com" };
    juce::URL webLinkUrl { "https://www.corvaneaudio.com" };
    EffectBaseImage effectBase;

    // What the panel shows, to tell changes made elsewhere from its own.
    std::array<float, numKnobs> shownValues {};
    std::array<bool, numKnobs> dragging {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppGUI)
};

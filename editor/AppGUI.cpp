// SPDX-License-Identifier: AGPL-3.0-or-later
#include "AppGUI.h"

namespace
{
    juce::Font linkFont (float height)
    {
        return juce::Font (juce::FontOptions ("Arial", height, juce::Font::bold));
    }
}

AppGUI::AppGUI (AurelleReverbAudioProcessor& p)
    : processorRef (p)
{
    onOffButton.setButtonText ("ON / OFF");
    onOffButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    onOffButton.addListener (this);

    for (const auto& k : knobBindings())
    {
        const float value = k.field.load();

        k.slider.setLookAndFeel (&k.knob);
        // The settings' range, set where the knob is installed although it is
        // also the knob's default, so the mapping reads in one place.
        k.knob.minValue = 0.0f;
        k.knob.maxValue = 1.0f;
        k.slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        k.slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        k.slider.setRange (0.0, 1.0, 0.0);
        // Asynchronous: the first notification, after construction, stores
        // the slider's clamped value back into the setting.
        k.slider.setValue ((double) value);
        k.slider.addListener (this);
        k.slider.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        k.knob.updateImage (value);
    }

    webLink.setButtonText (webLinkText);
    webLink.setURL (webLinkUrl);
    webLink.setFont (linkFont (16.0f), false, juce::Justification::centred);
    // The link has no look-and-feel of its own, so this colours the framework's
    // default one, which every hyperlink of this plug-in draws with; the
    // window's rendering tests expect the link in exactly this colour.
    webLink.getLookAndFeel().setColour (juce::HyperlinkButton::textColourId, linkColour);

    effectBase.image = processorRef.reverbOn.load() ? effectBase.onImage : effectBase.offImage;

    for (auto* child : std::initializer_list<juce::Component*> { &floor, &effectBase,
                                                                 &sizeSlider, &widthSlider, &dampingSlider,
                                                                 &wetSlider, &drySlider,
                                                                 &onOffButton, &webLink })
        addAndMakeVisible (child);
}

AppGUI::~AppGUI() = default;

std::array<AppGUI::KnobBinding, 5> AppGUI::knobBindings()
{
    auto& settings = processorRef.pendingParameters;
    return { { { sizeSlider,    sizeKnob,    settings.roomSize },
               { widthSlider,   widthKnob,   settings.width },
               { dampingSlider, dampingKnob, settings.damping },
               { wetSlider,     wetKnob,     settings.wetLevel },
               { drySlider,     dryKnob,     settings.dryLevel } } };
}

// The floor and the pedal cover the whole panel: it has nothing of its own to paint.
void AppGUI::paint (juce::Graphics&) {}

void AppGUI::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto k = (float) (w * 0.17);
    const auto side = (int) k;

    floor.setBounds (0, 0, w, h);
    effectBase.setBounds (0, 0, w, h);
    sizeSlider.setBounds ((int) (w * 0.155), (int) (h * 0.105), side, side);
    widthSlider.setBounds ((int) (w * 0.155), (int) (h * 0.225), side, side);
    dampingSlider.setBounds ((int) (w * 0.5 + (double) k * -0.5), (int) (h * 0.175), side, side);
    wetSlider.setBounds ((int) (w * 0.675), (int) (h * 0.105), side, side);
    drySlider.setBounds ((int) (w * 0.675), (int) (h * 0.225), side, side);
    onOffButton.setBounds ((int) (w * 0.115), (int) (h * 0.58), (int) (w * 0.78), (int) (h * 0.27));
    // Half the panel wide and centred: the middle less half the link's width.
    // Both terms are exact in double precision, so the edge is exactly w / 4.
    webLink.setBounds ((int) (w * -0.25 + w * 0.5), (int) (h * 0.95), (int) (w * 0.5), (int) (h * 0.05));
    webLink.setFont (linkFont ((float) (h * 0.025)), false, juce::Justification::centred);
}

void AppGUI::sliderValueChanged (juce::Slider* slider)
{
    for (const auto& k : knobBindings())
    {
        if (slider == &k.slider)
        {
            k.field.store ((float) slider->getValue());
            k.knob.updateImage ((float) slider->getValue());
            return;
        }
    }
}

void AppGUI::buttonClicked (juce::Button* button)
{
    if (button != &onOffButton)
        return;

    // A load, then a store, rather than one exchange: only this panel and a
    // state restore write the flag, and whichever writes last wins, as with
    // the knobs' single stores; the picture shows what this click chose.
    const auto wasOn = processorRef.reverbOn.load();
    processorRef.reverbOn.store (! wasOn);
    effectBase.image = wasOn ? effectBase.offImage : effectBase.onImage;
    repaint();
}

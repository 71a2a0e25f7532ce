// SPDX-License-Identifier: AGPL-3.0-or-later
#include "AppGUI.h"

#include <cmath>
#include <iterator>

namespace
{
    juce::Font linkFont (float height)
    {
        return juce::Font (juce::FontOptions ("Arial", height, juce::Font::bold));
    }

    /** Where each knob stands, above its label on the pedal: the left edge and
        the top of its square, as fractions of the panel. The damping knob is
        centred on the panel's middle instead.
    */
    struct KnobPlace
    {
        Setting setting;
        double x, y;
        bool centred;
    };

    constexpr KnobPlace knobPlaces[] = {
        { Setting::roomSize, 0.155, 0.105, false },
        { Setting::width,    0.155, 0.225, false },
        { Setting::damping,  0.5,   0.175, true },
        { Setting::wetLevel, 0.675, 0.105, false },
        { Setting::dryLevel, 0.675, 0.225, false },
    };

    static_assert (std::size (knobPlaces) == numKnobs, "every knob has its place on the pedal");

    bool sameValue (float a, float b)
    {
        return juce::exactlyEqual (a, b) || (std::isnan (a) && std::isnan (b));
    }
}

AppGUI::AppGUI (AurelleReverbAudioProcessor& p)
    : processorRef (p)
{
    onOffButton.setButtonText ("ON / OFF");
    onOffButton.setTitle (describe (Setting::reverbOn).name);
    // Toggleable, so that assistive technology reads the switch as on or off;
    // a click does not toggle it by itself: the panel shows the processor's state.
    onOffButton.setToggleable (true);
    onOffButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    onOffButton.addListener (this);

    for (int i = 0; i < numKnobs; ++i)
    {
        auto& slider = sliders[(size_t) i];
        auto& knob = knobs[(size_t) i];
        auto& parameter = processorRef.parameter ((Setting) i);

        slider.setLookAndFeel (&knob);
        // The settings' range, set where the knob is installed although it is
        // also the knob's default, so the mapping reads in one place.
        knob.minValue = 0.0f;
        knob.maxValue = 1.0f;
        slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        slider.setRange (0.0, 1.0, 0.0);
        // What assistive technology reads: "Size, 50 %".
        slider.setTitle (parameter.getName (64));
        slider.textFromValueFunction = [&parameter] (double value) { return parameter.getText ((float) value, 0); };
        slider.valueFromTextFunction = [&parameter] (const juce::String& text) { return (double) parameter.getValueForText (text); };
        slider.addListener (this);
        slider.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        showKnob (i, parameter.getValue());
    }

    webLink.setButtonText (webLinkText);
    webLink.setURL (webLinkUrl);
    webLink.setTitle ("CorvaneAudio's home page");
    webLink.setFont (linkFont (16.0f), false, juce::Justification::centred);
    // The link has no look-and-feel of its own, so this colours the framework's
    // default one, which every hyperlink of this plug-in draws with; the
    // window's rendering tests expect the link in exactly this colour.
    webLink.getLookAndFeel().setColour (juce::HyperlinkButton::textColourId, linkColour);

    showSwitch (processorRef.isReverbOn());

    addAndMakeVisible (floor);
    addAndMakeVisible (effectBase);

    for (auto& slider : sliders)
        addAndMakeVisible (slider);

    addAndMakeVisible (onOffButton);
    addAndMakeVisible (webLink);

    startTimerHz (followHz);
}

AppGUI::~AppGUI()
{
    stopTimer();

    // A window closed in the middle of a drag still ends the host's gesture.
    for (int i = 0; i < numKnobs; ++i)
        if (dragging[(size_t) i])
            processorRef.parameter ((Setting) i).endChangeGesture();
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

    for (const auto& place : knobPlaces)
    {
        const auto x = place.centred ? (int) (w * place.x + (double) k * -0.5) : (int) (w * place.x);
        sliders[(size_t) place.setting].setBounds (x, (int) (h * place.y), side, side);
    }

    onOffButton.setBounds ((int) (w * 0.115), (int) (h * 0.58), (int) (w * 0.78), (int) (h * 0.27));
    // Half the panel wide and centred: the middle less half the link's width.
    // Both terms are exact in double precision, so the edge is exactly w / 4.
    webLink.setBounds ((int) (w * -0.25 + w * 0.5), (int) (h * 0.95), (int) (w * 0.5), (int) (h * 0.05));
    webLink.setFont (linkFont ((float) (h * 0.025)), false, juce::Justification::centred);
}

int AppGUI::knobOf (const juce::Slider* slider) const
{
    for (int i = 0; i < numKnobs; ++i)
        if (slider == &sliders[(size_t) i])
            return i;

    return -1;
}

void AppGUI::sliderDragStarted (juce::Slider* slider)
{
    if (const auto i = knobOf (slider); i >= 0)
    {
        dragging[(size_t) i] = true;
        processorRef.parameter ((Setting) i).beginChangeGesture();
    }
}

void AppGUI::sliderDragEnded (juce::Slider* slider)
{
    if (const auto i = knobOf (slider); i >= 0 && dragging[(size_t) i])
    {
        dragging[(size_t) i] = false;
        processorRef.parameter ((Setting) i).endChangeGesture();
    }
}

void AppGUI::sliderValueChanged (juce::Slider* slider)
{
    const auto i = knobOf (slider);

    if (i < 0)
        return;

    const auto value = (float) slider->getValue();
    auto& parameter = processorRef.parameter ((Setting) i);

    // A drag and a turn of the wheel are gestures of their own; any other
    // change is a gesture by itself.
    if (dragging[(size_t) i])
    {
        parameter.setValueNotifyingHost (value);
    }
    else
    {
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (value);
        parameter.endChangeGesture();
    }

    knobs[(size_t) i].updateImage (value);
    shownValues[(size_t) i] = value;
}

void AppGUI::buttonClicked (juce::Button* button)
{
    if (button != &onOffButton)
        return;

    // A load, then a store, rather than one exchange: the panel, the host and
    // a state restore all write the switch, and whichever writes last wins,
    // as with the knobs; the picture shows what this click chose.
    const auto wasOn = processorRef.isReverbOn();
    auto& parameter = processorRef.parameter (Setting::reverbOn);
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (wasOn ? 0.0f : 1.0f);
    parameter.endChangeGesture();
    showSwitch (! wasOn);
}

void AppGUI::timerCallback()
{
    // Left alone while the user drags it: the hand on the knob wins.
    for (int i = 0; i < numKnobs; ++i)
        if (const auto value = processorRef.pendingParameters[(Setting) i].load();
            ! dragging[(size_t) i] && ! sameValue (value, shownValues[(size_t) i]))
            showKnob (i, value);

    if (const auto on = processorRef.isReverbOn(); on != onOffButton.getToggleState())
        showSwitch (on);
}

void AppGUI::showKnob (int i, float value)
{
    // The slider clamps what it holds to its range; the knob's frame and what
    // the panel remembers showing take the setting as it is.
    sliders[(size_t) i].setValue ((double) value, juce::dontSendNotification);
    knobs[(size_t) i].updateImage (value);
    shownValues[(size_t) i] = value;
    sliders[(size_t) i].repaint();
}

void AppGUI::showSwitch (bool on)
{
    effectBase.image = on ? effectBase.onImage : effectBase.offImage;
    onOffButton.setToggleState (on, juce::dontSendNotification);
    repaint();
}

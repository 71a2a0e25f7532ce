// SPDX-License-Identifier: AGPL-3.0-or-later
// The main panel: its layout, the knobs and the foot switch as the user works
// them, and what it shows of the processor.

#include "EditorHelpers.h"

#include <gtest/gtest.h>

namespace
{
    using P = EditorProbe;
    using namespace EditorHelpers;

    std::array<float, 5> settingsOf (const AurelleReverbAudioProcessor& p)
    {
        const auto& s = p.pendingParameters;
        return { s.roomSize.load(), s.width.load(), s.damping.load(), s.wetLevel.load(), s.dryLevel.load() };
    }

    juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> position)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                                 juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                                 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, position, now, 1, false);
    }

    /** True when the link draws exactly what bold Arial of this height, in the
        link colour, centred in its box, looks like.
    */
    bool linkDrawnWith (juce::HyperlinkButton& link, float fontHeight)
    {
        auto expected = blank (link.getWidth(), link.getHeight());
        {
            juce::Graphics g (expected);
            g.setColour (juce::Colour (0xff526d82));
            g.setFont (juce::Font (juce::FontOptions ("Arial", fontHeight, juce::Font::bold)));
            g.drawText (link.getButtonText(), link.getLocalBounds().reduced (1, 0), juce::Justification::centred, true);
        }

        return samePixels (link.createComponentSnapshot (link.getLocalBounds()), expected);
    }

    /** A vertical mouse drag across the slider, as the user does it. */
    void dragVertically (juce::Slider& slider, float distance)
    {
        const auto centre = slider.getLocalBounds().getCentre().toFloat();
        slider.mouseDown (mouseAt (slider, centre));
        slider.mouseDrag (mouseAt (slider, centre + juce::Point<float> (0.0f, distance)));
        slider.mouseUp (mouseAt (slider, centre + juce::Point<float> (0.0f, distance)));
    }
}

TEST (MainPanel, LaysOutEveryChildFromFractionsOfItsSize)
{
    using R = juce::Rectangle<int>;
    const struct { int w, h; R size, width, damping, wet, dry, onOff, link; float font; } cases[] = {
        { 283, 500, { 43, 52, 48, 48 }, { 43, 112, 48, 48 }, { 117, 87, 48, 48 }, { 191, 52, 48, 48 },
          { 191, 112, 48, 48 }, { 32, 290, 220, 135 }, { 70, 475, 141, 25 }, 12.5f },
        { 388, 685, { 60, 71, 65, 65 }, { 60, 154, 65, 65 }, { 161, 119, 65, 65 }, { 261, 71, 65, 65 },
          { 261, 154, 65, 65 }, { 44, 397, 302, 184 }, { 97, 650, 194, 34 }, 17.125f },
        { 1200, 2118, { 186, 222, 204, 204 }, { 186, 476, 204, 204 }, { 498, 370, 204, 204 }, { 810, 222, 204, 204 },
          { 810, 476, 204, 204 }, { 138, 1228, 936, 571 }, { 300, 2012, 600, 105 }, 52.95f },
    };

    AurelleReverbAudioProcessor processor;
    AppGUI panel (processor);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        panel.setSize (c.w, c.h);

        EXPECT_EQ (P::floor (panel).getBounds(), R (0, 0, c.w, c.h));
        EXPECT_EQ (P::effectBase (panel).getBounds(), R (0, 0, c.w, c.h));
        const auto sliders = P::sliders (panel);
        EXPECT_EQ (sliders[0]->getBounds(), c.size);
        EXPECT_EQ (sliders[1]->getBounds(), c.width);
        EXPECT_EQ (sliders[2]->getBounds(), c.damping);
        EXPECT_EQ (sliders[3]->getBounds(), c.wet);
        EXPECT_EQ (sliders[4]->getBounds(), c.dry);
        EXPECT_EQ (P::onOffButton (panel).getBounds(), c.onOff);
        EXPECT_EQ (P::webLink (panel).getBounds(), c.link);
        EXPECT_TRUE (linkDrawnWith (P::webLink (panel), c.font));
        EXPECT_FALSE (linkDrawnWith (P::webLink (panel), c.font + 1.0f));
    }
}

TEST (MainPanel, EachKnobWritesOnlyItsOwnSetting)
{
    AurelleReverbAudioProcessor processor;
    AppGUI panel (processor);
    panel.setSize (283, 500);
    P::dispatchPendingMessages();

    const auto sliders = P::sliders (panel);
    const auto knobs = P::knobs (panel);

    for (size_t i = 0; i < sliders.size(); ++i)
    {
        SCOPED_TRACE (i);
        auto expected = settingsOf (processor);

        dragVertically (*sliders[i], -1000.0f);
        expected[i] = 1.0f;
        EXPECT_EQ (settingsOf (processor), expected);
        EXPECT_EQ (P::frameIndex (*knobs[i]), 300);

        dragVertically (*sliders[i], 1000.0f);
        expected[i] = 0.0f;
        EXPECT_EQ (settingsOf (processor), expected);
        EXPECT_EQ (P::frameIndex (*knobs[i]), 0);

        sliders[i]->setValue (0.25, juce::sendNotificationSync);
        expected[i] = 0.25f;
        EXPECT_EQ (settingsOf (processor), expected);
        EXPECT_EQ (P::frameIndex (*knobs[i]), 75);
    }
}

TEST (MainPanel, OpensOnTheProcessorsSettings)
{
    AurelleReverbAudioProcessor processor;
    AppGUI panel (processor);

    // size, width, damping, wet, dry
    const int expectedFrames[] = { 150, 150, 150, 150, 225 };
    const auto knobs = P::knobs (panel);
    for (size_t i = 0; i < knobs.size(); ++i)
        EXPECT_EQ (P::frameIndex (*knobs[i]), expectedFrames[i]) << i;

    // The asynchronous first notification stores the same values back.
    P::dispatchPendingMessages();
    EXPECT_EQ (settingsOf (processor), (std::array<float, 5> { 0.5f, 0.5f, 0.5f, 0.5f, 0.75f }));
}

TEST (MainPanel, OutOfRangeSettingsAreShownClampedAndStoredBackWhenAbove)
{
    const struct { float stored; int frame; float afterFirstNotification; } cases[] = {
        { 1.5f, 300, 1.0f },
        { -0.3f, 0, -0.3f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        AurelleReverbAudioProcessor processor;
        processor.pendingParameters.roomSize = c.stored;
        AppGUI panel (processor);

        EXPECT_EQ (P::frameIndex (*P::knobs (panel)[0]), c.frame);
        P::dispatchPendingMessages();
        EXPECT_EQ (processor.pendingParameters.roomSize.load(), c.afterFirstNotification);
    }
}

TEST (MainPanel, FootSwitchTurnsTheReverbOffAndOnAndSwapsTheLamp)
{
    AurelleReverbAudioProcessor processor;
    processor.reverbOn = false;
    AppGUI panel (processor);
    panel.setSize (283, 500);
    auto& base = P::effectBase (panel);
    EXPECT_TRUE (base.image == base.offImage);

    P::onOffButton (panel).triggerClick();
    P::dispatchPendingMessages();
    EXPECT_TRUE (processor.reverbOn.load());
    EXPECT_TRUE (base.image == base.onImage);

    P::onOffButton (panel).triggerClick();
    P::dispatchPendingMessages();
    EXPECT_FALSE (processor.reverbOn.load());
    EXPECT_TRUE (base.image == base.offImage);
}

TEST (MainPanel, ClickOutsideTheFootSwitchChangesNothing)
{
    AurelleReverbAudioProcessor processor;
    AppGUI panel (processor);
    panel.setSize (283, 500);
    panel.setVisible (true);
    P::dispatchPendingMessages();
    const auto before = settingsOf (processor);

    // On the pedal's upper half, between the knobs' labels.
    auto* target = panel.getComponentAt (141, 200);
    ASSERT_NE (target, nullptr);
    EXPECT_NE (target, &P::onOffButton (panel));
    const auto point = panel.getLocalPoint (target, juce::Point<float> (141.0f, 200.0f));
    target->mouseDown (mouseAt (*target, point));
    target->mouseUp (mouseAt (*target, point));
    panel.buttonClicked (&P::webLink (panel));
    P::dispatchPendingMessages();

    EXPECT_TRUE (processor.reverbOn.load());
    EXPECT_EQ (settingsOf (processor), before);
    EXPECT_TRUE (P::effectBase (panel).image == P::effectBase (panel).onImage);
}

TEST (MainPanel, RestoreWhileOpenLeavesThePanelAReopenedOneShowsIt)
{
    AurelleReverbAudioProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    auto editor = openEditor (processor);
    P::dispatchPendingMessages();

    const auto state = SavedState { 1.0f, 0.0f, 0.25f, 0.0f, 1.0f, false }.bytes();
    processor.setStateInformation (state.getData(), (int) state.getSize());
    P::dispatchPendingMessages();

    auto& panel = P::panel (*editor);
    EXPECT_EQ (P::frameIndex (*P::knobs (panel)[0]), 150);
    EXPECT_TRUE (P::effectBase (panel).image == P::effectBase (panel).onImage);

    // The slider notifications did not overwrite the restored settings.
    EXPECT_EQ (settingsOf (processor), (std::array<float, 5> { 1.0f, 0.0f, 0.25f, 0.0f, 1.0f }));

    editor.reset();
    editor = openEditor (processor);
    auto& reopened = P::panel (*editor);
    const int expectedFrames[] = { 300, 0, 75, 0, 300 };
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ (P::frameIndex (*P::knobs (reopened)[i]), expectedFrames[i]) << i;
    EXPECT_TRUE (P::effectBase (reopened).image == P::effectBase (reopened).offImage);
}

// SPDX-License-Identifier: AGPL-3.0-or-later
// The main panel: its layout, the knobs and the foot switch as the user works
// them, and what it shows of the processor.

#include "EditorHelpers.h"

#include <gtest/gtest.h>

namespace
{
    using P = EditorProbe;
    using namespace EditorHelpers;

    /** The processor's pending settings, knobs and switch. */
    SavedState settingsOf (const AurelleReverbAudioProcessor& p)
    {
        // Reads every row of settingsTable, knobs and switch alike, so a comparison of two
        // snapshots also shows whether any setting other than the expected one moved.
        SavedState s;
        for (const auto& row : settingsTable)
            s[row.setting] = p.pendingParameters[row.setting].load();
        return s;
    }

    // Two states match only when their byte forms are identical, which is stricter than comparing
    // the values with ==.
    bool operator== (const SavedState& a, const SavedState& b)
    {
        return a.bytes() == b.bytes();
    }

    /** What the processor tells a plug-in format's wrapper, which passes it on to the host. */
    struct HostView final : juce::AudioProcessorListener
    {
        // Registers on construction and unregisters on destruction; it keeps a reference to the
        // processor, so it must not outlive it, which declaring it after the processor in each
        // test ensures.
        explicit HostView (juce::AudioProcessor& p) : processor (p)    { processor.addListener (this); }
        ~HostView() override                                           { processor.removeListener (this); }

        // Each value is written with two decimals, so 1.0 reads "1.00" and 0.25 reads "0.25", the
        // form the expected strings in the gesture test are written in.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            events.add ("set " + juce::String (index) + " " + juce::String (value, 2));
        }

        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override  { events.add ("begin " + juce::String (index)); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override    { events.add ("end " + juce::String (index)); }
        // Other kinds of change are ignored: only parameter values and gesture bounds make up the
        // recorded events.
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        juce::AudioProcessor& processor;
        // Kept in arrival order; the tests compare them joined with ", ".
        juce::StringArray events;
    };

    // Position is in c's own coordinates, and c is both the event and the originating component;
    // the event and its mouse-down share one time and count as a single left-button click.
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
        // The expected picture starts transparent, as the link's snapshot does where nothing is
        // drawn.
        auto expected = blank (link.getWidth(), link.getHeight());
        {
            juce::Graphics g (expected);
            g.setColour (juce::Colour (0xff526d82));
            g.setFont (juce::Font (juce::FontOptions ("Arial", fontHeight, juce::Font::bold)));
            // The text box is inset one pixel on the left and right, and the final true lets
            // drawText end the text with an ellipsis if it does not fit.
            g.drawText (link.getButtonText(), link.getLocalBounds().reduced (1, 0), juce::Justification::centred, true);
        }

        // A pixel-exact match, so any difference in font, colour or placement makes this false.
        return samePixels (link.createComponentSnapshot (link.getLocalBounds()), expected);
    }

    /** A vertical mouse drag across the slider, as the user does it. */
    void dragVertically (juce::Slider& slider, float distance)
    {
        // Events go straight to the slider rather than through a window, so no on-screen peer is
        // needed; a negative distance drags upward.
        const auto centre = slider.getLocalBounds().getCentre().toFloat();
        slider.mouseDown (mouseAt (slider, centre));
        slider.mouseDrag (mouseAt (slider, centre + juce::Point<float> (0.0f, distance)));
        slider.mouseUp (mouseAt (slider, centre + juce::Point<float> (0.0f, distance)));
    }
}

TEST (MainPanel, LaysOutEveryChildFromFractionsOfItsSize)
{
    using R = juce::Rectangle<int>;
    // The expected numbers fit fractions of the size, truncated: the link font is 2.5% of the
    // height (500 gives 12.5, 685 gives 17.125, 2118 gives 52.95), and the link box starts at a
    // quarter of the width and 95% of the height, half as wide and 5% as high (2118 × 0.95 =
    // 2012.1 → 2012).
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
        // One panel is resized through every case, so each layout must follow from the current
        // size alone, not from an earlier one.
        panel.setSize (c.w, c.h);

        EXPECT_EQ (P::floor (panel).getBounds(), R (0, 0, c.w, c.h));
        EXPECT_EQ (P::effectBase (panel).getBounds(), R (0, 0, c.w, c.h));
        // The slider order is taken as size, width, damping, wet, dry, matching the fields of each
        // case.
        const auto sliders = P::sliders (panel);
        EXPECT_EQ (sliders[0]->getBounds(), c.size);
        EXPECT_EQ (sliders[1]->getBounds(), c.width);
        EXPECT_EQ (sliders[2]->getBounds(), c.damping);
        EXPECT_EQ (sliders[3]->getBounds(), c.wet);
        EXPECT_EQ (sliders[4]->getBounds(), c.dry);
        EXPECT_EQ (P::onOffButton (panel).getBounds(), c.onOff);
        EXPECT_EQ (P::webLink (panel).getBounds(), c.link);
        EXPECT_TRUE (linkDrawnWith (P::webLink (panel), c.font));
        // The same text one unit taller must not match, so the pixel check really depends on the
        // font height.
        EXPECT_FALSE (linkDrawnWith (P::webLink (panel), c.font + 1.0f));
    }
}

TEST (MainPanel, EachKnobWritesOnlyItsOwnSetting)
{
    AurelleReverbAudioProcessor processor;
    AppGUI panel (processor);
    panel.setSize (283, 500);
    // Lets whatever construction and resizing queued run first, so it cannot change the settings
    // after the first snapshot below.
    P::dispatchPendingMessages();

    for (const auto& row : settingsTable)
    {
        // The switch has no slider, so its row is skipped.
        if (row.isSwitch())
            continue;

        SCOPED_TRACE (row.name);
        auto& slider = P::slider (panel, row.setting);
        auto& knob = P::knob (panel, row.setting);
        // Taken afresh for each knob; only this knob's entry is then changed, so comparing the
        // whole state proves every other setting stayed put.
        auto expected = settingsOf (processor);

        // A thousand pixels upward; the test expects the value pinned at its top of 1.
        dragVertically (slider, -1000.0f);
        expected[row.setting] = 1.0f;
        EXPECT_TRUE (settingsOf (processor) == expected);
        // The frame follows value × 300, so 1 shows the last frame, 300, and 0.25 below shows 75.
        EXPECT_EQ (P::frameIndex (knob), 300);

        dragVertically (slider, 1000.0f);
        expected[row.setting] = 0.0f;
        EXPECT_TRUE (settingsOf (processor) == expected);
        EXPECT_EQ (P::frameIndex (knob), 0);

        // A synchronous notification lets the change reach the processor before the next line,
        // with no message loop needed.
        slider.setValue (0.25, juce::sendNotificationSync);
        expected[row.setting] = 0.25f;
        EXPECT_TRUE (settingsOf (processor) == expected);
        EXPECT_EQ (P::frameIndex (knob), 75);
    }
}

TEST (MainPanel, TellsTheHostOfEveryChangeAsOneGesturePerDragOrClick)
{
    AurelleReverbAudioProcessor processor;
    AppGUI panel (processor);
    panel.setSize (283, 500);
    // Created only after the panel is built and sized, so the setup itself is not recorded as host
    // events.
    HostView host (processor);

    // The Setting values are used as the parameter indices the host is told about.
    const auto wet = juce::String ((int) Setting::wetLevel), onOff = juce::String ((int) Setting::reverbOn);
    dragVertically (P::slider (panel, Setting::wetLevel), -1000.0f);
    P::slider (panel, Setting::wetLevel).setValue (0.25, juce::sendNotificationSync);
    P::onOffButton (panel).triggerClick();
    P::dispatchPendingMessages();

    // Three gestures in order, each a begin, a single set and an end: the drag has one move event
    // so it reports just its final 1.00, and the switch starts on, so the click sets 0.
    EXPECT_EQ (host.events.joinIntoString (", "),
               "begin " + wet + ", set " + wet + " 1.00, end " + wet
               + ", begin " + wet + ", set " + wet + " 0.25, end " + wet
               + ", begin " + onOff + ", set " + onOff + " 0.00, end " + onOff);
}

TEST (MainPanel, OpensOnTheProcessorsSettingsAndWritesNothingBack)
{
    // Frames follow value × 300 clamped to 0..300: 0.75 gives 225, 1.5 shows at 300 and -0.3 at 0,
    // while the stored values themselves must survive untouched.
    const struct { float stored; int frame; } cases[] = {
        { 0.5f,  150 },
        { 0.75f, 225 },
        { 1.5f,  300 },     // shown at the top, kept as it is
        { -0.3f, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        // A fresh processor for each case, so one case's settings cannot carry into the next.
        AurelleReverbAudioProcessor processor;
        processor.pendingParameters[Setting::roomSize] = c.stored;
        processor.pendingParameters[Setting::dryLevel] = c.stored;
        const auto before = settingsOf (processor);
        // Made before the panel, so anything the panel tells the host while it is built is
        // recorded.
        HostView host (processor);

        AppGUI panel (processor);
        EXPECT_EQ (P::frameIndex (P::knob (panel, Setting::roomSize)), c.frame);
        EXPECT_EQ (P::frameIndex (P::knob (panel, Setting::dryLevel)), c.frame);
        // Width is not set here and keeps its stored 0.5, shown as frame 150.
        EXPECT_EQ (P::frameIndex (P::knob (panel, Setting::width)), 150);
        // Gives timers and queued messages time to run, so a write-back made after construction
        // would also be caught.
        P::runMessagesFor (50);

        EXPECT_TRUE (settingsOf (processor) == before);
        EXPECT_TRUE (host.events.isEmpty()) << host.events.joinIntoString (", ");
    }
}

TEST (MainPanel, FootSwitchTurnsTheReverbOffAndOnAndSwapsTheLamp)
{
    AurelleReverbAudioProcessor processor;
    // Starts with the reverb off, so the first click must turn it on.
    processor.pendingParameters[Setting::reverbOn] = 0.0f;
    AppGUI panel (processor);
    panel.setSize (283, 500);
    auto& base = P::effectBase (panel);
    // The lamp is checked by which stored picture the pedal layer currently holds.
    EXPECT_TRUE (base.image == base.offImage);

    P::onOffButton (panel).triggerClick();
    // Any part of the click's effect that was queued runs before the checks.
    P::dispatchPendingMessages();
    EXPECT_TRUE (processor.isReverbOn());
    EXPECT_TRUE (base.image == base.onImage);

    P::onOffButton (panel).triggerClick();
    P::dispatchPendingMessages();
    EXPECT_FALSE (processor.isReverbOn());
    EXPECT_TRUE (base.image == base.offImage);
}

TEST (MainPanel, ClickOutsideTheFootSwitchChangesNothing)
{
    AurelleReverbAudioProcessor processor;
    AppGUI panel (processor);
    panel.setSize (283, 500);
    // getComponentAt only finds visible components, so the panel is shown first.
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
    // Hands the panel's button handler the link instead of the foot switch; neither this nor the
    // click above may touch the settings or the lamp.
    panel.buttonClicked (&P::webLink (panel));
    P::dispatchPendingMessages();

    // The reverb is on by default and must still be on.
    EXPECT_TRUE (processor.isReverbOn());
    EXPECT_TRUE (settingsOf (processor) == before);
    EXPECT_TRUE (P::effectBase (panel).image == P::effectBase (panel).onImage);
}

TEST (MainPanel, FollowsARestoreAndTheHostsAutomation)
{
    AurelleReverbAudioProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    auto editor = openEditor (processor);
    auto& panel = P::panel (*editor);
    // Damping 0.25 gives frame 75 below; the 1s give frame 300 and the 0s frame 0.
    const auto state = SavedState { { Setting::roomSize, 1.0f }, { Setting::width, 0.0f }, { Setting::damping, 0.25f },
                                    { Setting::wetLevel, 0.0f }, { Setting::dryLevel, 1.0f }, { Setting::reverbOn, 0.0f } }.bytes();
    processor.setStateInformation (state.getData(), (int) state.getSize());

    // The panel looks once a frame; how soon that is is the timer's business,
    // so this waits for what is shown rather than for a time.
    const struct { Setting setting; int frame; } restored[] = {
        { Setting::roomSize, 300 }, { Setting::width, 0 }, { Setting::damping, 75 }, { Setting::wetLevel, 0 }, { Setting::dryLevel, 300 },
    };
    // All five knobs and the lamp must show the restore together, so a partly applied restore
    // keeps the wait going.
    const auto showsRestored = [&]
    {
        for (const auto& r : restored)
            if (P::frameIndex (P::knob (panel, r.setting)) != r.frame)
                return false;

        return P::effectBase (panel).image == P::effectBase (panel).offImage;
    };
    EXPECT_TRUE (P::runMessagesUntil (showsRestored));

    // Automation arrives on the audio thread as plain parameter values.
    processor.parameter (Setting::wetLevel).setValue (0.5f);
    // reverbOn at 1 turns the lamp back on after the restore turned it off, and wet at 0.5 gives
    // frame 150.
    processor.parameter (Setting::reverbOn).setValue (1.0f);
    EXPECT_TRUE (P::runMessagesUntil ([&]
    {
        return P::frameIndex (P::knob (panel, Setting::wetLevel)) == 150
            && P::effectBase (panel).image == P::effectBase (panel).onImage;
    }));

    // Neither wrote anything back.
    EXPECT_EQ (processor.pendingParameters[Setting::roomSize].load(), 1.0f);
    // roomSize and damping still hold their restored values, so the panel following these changes
    // did not write its own knob values back.
    EXPECT_EQ (processor.pendingParameters[Setting::damping].load(), 0.25f);
}

TEST (MainPanel, NamesItsControlsForAssistiveTechnology)
{
    AurelleReverbAudioProcessor processor;
    processor.pendingParameters[Setting::damping] = 0.253f;
    AppGUI panel (processor);

    // What assistive technology is handed for a component (through its
    // window, which the test does without).
    const auto accessible = [] (juce::Component& c) { return c.createAccessibilityHandler(); };

    // Values read as percentages of the stored 0..1 setting: damping's 0.253 reads "25.3 %", and a
    // whole percentage drops the decimal, as 0.5 reads "50 %".
    const struct { Setting setting; const char* title; const char* value; } knobs[] = {
        { Setting::roomSize, "Size",    "50 %" },
        { Setting::width,    "Width",   "50 %" },
        { Setting::damping,  "Damping", "25.3 %" },
        { Setting::wetLevel, "Wet",     "50 %" },
        { Setting::dryLevel, "Dry",     "75 %" },
    };

    for (const auto& k : knobs)
    {
        const auto handler = accessible (P::slider (panel, k.setting));
        ASSERT_NE (handler, nullptr);
        EXPECT_EQ (handler->getTitle(), k.title);
        ASSERT_NE (handler->getValueInterface(), nullptr);
        EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), k.value);
        // Without keyboard focus, keystrokes over the knobs are left to the host.
        EXPECT_FALSE (P::slider (panel, k.setting).getWantsKeyboardFocus()) << "the host keeps its shortcuts";
    }

    auto& button = P::onOffButton (panel);
    const auto onOff = accessible (button);
    ASSERT_NE (onOff, nullptr);
    EXPECT_EQ (onOff->getTitle(), "On/Off");
    // The switch is on by default, so it starts checked and reads "On".
    EXPECT_TRUE (onOff->getCurrentState().isChecked());
    EXPECT_EQ (onOff->getValueInterface()->getCurrentValueAsString(), "On");
    button.triggerClick();
    P::dispatchPendingMessages();
    // The handler made before the click reports the new state, so it must read the button each
    // time it is asked.
    EXPECT_FALSE (onOff->getCurrentState().isChecked());
    EXPECT_EQ (onOff->getValueInterface()->getCurrentValueAsString(), "Off");

    const auto link = accessible (P::webLink (panel));
    ASSERT_NE (link, nullptr);
    EXPECT_EQ (link->getTitle(), "CorvaneAudio's home page");
    // The help text carries the address the link opens.
    EXPECT_EQ (link->getHelp(), "https://www.corvaneaudio.com");
}

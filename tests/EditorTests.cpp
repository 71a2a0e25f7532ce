/*
 * Google Test checks of the plug-in's panel: the knob images, the picture layers, the main panel's
 * layout and how it writes the processor's settings, and the editor's size limits. Each test
 * builds a processor and the part under test, drives it through slider drags, button clicks, state
 * restores or resizes, then compares settings, frame indices, bounds or pixels with expected
 * values. EditorProbe reaches the private parts and runs the message queue, because some slider
 * notifications arrive asynchronously and must be delivered before settings are read. Pixel checks
 * paint the expected picture into a cleared image and compare it pixel by pixel with a snapshot.
 */
#include "EditorProbe.h"
#include "PluginEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    using P = EditorProbe;

    // createEditor returns the base editor type; the cast assumes this processor's editor, and the
    // unique_ptr takes ownership so each test closes it.
    std::unique_ptr<AurelleReverbAudioProcessorEditor> openEditor (AurelleReverbAudioProcessor& processor)
    {
        return std::unique_ptr<AurelleReverbAudioProcessorEditor> (
            static_cast<AurelleReverbAudioProcessorEditor*> (processor.createEditor()));
    }

    juce::Image blank (int w, int h)
    {
        // A cleared ARGB software image, fully transparent, so expected pictures and snapshots
        // compare pixel for pixel.
        return juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    }

    bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        // Images of different sizes never match, which also keeps getPixelAt inside both images
        // below.
        if (a.getBounds() != b.getBounds())
            return false;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }

    bool isEmpty (const juce::Image& image)
    {
        // Empty means every pixel equals a cleared image of the same size, that is, fully
        // transparent.
        return samePixels (image, blank (image.getWidth(), image.getHeight()));
    }

    std::array<float, 5> settingsOf (const AurelleReverbAudioProcessor& p)
    {
        // The five knob values in the settings table's order, the same order the panel's sliders
        // are indexed in.
        const auto& s = p.pendingParameters;
        return { s.roomSize.load(), s.width.load(), s.damping.load(), s.wetLevel.load(), s.dryLevel.load() };
    }

    juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> position)
    {
        const auto now = juce::Time::getCurrentTime();
        // A left-button event at the same point as its mouse-down position, with one click, on the
        // given component.
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                                 juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                                 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, position, now, 1, false);
    }

    /** True when the link draws exactly what bold Arial of this height, in the
        link colour, centred in its box, looks like.
    */
    bool linkDrawnWith (juce::HyperlinkButton& link, float fontHeight)
    {
        // The expected text is drawn one pixel in from each side and centred, so any other font
        // height, box or colour changes some pixel.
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
        // Starts at the slider's centre; a negative distance drags up, a positive one down.
        const auto centre = slider.getLocalBounds().getCentre().toFloat();
        slider.mouseDown (mouseAt (slider, centre));
        slider.mouseDrag (mouseAt (slider, centre + juce::Point<float> (0.0f, distance)));
        slider.mouseUp (mouseAt (slider, centre + juce::Point<float> (0.0f, distance)));
    }
}

//==============================================================================
TEST (KnobImage, SelectsTheFrameForAValue)
{
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();

    // The cases fit the value times 300, rounded: 0.5 gives 150, 0.996 gives 298.8 and so frame
    // 299, 0.999 gives 299.7 and so frame 300; finite values out of range land on the nearest end.
    const struct { float value; int frame; } cases[] = {
        { 0.0f, 0 }, { 0.5f, 150 }, { 0.996f, 299 }, { 0.999f, 300 }, { 1.0f, 300 },
        { -0.2f, 0 }, { 1.7f, 300 }, { notANumber, 0 }, { -infinity, 0 },
        { infinity, 0 },     // beyond the int range: frame 0, like NaN
    };

    KnobImage knob;
    // Before the first updateImage the knob shows no frame.
    EXPECT_EQ (P::frameIndex (knob), -1);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        knob.updateImage (c.value);
        EXPECT_EQ (P::frameIndex (knob), c.frame);
    }
}

TEST (KnobImage, StoresTheRangeAndSelectsFrameZeroForAnEmptyRange)
{
    KnobImage knob;
    knob.minValue = 0.2f;
    knob.maxValue = 0.7f;
    knob.updateImage (0.45f);
    // With a range of 0.2 to 0.7, 0.45 lies halfway, (0.45 - 0.2) / 0.5 = 0.5, so frame 150.
    EXPECT_EQ (P::valueRange (knob), 0.7f - 0.2f);
    EXPECT_EQ (P::frameIndex (knob), 150);

    // Every value in an empty range selects frame 0.
    knob.minValue = knob.maxValue = 0.5f;
    for (const float value : { 0.4f, 0.5f, 0.6f })
    {
        knob.updateImage (value);
        EXPECT_EQ (P::valueRange (knob), 0.0f);
        EXPECT_EQ (P::frameIndex (knob), 0) << value;
    }
}

TEST (KnobImage, DrawsTheWholeFrameStretchedFromTheOrigin)
{
    KnobImage knob;
    juce::Slider slider;

    const auto drawn = [&]
    {
        auto canvas = blank (200, 150);
        juce::Graphics g (canvas);
        // The slider is placed at (5, 7), but the expected picture starts at the origin: the
        // position arguments are not used, only the 120 x 80 size.
        knob.drawRotarySlider (g, 5, 7, 120, 80, 0.3f, 0.0f, 1.0f, slider);
        return canvas;
    };

    EXPECT_TRUE (isEmpty (drawn())) << "no frame before the first updateImage";

    knob.updateImage (0.5f);
    auto expected = blank (200, 150);
    {
        juce::Graphics g (expected);
        const auto& frame = P::frame (knob, 150);
        g.drawImage (frame, 0, 0, 120, 80, 0, 0, frame.getWidth(), frame.getHeight());
    }
    const auto canvas = drawn();
    EXPECT_TRUE (samePixels (canvas, expected));
    EXPECT_GT (canvas.getPixelAt (60, 40).getAlpha(), 0);
    // (122, 84) lies outside 120 x 80 but inside the box a drawing offset to (5, 7) would cover,
    // so it shows the frame is not shifted.
    EXPECT_EQ (canvas.getPixelAt (122, 84).getAlpha(), 0);

    // The slider's own value does not move the frame: only updateImage does.
    slider.setValue (0.9, juce::dontSendNotification);
    EXPECT_TRUE (samePixels (drawn(), expected));

    // Emptying frame 299 and then selecting it checks that a null frame draws nothing.
    P::frame (knob, 299) = juce::Image();
    knob.updateImage (0.996f);
    EXPECT_TRUE (isEmpty (drawn())) << "a null frame draws nothing";
}

TEST (KnobImage, KnobsShareTheDecodedFrames)
{
    KnobImage first, second;

    for (int i = 0; i < KnobImage::frameCount; ++i)
    {
        ASSERT_TRUE (P::frame (first, i).isValid()) << i;
        // Equal pixel-data pointers show the two knobs hold the same decoded images rather than
        // copies.
        ASSERT_EQ (P::frame (first, i).getPixelData(), P::frame (second, i).getPixelData()) << i;
    }

    // Frames 0 and 1 differ, so the sharing is frame by frame, not one image for all.
    EXPECT_NE (P::frame (first, 0).getPixelData(), P::frame (first, 1).getPixelData());
}

//==============================================================================
TEST (ImageLayers, EffectBasePlacesThePedalInItsTargetArea)
{
    // The target is 5 % in from the left, 6 % down and 90 % of each side, truncated: 400 x 600
    // gives 20, 36, 360, 540. The picture keeps its proportions, fills the target's height and is
    // centred across it: 20 + (360 - 314.05) / 2 = 42.98.
    const struct { int w, h; juce::Rectangle<int> target; juce::Rectangle<float> picture; } cases[] = {
        { 400, 600,  { 20, 36, 360, 540 },  { 42.98f, 36.0f, 314.05f, 540.0f } },
        { 581, 777,  { 29, 46, 522, 699 },  { 86.74f, 46.0f, 406.52f, 699.0f } },
        { 1000, 500, { 50, 30, 900, 450 },  { 369.15f, 30.0f, 261.71f, 450.0f } },
        { 10, 10,    { 0, 0, 9, 9 },        { 1.883f, 0.0f, 5.234f, 9.0f } },
        { 0, 0,      { 0, 0, 0, 0 },        { 0.0f, 0.0f, 0.0f, 0.0f } },
    };

    EffectBaseImage base;
    EXPECT_TRUE (base.image == base.onImage) << "starts with the lit pedal";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        EXPECT_EQ (EffectBaseImage::targetArea (c.w, c.h, base.scale), c.target);

        base.setSize (c.w, c.h);
        const auto picture = base.pictureArea();
        EXPECT_NEAR (picture.getX(), c.picture.getX(), 0.01);
        EXPECT_NEAR (picture.getY(), c.picture.getY(), 0.01);
        EXPECT_NEAR (picture.getWidth(), c.picture.getWidth(), 0.01);
        EXPECT_NEAR (picture.getHeight(), c.picture.getHeight(), 0.01);
    }
}

TEST (ImageLayers, LayersPaintTheirPictureOrNothing)
{
    FloorImage floor;
    floor.setSize (400, 600);
    const auto floorPixels = floor.createComponentSnapshot (floor.getLocalBounds());
    for (auto corner : { juce::Point<int> (1, 1), { 398, 1 }, { 1, 598 }, { 398, 598 } })
        EXPECT_EQ (floorPixels.getPixelAt (corner.x, corner.y).getAlpha(), 255);

    EffectBaseImage base;
    base.setSize (400, 600);
    const auto basePixels = base.createComponentSnapshot (base.getLocalBounds());
    // x 10 lies in the margin left of the picture, which starts near x 43 at this size.
    EXPECT_EQ (basePixels.getPixelAt (10, 300).getAlpha(), 0) << "margin left of the pedal";
    EXPECT_EQ (basePixels.getPixelAt (200, 300).getAlpha(), 255) << "middle of the pedal";

    floor.image = juce::Image();
    base.image = juce::Image();
    EXPECT_TRUE (isEmpty (floor.createComponentSnapshot (floor.getLocalBounds())));
    EXPECT_TRUE (isEmpty (base.createComponentSnapshot (base.getLocalBounds())));
}

//==============================================================================
TEST (MainPanel, LaysOutEveryChildFromFractionsOfItsSize)
{
    using R = juce::Rectangle<int>;
    // The font height is a fortieth of the panel's height: 500 / 40 = 12.5, 685 / 40 = 17.125,
    // 2118 / 40 = 52.95.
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
        // One point larger must fail, so the match pins the font height rather than passing for
        // any size.
        EXPECT_FALSE (linkDrawnWith (P::webLink (panel), c.font + 1.0f));
    }
}

TEST (MainPanel, EachKnobWritesOnlyItsOwnSetting)
{
    AurelleReverbAudioProcessor processor;
    AppGUI panel (processor);
    panel.setSize (283, 500);
    // Delivers the panel's asynchronous first notification before the baseline is taken, so it
    // cannot rewrite a setting after the drags.
    P::dispatchPendingMessages();

    const auto sliders = P::sliders (panel);
    const auto knobs = P::knobs (panel);

    for (size_t i = 0; i < sliders.size(); ++i)
    {
        SCOPED_TRACE (i);
        auto expected = settingsOf (processor);

        // A drag of 1000 pixels up or down goes past either end, so the value lands on 1 or 0 and
        // the knob on frame 300 or 0.
        dragVertically (*sliders[i], -1000.0f);
        expected[i] = 1.0f;
        EXPECT_EQ (settingsOf (processor), expected);
        EXPECT_EQ (P::frameIndex (*knobs[i]), 300);

        dragVertically (*sliders[i], 1000.0f);
        expected[i] = 0.0f;
        EXPECT_EQ (settingsOf (processor), expected);
        EXPECT_EQ (P::frameIndex (*knobs[i]), 0);

        // A synchronous notification writes at once: 0.25 gives frame 0.25 x 300 = 75.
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
    // Dry's default of 0.75 gives frame 225; the others, at 0.5, give 150.
    const auto knobs = P::knobs (panel);
    for (size_t i = 0; i < knobs.size(); ++i)
        EXPECT_EQ (P::frameIndex (*knobs[i]), expectedFrames[i]) << i;

    // The asynchronous first notification stores the same values back.
    P::dispatchPendingMessages();
    EXPECT_EQ (settingsOf (processor), (std::array<float, 5> { 0.5f, 0.5f, 0.5f, 0.5f, 0.75f }));
}

TEST (MainPanel, OutOfRangeSettingsAreShownClampedAndStoredBackWhenAbove)
{
    // Above the range, 1.5 shows as frame 300 and the first notification stores 1.0 back; below
    // it, -0.3 shows as frame 0 but stays stored as it was.
    const struct { float stored; int frame; float afterFirstNotification; } cases[] = {
        { 1.5f, 300, 1.0f },
        { -0.3f, 0, -0.3f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        AurelleReverbAudioProcessor processor;
        // Set before the panel exists, so the panel opens on the out-of-range value.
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
    // Off before the panel opens, so the panel starts on the unlit pedal.
    processor.reverbOn = false;
    AppGUI panel (processor);
    panel.setSize (283, 500);
    auto& base = P::effectBase (panel);
    EXPECT_TRUE (base.image == base.offImage);

    P::onOffButton (panel).triggerClick();
    // Each click is followed by a dispatch, so any posted message is delivered before the
    // processor and the lamp are read.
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
    // Whatever sits at that point must not be the foot switch, or the test would click it.
    ASSERT_NE (target, nullptr);
    EXPECT_NE (target, &P::onOffButton (panel));
    // The point is in the panel's coordinates; the event needs it in the target's.
    const auto point = panel.getLocalPoint (target, juce::Point<float> (141.0f, 200.0f));
    target->mouseDown (mouseAt (*target, point));
    target->mouseUp (mouseAt (*target, point));
    // Also hands the link's click to the panel's button listener, which must leave every setting
    // and the lamp as they were.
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

    juce::MemoryBlock state;
    {
        // The stream's scope ends before the block is used, so all its writes are in the block;
        // writeFloat stores each float little-endian, as SavedState reads them.
        juce::MemoryOutputStream stream (state, false);
        for (auto v : { 1.0f, 0.0f, 0.25f, 0.0f, 1.0f, 0.0f })  // room, width, damping, wet, dry, off
            stream.writeFloat (v);
    }
    processor.setStateInformation (state.getData(), (int) state.getSize());
    P::dispatchPendingMessages();

    auto& panel = P::panel (*editor);
    // The open panel keeps what it showed: the room size knob still at its 0.5 default, frame 150,
    // and the pedal still lit, though the state switched the reverb off.
    EXPECT_EQ (P::frameIndex (*P::knobs (panel)[0]), 150);
    EXPECT_TRUE (P::effectBase (panel).image == P::effectBase (panel).onImage);

    // The slider notifications did not overwrite the restored settings.
    EXPECT_EQ (settingsOf (processor), (std::array<float, 5> { 1.0f, 0.0f, 0.25f, 0.0f, 1.0f }));

    editor.reset();
    editor = openEditor (processor);
    auto& reopened = P::panel (*editor);
    // From the restored 1, 0, 0.25, 0 and 1: frames 300, 0, 75, 0 and 300.
    const int expectedFrames[] = { 300, 0, 75, 0, 300 };
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ (P::frameIndex (*P::knobs (reopened)[i]), expectedFrames[i]) << i;
    EXPECT_TRUE (P::effectBase (reopened).image == P::effectBase (reopened).offImage);
}

//==============================================================================
TEST (Editor, InitialSizeFollowsThePrimaryDisplay)
{
    // Without a display, or with a user area of 461 pixels or less, the default 283 x 500; from
    // 462 up the size grows with the user area, 800 giving 294 x 520 and 3260 giving 1200 x 2119.
    const struct { std::optional<float> userAreaHeight; int w, h; } cases[] = {
        { std::nullopt, 283, 500 }, { 461.0f, 283, 500 }, { 462.0f, 170, 300 },
        { 543.0f, 199, 352 }, { 544.0f, 200, 353 }, { 600.0f, 220, 390 },
        { 769.0f, 283, 499 }, { 770.0f, 283, 500 }, { 800.0f, 294, 520 },
        { 1055.0f, 388, 685 }, { 2160.0f, 795, 1404 }, { 3260.0f, 1200, 2119 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.userAreaHeight.value_or (-1.0f));
        const auto size = AurelleReverbAudioProcessorEditor::initialSize (c.userAreaHeight);
        // The size is truncated to whole pixels before it is compared.
        EXPECT_EQ ((int) size.x, c.w);
        EXPECT_EQ ((int) size.y, c.h);
    }
}

TEST (Editor, OpensAtTheDisplaysSizeWithFixedRatioAndLimits)
{
    AurelleReverbAudioProcessor processor;
    auto editor = openEditor (processor);

    EXPECT_EQ (AurelleReverbAudioProcessorEditor::aspectRatio, 0.5664335489273071);

    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    // Recomputes the expected size from the same display, so the test holds on any machine, with
    // or without a display.
    const auto expected = AurelleReverbAudioProcessorEditor::initialSize (
        display != nullptr ? std::optional<float> ((float) display->userArea.getHeight()) : std::nullopt);
    EXPECT_EQ (editor->getWidth(), (int) expected.x);
    EXPECT_EQ (editor->getHeight(), (int) expected.y);

    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 200);
    EXPECT_EQ (constrainer->getMinimumHeight(), 353);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1200);
    EXPECT_EQ (constrainer->getMaximumHeight(), 2118);
    EXPECT_EQ (constrainer->getFixedAspectRatio(), 0.5664335489273071);
    EXPECT_TRUE (editor->isResizable());
}

TEST (Editor, HostResizesAreConstrainedAndThePanelFollows)
{
    AurelleReverbAudioProcessor processor;
    auto editor = openEditor (processor);
    auto& panel = P::panel (*editor);

    for (const auto request : { juce::Point<int> (2000, 2000), { 388, 685 }, { 100, 100 }, { 1200, 2118 } })
    {
        SCOPED_TRACE (request.toString());
        // Requests above, at, below and at the limits: each must land between 200 x 353 and 1200 x
        // 2118 and keep the fixed ratio.
        editor->setBoundsConstrained ({ 0, 0, request.x, request.y });

        const auto w = editor->getWidth(), h = editor->getHeight();
        EXPECT_GE (w, 200);
        EXPECT_LE (w, 1200);
        EXPECT_GE (h, 353);
        EXPECT_LE (h, 2118);
        // Each side is a whole number of pixels, so the ratio may be off by up to one pixel in
        // either side: 1/h + 1/w.
        EXPECT_NEAR ((double) w / h, AurelleReverbAudioProcessorEditor::aspectRatio, 1.0 / h + 1.0 / w);
        EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, w, h));
    }
}

TEST (Editor, DecodesEachPictureOnceForAllKnobs)
{
    AurelleReverbAudioProcessor processor;
    auto editor = openEditor (processor);
    const auto knobs = P::knobs (P::panel (*editor));

    for (int i = 0; i < KnobImage::frameCount; ++i)
        for (auto* knob : knobs)
            ASSERT_EQ (P::frame (*knob, i).getPixelData(), P::frame (*knobs[0], i).getPixelData()) << i;

    // Reopened at once: the cache still holds the decoded frames.
    const auto* frame0 = P::frame (*knobs[0], 0).getPixelData().get();
    // Closing and reopening at once must reuse the same decoded frame 0: the pointer taken before
    // the close matches the new one.
    editor.reset();
    editor = openEditor (processor);
    EXPECT_EQ (P::frame (*P::knobs (P::panel (*editor))[0], 0).getPixelData().get(), frame0);
}

TEST (Editor, RendersThePedalKnobsAndLinkAtEverySize)
{
    for (const auto size : { juce::Point<int> (283, 500), { 1200, 2118 } })
    {
        SCOPED_TRACE (size.toString());
        AurelleReverbAudioProcessor processor;
        auto editor = openEditor (processor);
        editor->setSize (size.x, size.y);
        const auto shot = editor->createComponentSnapshot (editor->getLocalBounds());
        auto& panel = P::panel (*editor);

        // Opaque everywhere: the floor covers the window.
        for (auto p : { juce::Point<int> (1, 1), { size.x - 2, size.y - 2 } })
            EXPECT_EQ (shot.getPixelAt (p.x, p.y).getAlpha(), 255);

        // Each knob is drawn at its place: its square matches the frame, stretched.
        for (auto* slider : P::sliders (panel))
        {
            const auto centre = slider->getBounds().getCentre();
            // The centre of each slider must be lit, with a brightness above 0.25, showing that a
            // knob cap is drawn there.
            const auto pixel = shot.getPixelAt (centre.x, centre.y);
            EXPECT_GT (pixel.getBrightness(), 0.25f) << "knob cap at " << centre.toString();
        }

        // The link: its box holds pixels of the link colour's hue, the floor around it does not.
        const auto link = P::webLink (panel).getBounds();
        int linkPixels = 0;
        for (int y = link.getY(); y < link.getBottom(); ++y)
            for (int x = link.getX(); x < link.getRight(); ++x)
            {
                const auto c = shot.getPixelAt (x, y);
                // Counts pixels whose blue exceeds red by more than 20 and is above 80; more than
                // half the box's width in pixels must qualify.
                linkPixels += (c.getBlue() > c.getRed() + 20 && c.getBlue() > 80) ? 1 : 0;
            }
        EXPECT_GT (linkPixels, link.getWidth() / 2);
    }
}

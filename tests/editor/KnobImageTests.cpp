// SPDX-License-Identifier: AGPL-3.0-or-later
// The filmstrip knob: which frame a value shows, how it is drawn, and that
// all knobs share one decoded strip.

#include "EditorHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    using P = EditorProbe;
    using namespace EditorHelpers;
}

TEST (KnobImage, SelectsTheFrameForAValue)
{
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();

    // The frame is value × 300, rounded to nearest and clamped: 0.996 gives 298.8 → 299, 0.999
    // gives 299.7 → 300, anything below 0 gives 0 and anything above 1 gives 300, while NaN and
    // both infinities land on 0.
    const struct { float value; int frame; } cases[] = {
        { 0.0f, 0 }, { 0.5f, 150 }, { 0.996f, 299 }, { 0.999f, 300 }, { 1.0f, 300 },
        { -0.2f, 0 }, { 1.7f, 300 }, { notANumber, 0 }, { -infinity, 0 },
        { infinity, 0 },     // beyond the int range: frame 0, like NaN
    };

    KnobImage knob;
    // -1 means no frame has been chosen yet.
    EXPECT_EQ (P::frameIndex (knob), -1);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        // One knob is reused across all cases, so each result must not depend on the previous
        // value.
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
    // The range is kept as max minus min; 0.45 lies (0.45 − 0.2) / 0.5 = halfway, hence frame 150.
    EXPECT_EQ (P::valueRange (knob), 0.7f - 0.2f);
    EXPECT_EQ (P::frameIndex (knob), 150);

    // With an empty range, values below, at and above it all give frame 0.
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
        // Draws into a 120 × 80 box at 5, 7 with a slider position of 0.3.
        knob.drawRotarySlider (g, 5, 7, 120, 80, 0.3f, 0.0f, 1.0f, slider);
        return canvas;
    };

    EXPECT_TRUE (isEmpty (drawn())) << "no frame before the first updateImage";

    knob.updateImage (0.5f);
    auto expected = blank (200, 150);
    {
        juce::Graphics g (expected);
        const auto& frame = P::frame (knob, 150);
        // The expected frame sits at 0, 0, not at the 5, 7 passed in, and is stretched to 120 ×
        // 80; the slider position passed does not choose the frame.
        g.drawImage (frame, 0, 0, 120, 80, 0, 0, frame.getWidth(), frame.getHeight());
    }
    const auto canvas = drawn();
    EXPECT_TRUE (samePixels (canvas, expected));
    EXPECT_GT (canvas.getPixelAt (60, 40).getAlpha(), 0);
    // The point 122, 84 lies inside the 5, 7 box but outside one at the origin, so it being empty
    // confirms drawing starts at 0, 0.
    EXPECT_EQ (canvas.getPixelAt (122, 84).getAlpha(), 0);

    // The slider's own value does not move the frame: only updateImage does.
    slider.setValue (0.9, juce::dontSendNotification);
    EXPECT_TRUE (samePixels (drawn(), expected));

    // Frame 299 is then chosen by 0.996, so a blank frame must draw nothing.
    P::frame (knob, 299) = juce::Image();
    knob.updateImage (0.996f);
    EXPECT_TRUE (isEmpty (drawn())) << "a null frame draws nothing";
}

TEST (KnobImage, KnobsShareTheDecodedFrames)
{
    KnobImage first, second;

    // Every frame of the strip is decoded, and both knobs point at the same pixel data for it.
    for (int i = 0; i < KnobImage::frameCount; ++i)
    {
        ASSERT_TRUE (P::frame (first, i).isValid()) << i;
        ASSERT_EQ (P::frame (first, i).getPixelData(), P::frame (second, i).getPixelData()) << i;
    }

    // Neighbouring frames hold different pixel data, so the sharing above is per frame, not one
    // image for all.
    EXPECT_NE (P::frame (first, 0).getPixelData(), P::frame (first, 1).getPixelData());
}

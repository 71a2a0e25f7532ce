// SPDX-License-Identifier: AGPL-3.0-or-later
// The floor and the pedal: where the pedal is placed, and what each layer paints.

#include "EditorHelpers.h"

#include <gtest/gtest.h>

namespace
{
    using P = EditorProbe;
    using namespace EditorHelpers;
}

TEST (ImageLayers, EffectBasePlacesThePedalInItsTargetArea)
{
    // The target is 5% of the width in from each side and 6% of the height down, 90% of each
    // dimension, truncated (581 × 0.05 = 29.05 → 29); the picture then fills the target's height
    // and is centred across its width, so 540 high gives 314.05 wide at 20 + (360 − 314.05) / 2 =
    // 42.98, and a 0 × 0 layer gives an empty area.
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

        // pictureArea follows the current size, so the size is set before it is read; results are
        // compared to within 0.01 pixel.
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
    // A pixel near each corner is opaque, so the floor covers the whole layer.
    for (auto corner : { juce::Point<int> (1, 1), { 398, 1 }, { 1, 598 }, { 398, 598 } })
        EXPECT_EQ (floorPixels.getPixelAt (corner.x, corner.y).getAlpha(), 255);

    EffectBaseImage base;
    base.setSize (400, 600);
    const auto basePixels = base.createComponentSnapshot (base.getLocalBounds());
    // Left of the pedal the layer stays transparent, so the floor shows through the margin.
    EXPECT_EQ (basePixels.getPixelAt (10, 300).getAlpha(), 0) << "margin left of the pedal";
    EXPECT_EQ (basePixels.getPixelAt (200, 300).getAlpha(), 255) << "middle of the pedal";

    // An empty image makes each layer paint nothing at all.
    floor.image = juce::Image();
    base.image = juce::Image();
    EXPECT_TRUE (isEmpty (floor.createComponentSnapshot (floor.getLocalBounds())));
    EXPECT_TRUE (isEmpty (base.createComponentSnapshot (base.getLocalBounds())));
}

#include "AurelleReverb_1_0_0_BinaryData.h"
#include "Pictures.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace
{
    namespace Data = AurelleReverb_1_0_0_BinaryData;

    // Positions on the knob frames are given for a frame 190 px wide, those on
    // the pedal on its 385 x 662 grid; the pictures themselves are larger, and
    // each position is scaled to the picture's own width.
    constexpr double knobGridWidth = 190.0, pedalGridWidth = 385.0;

    using Pictures::load;

    /** Centre of mass of the alpha channel. */
    juce::Point<double> alphaCentroid (const juce::Image& image)
    {
        const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readOnly);
        double sum = 0, sumX = 0, sumY = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto a = bitmap.getPixelColour (x, y).getFloatAlpha();
                sum += a;
                sumX += a * (x + 0.5);
                sumY += a * (y + 0.5);
            }

        return { sumX / sum, sumY / sum };
    }

    float luminanceAt (const juce::Image::BitmapData& bitmap, int x, int y)
    {
        const auto c = bitmap.getPixelColour (x, y);
        return 0.2126f * c.getFloatRed() + 0.7152f * c.getFloatGreen() + 0.0722f * c.getFloatBlue();
    }

    float luminance (const juce::Image::BitmapData& bitmap, double x, double y)
    {
        // Bilinear, in pixel-corner coordinates.
        const auto fx = x - 0.5, fy = y - 0.5;
        const auto x0 = (int) std::floor (fx), y0 = (int) std::floor (fy);
        const auto ax = (float) (fx - x0), ay = (float) (fy - y0);
        const auto at = [&] (int px, int py) { return luminanceAt (bitmap, px, py); };

        return (at (x0, y0) * (1 - ax) + at (x0 + 1, y0) * ax) * (1 - ay)
             + (at (x0, y0 + 1) * (1 - ax) + at (x0 + 1, y0 + 1) * ax) * ay;
    }

    /** The pointer's angle in degrees clockwise from straight up. Every half
        degree, the mean luminance along a ray across the cap; the pointer is
        the dark dip among them, located by weighting the rays near the darkest
        one by how much darker than the median they are.
    */
    double pointerAngle (const juce::Image& frame, juce::Point<double> centre)
    {
        const juce::Image::BitmapData bitmap (frame, juce::Image::BitmapData::readOnly);
        const auto scale = frame.getWidth() / knobGridWidth;
        std::vector<double> angles, means;

        for (double degrees = -180.0; degrees < 180.0; degrees += 0.5)
        {
            const auto rad = juce::degreesToRadians (degrees);
            double sum = 0;
            int n = 0;

            for (double r = 18.0 * scale; r <= 50.0 * scale; r += scale, ++n)
                sum += luminance (bitmap, centre.x + r * std::sin (rad), centre.y - r * std::cos (rad));

            angles.push_back (degrees);
            means.push_back (sum / n);
        }

        const auto darkest = (size_t) std::distance (means.begin(), std::min_element (means.begin(), means.end()));
        auto sorted = means;
        std::nth_element (sorted.begin(), sorted.begin() + (long) sorted.size() / 2, sorted.end());
        const auto median = sorted[sorted.size() / 2];

        double weightSum = 0, weightedOffset = 0;
        for (size_t i = 0; i < angles.size(); ++i)
        {
            const auto offset = std::remainder (angles[i] - angles[darkest], 360.0);
            if (std::abs (offset) <= 12.0 && means[i] < median)
            {
                const auto weight = (median - means[i]) * (median - means[i]);
                weightSum += weight;
                weightedOffset += weight * offset;
            }
        }

        return angles[darkest] + weightedOffset / weightSum;
    }

    double angleDifference (double a, double b)
    {
        return std::abs (std::remainder (a - b, 360.0));
    }

    struct Clearance
    {
        double above, below, letterHeight;
    };

    /** Clear space, in grid pixels, above and below the label printed under the
        knob centred at `knob` on the pedal's grid: from the letters to the
        nearest print above (the lowest ticks of the knob's own scale) and
        below (the top tick of a scale under it; infinite if there is none),
        and the height of the letters (taller if a tick runs into them).
        A row counts as printed where a pixel within 34 grid pixels either side
        of the knob's centre is light. Empty if there is no label in its place.
    */
    std::optional<Clearance> labelClearance (const juce::Image& pedal, juce::Point<double> knob)
    {
        const juce::Image::BitmapData bitmap (pedal, juce::Image::BitmapData::readOnly);
        const auto scale = pedal.getWidth() / pedalGridWidth;
        const auto toPixel = [scale] (double grid) { return juce::roundToInt (grid * scale); };

        std::vector<bool> printed;
        for (int y = toPixel (knob.y + 30); y < toPixel (knob.y + 60); ++y)
        {
            bool light = false;
            for (int x = toPixel (knob.x - 34); x < toPixel (knob.x + 34) && ! light; ++x)
                light = luminanceAt (bitmap, x, y) > 0.3f;

            printed.push_back (light);
        }

        // The letters are the printed rows around 43 grid pixels below the knob's centre.
        auto top = (size_t) (toPixel (knob.y + 43) - toPixel (knob.y + 30));
        if (! printed[top])
            return {};

        auto bottom = top;
        while (top > 0 && printed[top - 1])
            --top;
        while (bottom + 1 < printed.size() && printed[bottom + 1])
            ++bottom;

        const auto clearRows = [&] (auto first, auto last)
        {
            const auto ink = std::find (first, last, true);
            return ink == last ? std::numeric_limits<double>::infinity() : (double) std::distance (first, ink) / scale;
        };

        return Clearance { clearRows (printed.rbegin() + (long) (printed.size() - top), printed.rend()),
                           clearRows (printed.begin() + (long) bottom + 1, printed.end()),
                           (double) (bottom + 1 - top) / scale };
    }
}

TEST (EmbeddedPictures, ThereAre304WithTheirExactLengths)
{
    ASSERT_EQ (Data::resourceCount, 304);
    EXPECT_EQ (Data::resources[0].data, Data::temp_binary_data_0);
    EXPECT_EQ (Data::resources[0].size, (int) sizeof (Data::temp_binary_data_0));
    EXPECT_EQ (Data::resources[303].data, Data::temp_binary_data_303);
    EXPECT_EQ (Data::resources[303].size, (int) sizeof (Data::temp_binary_data_303));

    const unsigned char pngSignature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    for (int i = 0; i < Data::resourceCount; ++i)
    {
        ASSERT_GT (Data::resources[i].size, 8) << i;
        EXPECT_EQ (std::memcmp (Data::resources[i].data, pngSignature, 8), 0) << i;
    }
}

TEST (EmbeddedPictures, EveryOneDecodesAtItsSizeWithAlpha)
{
    for (int i = 0; i < Data::resourceCount; ++i)
    {
        SCOPED_TRACE (i);
        const auto image = load (i);
        ASSERT_TRUE (image.isValid());
        EXPECT_TRUE (image.hasAlphaChannel());

        // The floor is as large as the largest window, the pedal twice its grid.
        const auto expected = i <= 300            ? juce::Rectangle<int> (180, 180)
                            : i == Pictures::floor     ? juce::Rectangle<int> (1200, 2118)
                                                  : juce::Rectangle<int> (770, 1324);
        EXPECT_EQ (image.getBounds(), expected);
    }
}

TEST (EmbeddedPictures, KnobFramesAreTransparentAroundAnOpaqueKnob)
{
    for (int i = 0; i <= 300; ++i)
    {
        SCOPED_TRACE (i);
        const auto frame = load (i);

        const auto right = frame.getWidth() - 1, bottom = frame.getHeight() - 1;
        for (auto corner : { juce::Point<int> (0, 0), { right, 0 }, { 0, bottom }, { right, bottom } })
            EXPECT_EQ (frame.getPixelAt (corner.x, corner.y).getAlpha(), 0);

        EXPECT_EQ (frame.getPixelAt (frame.getWidth() / 2, frame.getHeight() / 2).getAlpha(), 255);
    }
}

TEST (EmbeddedPictures, KnobTurnsOneDegreePerFrameAboutAFixedCentre)
{
    const auto centre = alphaCentroid (load (150));

    for (int i = 0; i <= 300; ++i)
    {
        SCOPED_TRACE (i);
        const auto frame = load (i);
        EXPECT_LT (alphaCentroid (frame).getDistanceFrom (centre), 0.5);

        if (i % 75 == 0)
        {
            EXPECT_LE (angleDifference (pointerAngle (frame, centre), i - 150.0), 2.0);
        }
    }
}

TEST (EmbeddedPictures, PedalPicturesDifferOnlyAroundTheLamp)
{
    const auto off = load (Pictures::pedalOff);
    const auto on = load (Pictures::pedalOn);
    ASSERT_EQ (off.getBounds(), on.getBounds());
    const auto scale = off.getWidth() / pedalGridWidth;
    const juce::Rectangle<double> lampArea (100, 0, 186, 141);

    int lampPixelsDiffering = 0;
    for (int y = 0; y < off.getHeight(); ++y)
        for (int x = 0; x < off.getWidth(); ++x)
        {
            const auto a = off.getPixelAt (x, y);
            const auto b = on.getPixelAt (x, y);
            ASSERT_EQ (a.getAlpha(), b.getAlpha()) << x << ", " << y;

            if (lampArea.contains (juce::Point<double> ((x + 0.5) / scale, (y + 0.5) / scale)))
                lampPixelsDiffering += a != b ? 1 : 0;
            else
            {
                ASSERT_EQ (a.getARGB(), b.getARGB()) << x << ", " << y;
            }
        }

    EXPECT_GT (lampPixelsDiffering, 100 * scale * scale);

    // The lit lamp is brighter than the dark one at its centre.
    const auto lampX = juce::roundToInt (192 * scale), lampY = juce::roundToInt (41 * scale);
    EXPECT_GT (on.getPixelAt (lampX, lampY).getBrightness(), off.getPixelAt (lampX, lampY).getBrightness() + 0.3f);
}

TEST (EmbeddedPictures, KnobLabelsKeepClearOfTheScales)
{
    // Knob centres on the pedal's grid. The labels of the upper knobs sit
    // between two scales. At least a pixel of clear space in the smallest
    // window, which draws the grid at 0.47 of its size; the letters are about
    // 8 grid pixels tall.
    const struct { const char* label; juce::Point<double> knob; bool scaleBelow; } cases[] = {
        { "SIZE", { 81, 61 }, true },      { "WET", { 304, 61 }, true },    { "DAMPING", { 193, 114 }, false },
        { "WIDTH", { 81, 152 }, false },   { "DRY", { 304, 152 }, false },
    };
    constexpr double minimum = 2.2;
    const auto pedal = load (Pictures::pedalOff);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto clearance = labelClearance (pedal, c.knob);
        ASSERT_TRUE (clearance.has_value()) << "no label under the knob";
        EXPECT_GE (clearance->above, minimum);
        EXPECT_GE (clearance->below, minimum);
        EXPECT_EQ (std::isfinite (clearance->below), c.scaleBelow);
        EXPECT_LE (clearance->letterHeight, 10.0) << "a tick runs into the letters";
    }
}

TEST (EmbeddedPictures, FloorIsOpaqueDarkWood)
{
    const auto floor = load (Pictures::floor);
    const juce::Image::BitmapData bitmap (floor, juce::Image::BitmapData::readOnly);
    double r = 0, g = 0, b = 0;

    for (int y = 0; y < floor.getHeight(); ++y)
        for (int x = 0; x < floor.getWidth(); ++x)
        {
            const auto c = bitmap.getPixelColour (x, y);
            ASSERT_EQ (c.getAlpha(), 255);
            r += c.getRed();
            g += c.getGreen();
            b += c.getBlue();
        }

    const auto n = (double) floor.getWidth() * floor.getHeight();
    EXPECT_NEAR (r / n, 26.0, 6.0);
    EXPECT_NEAR (g / n, 24.0, 6.0);
    EXPECT_NEAR (b / n, 22.0, 6.0);
}

TEST (EmbeddedPictures, SecondLoadSharesTheDecodedPixels)
{
    const auto first = load (42);
    const auto second = load (42);

    EXPECT_TRUE (first == second);
    EXPECT_EQ (first.getPixelData(), second.getPixelData());
}

TEST (EmbeddedPictures, TruncatedPngGivesANullImage)
{
    // A copy, so the cache (keyed on the address) cannot answer with the full picture.
    const auto& pedal = Data::resources[Pictures::pedalOn];
    const juce::MemoryBlock copy (pedal.data, (size_t) pedal.size);

    for (const int length : { 0, 8, 100, pedal.size / 2 })
    {
        SCOPED_TRACE (length);
        EXPECT_TRUE (juce::ImageFileFormat::loadFrom (copy.getData(), (size_t) length).isNull());
    }

    EXPECT_TRUE (juce::ImageCache::getFromMemory (copy.getData(), pedal.size / 3).isNull());
}

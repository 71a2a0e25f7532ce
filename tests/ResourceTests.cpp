#include "AurelleReverb_1_0_0_BinaryData.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
    namespace Data = AurelleReverb_1_0_0_BinaryData;

    constexpr int floorIndex = 301, pedalOffIndex = 302, pedalOnIndex = 303;

    juce::Image load (int index)
    {
        const auto& r = Data::resources[index];
        return juce::ImageCache::getFromMemory (r.data, r.size);
    }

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

    float luminance (const juce::Image::BitmapData& bitmap, double x, double y)
    {
        // Bilinear, in pixel-corner coordinates.
        const auto fx = x - 0.5, fy = y - 0.5;
        const auto x0 = (int) std::floor (fx), y0 = (int) std::floor (fy);
        const auto ax = (float) (fx - x0), ay = (float) (fy - y0);

        const auto at = [&] (int px, int py)
        {
            const auto c = bitmap.getPixelColour (px, py);
            return 0.2126f * c.getFloatRed() + 0.7152f * c.getFloatGreen() + 0.0722f * c.getFloatBlue();
        };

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
        std::vector<double> angles, means;

        for (double degrees = -180.0; degrees < 180.0; degrees += 0.5)
        {
            const auto rad = juce::degreesToRadians (degrees);
            double sum = 0;
            int n = 0;

            for (double r = 18.0; r <= 50.0; r += 1.0, ++n)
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

        const auto expected = i <= 300            ? juce::Rectangle<int> (190, 191)
                            : i == floorIndex     ? juce::Rectangle<int> (581, 777)
                                                  : juce::Rectangle<int> (385, 662);
        EXPECT_EQ (image.getBounds(), expected);
    }
}

TEST (EmbeddedPictures, KnobFramesAreTransparentAroundAnOpaqueKnob)
{
    for (int i = 0; i <= 300; ++i)
    {
        SCOPED_TRACE (i);
        const auto frame = load (i);

        for (auto corner : { juce::Point<int> (0, 0), { 189, 0 }, { 0, 190 }, { 189, 190 } })
            EXPECT_EQ (frame.getPixelAt (corner.x, corner.y).getAlpha(), 0);

        EXPECT_EQ (frame.getPixelAt (95, 95).getAlpha(), 255);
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
    const auto off = load (pedalOffIndex);
    const auto on = load (pedalOnIndex);
    const juce::Rectangle<int> lampArea (100, 0, 186, 141);

    int lampPixelsDiffering = 0;
    for (int y = 0; y < off.getHeight(); ++y)
        for (int x = 0; x < off.getWidth(); ++x)
        {
            const auto a = off.getPixelAt (x, y);
            const auto b = on.getPixelAt (x, y);
            ASSERT_EQ (a.getAlpha(), b.getAlpha()) << x << ", " << y;

            if (lampArea.contains (x, y))
                lampPixelsDiffering += a != b ? 1 : 0;
            else
            {
                ASSERT_EQ (a.getARGB(), b.getARGB()) << x << ", " << y;
            }
        }

    EXPECT_GT (lampPixelsDiffering, 100);

    // The lit lamp is brighter than the dark one at its centre.
    EXPECT_GT (on.getPixelAt (192, 41).getBrightness(), off.getPixelAt (192, 41).getBrightness() + 0.3f);
}

TEST (EmbeddedPictures, FloorIsOpaqueDarkWood)
{
    const auto floor = load (floorIndex);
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
    const auto& pedal = Data::resources[pedalOnIndex];
    const juce::MemoryBlock copy (pedal.data, (size_t) pedal.size);

    for (const int length : { 0, 8, 100, pedal.size / 2 })
    {
        SCOPED_TRACE (length);
        EXPECT_TRUE (juce::ImageFileFormat::loadFrom (copy.getData(), (size_t) length).isNull());
    }

    EXPECT_TRUE (juce::ImageCache::getFromMemory (copy.getData(), pedal.size / 3).isNull());
}

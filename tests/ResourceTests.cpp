// SPDX-License-Identifier: AGPL-3.0-or-later
#include "AurelleReverb_1_0_0_BinaryData.h"
#include "Pictures.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
    namespace Data = AurelleReverb_1_0_0_BinaryData;
    using Pictures::load;

    /** The picture files compiled in, in the order the build lists them. */
    std::vector<std::string> embeddedFileNames()
    {
        // Reads the list file whose path the build passes in AURELLE_EMBEDDED_FILES, one file name
        // per line; if it cannot be opened, the loop reads nothing and the result is empty, which
        // the count check then reports.
        std::vector<std::string> names;
        std::ifstream list (AURELLE_EMBEDDED_FILES);
        for (std::string line; std::getline (list, line);)
            names.push_back (line);
        return names;
    }
}

TEST (EmbeddedPictures, ThereAre304WithTheirExactLengths)
{
    // An ASSERT, so a wrong count stops the test before it indexes resources[303].
    ASSERT_EQ (Data::resourceCount, 304);
    EXPECT_EQ (Data::resources[0].data, Data::temp_binary_data_0);
    // Comparing the first and last entries with sizeof their arrays ties each recorded size to the
    // real length of the data.
    EXPECT_EQ (Data::resources[0].size, (int) sizeof (Data::temp_binary_data_0));
    EXPECT_EQ (Data::resources[303].data, Data::temp_binary_data_303);
    EXPECT_EQ (Data::resources[303].size, (int) sizeof (Data::temp_binary_data_303));

    const unsigned char pngSignature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    for (int i = 0; i < Data::resourceCount; ++i)
    {
        // The length is checked first, so a resource shorter than the eight signature bytes fails
        // instead of being read past its end.
        ASSERT_GT (Data::resources[i].size, 8) << i;
        EXPECT_EQ (std::memcmp (Data::resources[i].data, pngSignature, 8), 0) << i;
    }
}

TEST (EmbeddedPictures, IndicesNameTheFilesTheBuildListsThere)
{
    const auto names = embeddedFileNames();
    // The counts must agree before any picture index is used to look up a name.
    ASSERT_EQ ((int) names.size(), Pictures::count);

    // Frame i sits at firstKnobFrame + i and has a three-digit name; for example, frame 7 is
    // "knob_007.png".
    for (int i = 0; i < Pictures::knobFrameCount; ++i)
        EXPECT_EQ (names[(size_t) (Pictures::firstKnobFrame + i)], juce::String::formatted ("knob_%03d.png", i).toStdString());

    EXPECT_EQ (names[Pictures::floor], "floor.png");
    EXPECT_EQ (names[Pictures::pedalOff], "pedal_off.png");
    EXPECT_EQ (names[Pictures::pedalOn], "pedal_on.png");
}

TEST (EmbeddedPictures, EveryOneDecodesAtItsSizeWithAlpha)
{
    // Indices up to 300 must be 180 by 180 knob frames. Above 300, the floor has one size and any
    // other picture has the pedal size.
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

TEST (EmbeddedPictures, SecondLoadSharesTheDecodedPixels)
{
    const auto first = load (42);
    const auto second = load (42);

    EXPECT_TRUE (first == second);
    // The same pixel data pointer shows that the second load returned the cached decode rather
    // than decoding the picture again.
    EXPECT_EQ (first.getPixelData(), second.getPixelData());
}

TEST (EmbeddedPictures, TruncatedPngGivesANullImage)
{
    // A copy, so the cache (keyed on the address) cannot answer with the full picture.
    const auto& pedal = Data::resources[Pictures::pedalOn];
    const juce::MemoryBlock copy (pedal.data, (size_t) pedal.size);

    // The lengths are empty, signature only, 100 bytes and half the file; each must give a null
    // image, never a partial one.
    for (const int length : { 0, 8, 100, pedal.size / 2 })
    {
        SCOPED_TRACE (length);
        EXPECT_TRUE (juce::ImageFileFormat::loadFrom (copy.getData(), (size_t) length).isNull());
    }

    // Through the cache, a third of the bytes must also give a null image.
    EXPECT_TRUE (juce::ImageCache::getFromMemory (copy.getData(), pedal.size / 3).isNull());
}

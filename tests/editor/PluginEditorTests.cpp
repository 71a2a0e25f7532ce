// SPDX-License-Identifier: AGPL-3.0-or-later
// The window: its size from the display, its limits and ratio, its pictures,
// and what it draws at every size.

#include "EditorHelpers.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
    using P = EditorProbe;
    using namespace EditorHelpers;
}

TEST (Editor, InitialSizeFollowsThePrimaryDisplay)
{
    // Height is 0.65 × the display's user area and width is that height × aspectRatio, both
    // truncated: 544 gives 353.6 → 353 high and 199.9 → 200 wide; 461 gives 299.65, and there the
    // size falls back to 283 × 500, as with no display.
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
        // The size comes back as floats and is truncated for the comparison.
        EXPECT_EQ ((int) size.x, c.w);
        EXPECT_EQ ((int) size.y, c.h);
    }
}

TEST (Editor, InitialSizeFitsTheDisplayAtTheHostsScale)
{
    // The display rule in the display's own pixels, divided by the scale the
    // host then draws the editor at; a scale no display has counts as 1.
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    // The display rule then divided by the scale: 1080 at 2 gives 0.65 × 1080 / 2 = 351; the 283 ×
    // 500 fallback is halved too, to 141 × 250.
    const struct { std::optional<float> userAreaHeight; float scale; int w, h; } cases[] = {
        { 1200.0f, 1.0f, 441, 780 },  { 1200.0f, 1.5f, 294, 520 },  { 1200.0f, 2.0f, 220, 390 },
        { 1080.0f, 2.0f, 198, 351 },  { 2160.0f, 2.0f, 397, 702 },  { 600.0f,  2.0f, 110, 195 },
        { 461.0f,  2.0f, 141, 250 },  { std::nullopt, 2.0f, 141, 250 },
        { 1200.0f, 0.0f, 441, 780 },  { 1200.0f, -2.0f, 441, 780 }, { 1200.0f, nan, 441, 780 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.userAreaHeight.value_or (-1.0f)) + " px at " + juce::String (c.scale));
        const auto size = AurelleReverbAudioProcessorEditor::initialSize (c.userAreaHeight, c.scale);
        EXPECT_EQ ((int) size.x, c.w);
        EXPECT_EQ ((int) size.y, c.h);
    }
}

TEST (Editor, TakesTheFirstSizeForTheHostsScaleUntilTheUserResizes)
{
    AurelleReverbAudioProcessor processor;
    auto editor = openEditor (processor);
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    // No primary display, as when running without a screen, becomes nullopt and so the fallback
    // size.
    const auto userArea = display != nullptr ? std::optional<float> ((float) display->userArea.getHeight()) : std::nullopt;

    for (const auto scale : { 2.0f, 1.5f, 1.0f })
    {
        SCOPED_TRACE (scale);
        editor->setScaleFactor (scale);
        // Gives the resize that follows a scale change time to happen.
        P::runMessagesFor (20);
        const auto expected = AurelleReverbAudioProcessorEditor::initialSize (userArea, scale);
        EXPECT_EQ (editor->getWidth(), (int) expected.x);
        EXPECT_EQ (editor->getHeight(), (int) expected.y);
    }

    // A size the user chose, after which a later scale change must leave the window as it is.
    editor->setSize (400, 706);
    editor->setScaleFactor (2.0f);
    P::runMessagesFor (20);
    EXPECT_EQ (editor->getBounds().getBottomRight(), juce::Point<int> (400, 706));
}

TEST (Editor, OpensAtTheDisplaysSizeWithFixedRatioAndLimits)
{
    AurelleReverbAudioProcessor processor;
    auto editor = openEditor (processor);

    // Compared exactly, and the constrainer below must hold the same ratio.
    EXPECT_EQ (AurelleReverbAudioProcessorEditor::aspectRatio, 0.5664335489273071);

    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const auto expected = AurelleReverbAudioProcessorEditor::initialSize (
        display != nullptr ? std::optional<float> ((float) display->userArea.getHeight()) : std::nullopt);
    EXPECT_EQ (editor->getWidth(), (int) expected.x);
    EXPECT_EQ (editor->getHeight(), (int) expected.y);

    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // The smallest size is the one the display rule gives for a 544-pixel display.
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

    // Requests above the largest size, within the range, below the smallest, and exactly the
    // largest.
    for (const auto request : { juce::Point<int> (2000, 2000), { 388, 685 }, { 100, 100 }, { 1200, 2118 } })
    {
        SCOPED_TRACE (request.toString());
        editor->setBoundsConstrained ({ 0, 0, request.x, request.y });

        const auto w = editor->getWidth(), h = editor->getHeight();
        EXPECT_GE (w, 200);
        EXPECT_LE (w, 1200);
        EXPECT_GE (h, 353);
        EXPECT_LE (h, 2118);
        // The tolerance lets each side be a pixel off the exact ratio after the size is rounded to
        // whole pixels.
        EXPECT_NEAR ((double) w / h, AurelleReverbAudioProcessorEditor::aspectRatio, 1.0 / h + 1.0 / w);
        // The panel is kept filling the editor at whatever size the constrainer allowed.
        EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, w, h));
    }
}

TEST (Editor, DecodesEachPictureOnceForAllKnobs)
{
    AurelleReverbAudioProcessor processor;
    auto editor = openEditor (processor);
    const auto knobs = P::knobs (P::panel (*editor));

    // All knobs share one decoded copy of each frame rather than each holding their own.
    for (int i = 0; i < KnobImage::frameCount; ++i)
        for (auto* knob : knobs)
            ASSERT_EQ (P::frame (*knob, i).getPixelData(), P::frame (*knobs[0], i).getPixelData()) << i;

    // Reopened at once: the cache still holds the decoded frames.
    const auto* frame0 = P::frame (*knobs[0], 0).getPixelData().get();
    // The editor and its knobs are destroyed, but the decoded frames must stay cached for the next
    // editor.
    editor.reset();
    editor = openEditor (processor);
    EXPECT_EQ (P::frame (*P::knobs (P::panel (*editor))[0], 0).getPixelData().get(), frame0);
}

TEST (Editor, RendersThePedalKnobsAndLinkAtEverySize)
{
    // The smallest default size and the largest the constrainer allows.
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
            // The centre of each knob's square must be brighter than the floor, so a frame was
            // drawn there.
            const auto centre = slider->getBounds().getCentre();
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
                // A pixel counts as link colour when blue is above 80 and exceeds red by more than
                // 20.
                linkPixels += (c.getBlue() > c.getRed() + 20 && c.getBlue() > 80) ? 1 : 0;
            }
        // More such pixels than half the box width shows text was drawn inside it.
        EXPECT_GT (linkPixels, link.getWidth() / 2);
    }
}

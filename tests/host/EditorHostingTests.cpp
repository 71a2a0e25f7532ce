// SPDX-License-Identifier: AGPL-3.0-or-later
// The plug-in window as a DAW hosts it, with audio and state restores going
// on in other threads, as they do in a session.

#include "HostChecks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

using namespace HostChecks;

namespace
{
    void pumpMessages (int milliseconds)
    {
        // Runs the message loop on this thread for the given time, so window creation, repaints
        // and posted callbacks happen before the test looks.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    /** The host's window for the plug-in's editor, on screen. */
    std::unique_ptr<juce::AudioProcessorEditor> openEditor (juce::AudioPluginInstance& plugin)
    {
        // The caller owns the editor, and resetting the pointer closes the window.
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());

        if (editor != nullptr)
        {
            // The editor goes on the desktop as a top-level window with no style flags. A short
            // dispatch follows so it appears before returning.
            editor->addToDesktop (0);
            editor->setVisible (true);
            pumpMessages (20);
        }

        return editor;
    }

    /** A connection of its own to the display, as another program has. */
    struct DisplayConnection
    {
        // A separate X connection, as another client has. Screenshots and synthetic input go
        // through the display server from there. The display is null when no server can be opened.
        DisplayConnection() : display (XOpenDisplay (nullptr)) {}
        ~DisplayConnection() { if (display != nullptr) XCloseDisplay (display); }

        ::Display* display;
    };

    /** What the screen shows in a window's area, as the user sees it. */
    juce::Image screenshot (const juce::Component& window)
    {
        DisplayConnection connection;
        const auto area = window.getScreenBounds();
        // The image starts cleared. With no display, or a failed grab, the caller gets a blank
        // image of the window's size.
        juce::Image result (juce::Image::RGB, area.getWidth(), area.getHeight(), true);

        if (connection.display == nullptr)
            return result;

        // Reads the root window over the editor's screen area, so whatever is on screen there is
        // captured, windows on top included.
        auto* image = XGetImage (connection.display, DefaultRootWindow (connection.display), area.getX(), area.getY(),
                                 (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap);

        if (image == nullptr)
            return result;

        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto pixel = XGetPixel (image, x, y);
                // Bits 16..23, 8..15 and 0..7 of each pixel are taken as red, green and blue.
                result.setPixelAt (x, y, juce::Colour ((juce::uint8) (pixel >> 16), (juce::uint8) (pixel >> 8), (juce::uint8) pixel));
            }

        XDestroyImage (image);
        return result;
    }

    int differingPixels (const juce::Image& a, const juce::Image& b)
    {
        // Images of different sizes count as differing in every one of a's pixels.
        if (a.getBounds() != b.getBounds())
            return a.getWidth() * a.getHeight();

        int count = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;

        return count;
    }

    /** The window as it settles: once two screenshots a little apart agree. */
    juce::Image settledScreenshot (const juce::Component& window)
    {
        auto previous = screenshot (window);

        // Up to 50 rounds of 100 ms, five seconds in all. If the window never settles, the last
        // screenshot is returned.
        for (int i = 0; i < 50; ++i)
        {
            pumpMessages (100);
            auto now = screenshot (window);

            if (differingPixels (now, previous) == 0)
                return now;

            previous = now;
        }

        return previous;
    }

    /** Presses the first button at a point of the screen and drags the
        pointer up, as a hand on a mouse does.
    */
    void dragUpwards (juce::Point<int> from, int distance)
    {
        DisplayConnection connection;
        // An ASSERT in a void function returns only from this helper; the calling test goes on.
        ASSERT_NE (connection.display, nullptr);
        // Each event is flushed to the server, then the loop runs 30 ms so the window receives it
        // before the next event.
        const auto send = [&] { XFlush (connection.display); pumpMessages (30); };

        // The pointer moves to the start point before the button is pressed, so the press lands on
        // the target.
        XTestFakeMotionEvent (connection.display, -1, from.x, from.y, CurrentTime);
        send();
        XTestFakeButtonEvent (connection.display, 1, True, CurrentTime);
        send();

        // The drag goes up in ten steps of a tenth of the distance each: for 60 px, 6 px at a time
        // to 60 px above the start.
        for (int step = 1; step <= 10; ++step)
        {
            XTestFakeMotionEvent (connection.display, -1, from.x, from.y - distance * step / 10, CurrentTime);
            send();
        }

        XTestFakeButtonEvent (connection.display, 1, False, CurrentTime);
        send();
        pumpMessages (100);
    }

    /** What a host hears of one parameter. */
    struct ParameterLog final : juce::AudioProcessorParameter::Listener
    {
        explicit ParameterLog (juce::AudioProcessorParameter& p) : parameter (p)  { parameter.addListener (this); }
        ~ParameterLog() override                                                  { parameter.removeListener (this); }

        // Value changes log "edit", and gesture starts and ends log "begin" and "end", in the
        // order they arrive.
        void parameterValueChanged (int, float) override                { events.add ("edit"); }
        void parameterGestureChanged (int, bool starting) override      { events.add (starting ? "begin" : "end"); }

        juce::AudioProcessorParameter& parameter;
        juce::StringArray events;
    };

    /** An audio thread that keeps processing noise until it is destroyed. */
    struct AudioThread
    {
        explicit AudioThread (juce::AudioPluginInstance& p) : plugin (p)
        {
            // Prepares before the thread starts. The destructor joins before releasing resources,
            // so the release never overlaps this thread's processBlock.
            plugin.prepareToPlay (48000.0, 256);
            thread = std::thread ([this] { run(); });
        }

        ~AudioThread()
        {
            stop = true;
            thread.join();
            plugin.releaseResources();
        }

        void run()
        {
            juce::MidiBuffer midi;
            auto buffer = noise (2, 256);

            // Each block gets fresh noise from an increasing seed until stop is set.
            for (juce::int64 seed = 0; ! stop; ++seed)
            {
                buffer = noise (2, 256, seed);
                plugin.processBlock (buffer, midi);
                OutputStats stats;
                stats.add (buffer);
                nonFinite += stats.nonFinite;
                if (stats.peak > peak)
                    peak = stats.peak;
                ++blocks;
            }
        }

        juce::AudioPluginInstance& plugin;
        std::atomic<bool> stop { false };
        std::atomic<int> nonFinite { 0 };
        std::atomic<float> peak { 0.0f };   // written by the audio thread alone
        std::atomic<int> blocks { 0 };
        std::thread thread;
    };
}

//==============================================================================
TEST (Editor, OpensAndClosesRepeatedlyWhileAudioRuns)
{
    auto plugin = PluginHost::load (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    // Audio is already running when the loop starts, so every open and close overlaps processing.
    AudioThread audio (*plugin);

    for (int i = 0; i < 20; ++i)
    {
        SCOPED_TRACE ("opening " + std::to_string (i + 1));
        auto editor = openEditor (*plugin);
        ASSERT_NE (editor, nullptr);
        EXPECT_GT (editor->getWidth(), 0);
        EXPECT_GT (editor->getHeight(), 0);
        editor.reset();
        pumpMessages (5);
        // After a short dispatch, the plug-in must no longer report an active editor once its
        // window is closed.
        EXPECT_EQ (plugin->getActiveEditor(), nullptr);
    }

    // A block count above zero shows the audio thread really ran during the openings.
    EXPECT_GT (audio.blocks.load(), 0);
    EXPECT_EQ (audio.nonFinite.load(), 0);
    EXPECT_LE (audio.peak.load(), outputBound);
}

TEST (Editor, OpensBeforeTheFirstPrepare)
{
    auto plugin = PluginHost::load();
    ASSERT_NE (plugin, nullptr);

    auto editor = openEditor (*plugin);
    ASSERT_NE (editor, nullptr);
    EXPECT_GT (editor->getWidth(), 0);

    // The plug-in is prepared only after its editor is open, and the first block must still be
    // finite.
    plugin->prepareToPlay (44100.0, 512);
    auto buffer = noise (2, 512);
    juce::MidiBuffer midi;
    plugin->processBlock (buffer, midi);
    OutputStats stats;
    stats.add (buffer);
    EXPECT_EQ (stats.nonFinite, 0);

    editor.reset();
    plugin->releaseResources();
}

TEST (Editor, HostResizesWithinTheLimitsAtAFixedAspectRatio)
{
    constexpr double ratio = 0.5664335489273071;
    // These limits and the ratio are what each resize result is held to.
    constexpr int minWidth = 200, minHeight = 353, maxWidth = 1200, maxHeight = 2118;

    auto plugin = PluginHost::load();
    ASSERT_NE (plugin, nullptr);
    auto editor = openEditor (*plugin);
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (editor->isResizable());

    const struct { int width, height; bool kept; } cases[] = {
        { 400,  706,  true },   // inside, at the ratio
        { 200,  353,  true },   // the smallest
        { 1200, 2118, true },   // the largest
        { 100,  176,  false },  // too small
        { 3000, 5296, false },  // too large
        { 800,  400,  false },  // too wide for the ratio
        { 300,  1000, false },  // too tall for the ratio
        { 10,   5000, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.width) + " x " + std::to_string (c.height));
        // Requests go through setSize, as a host resize does, and the editor may change them to
        // fit its limits.
        editor->setSize (c.width, c.height);
        pumpMessages (20);

        const auto w = editor->getWidth(), h = editor->getHeight();
        SCOPED_TRACE ("became " + std::to_string (w) + " x " + std::to_string (h));

        EXPECT_GE (w, minWidth);
        EXPECT_LE (w, maxWidth);
        EXPECT_GE (h, minHeight);
        EXPECT_LE (h, maxHeight);
        // The 2/h tolerance allows a pixel of rounding in each dimension; at h = 706 it is about
        // 0.0028.
        EXPECT_NEAR ((double) w / (double) h, ratio, 2.0 / h); // whole pixels

        if (c.kept)
        {
            EXPECT_NEAR (w, c.width, 1);
            EXPECT_NEAR (h, c.height, 1);
        }
    }
}

//==============================================================================
TEST (State, RestoresFromAnotherThreadWhileAudioRunsAndTheEditorIsOpen)
{
    auto plugin = PluginHost::load (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    auto editor = openEditor (*plugin);
    ASSERT_NE (editor, nullptr);
    // The editor is open before the audio starts, so restores meet both the window and processing.
    AudioThread audio (*plugin);

    const Settings states[] = { loudest(),
                                { { Setting::roomSize, 0.2f }, { Setting::width, 0.3f }, { Setting::damping, 0.4f },
                                  { Setting::wetLevel, 0.6f }, { Setting::dryLevel, 0.1f }, { Setting::reverbOn, 0.0f } },
                                {} };
    std::atomic<bool> done { false };

    // The host's own state calls wait for the message thread, so this one
    // keeps dispatching until the restoring thread has finished.
    std::thread restorer ([&]
    {
        // Under load the audio thread may start late: the restores overlap its blocks.
        while (audio.blocks.load() == 0)
            std::this_thread::yield();

        // There are 60 restores cycling through three states, so the last is states[59 % 3] =
        // states[2], the defaults.
        for (int i = 0; i < 60; ++i)
            PluginState::restore (*plugin, states[i % 3].bytes());

        done = true;
    });

    // This thread keeps dispatching so restores waiting on the message thread can finish.
    while (! done)
        pumpMessages (5);

    restorer.join();

    EXPECT_EQ (hex (juce::MemoryBlock (savedComponentState (*plugin).getData(), 24)), hex (states[59 % 3].bytes()));
    EXPECT_EQ (audio.nonFinite.load(), 0);
    EXPECT_LE (audio.peak.load(), outputBound);
    EXPECT_GT (audio.blocks.load(), 0);
}

//==============================================================================
TEST (Editor, ADragOnAKnobIsOneGestureOfEditsTheHostHears)
{
    auto plugin = PluginHost::load();
    ASSERT_NE (plugin, nullptr);
    auto editor = openEditor (*plugin);
    ASSERT_NE (editor, nullptr);
    // The screenshot is used only to wait until the window has finished drawing before the drag.
    settledScreenshot (*editor);

    auto& wet = *plugin->getParameters()[(int) Setting::wetLevel];
    // Every parameter gets a log, so an edit reaching any other parameter shows up.
    std::vector<std::unique_ptr<ParameterLog>> logs;
    for (auto* parameter : plugin->getParameters())
        logs.push_back (std::make_unique<ParameterLog> (*parameter));

    // The wet knob, at the upper right of the pedal: its square's centre.
    const auto w = editor->getWidth(), h = editor->getHeight();
    // The point comes from fractions of the editor's size. At 400 × 706 it is about x = 304, y =
    // 74 + 34 = 108 from the editor's corner.
    const auto knob = editor->getScreenPosition() + juce::Point<int> ((int) (w * (0.675 + 0.085)), (int) (h * 0.105 + w * 0.085));
    dragUpwards (knob, 60);

    const auto& events = logs[(size_t) Setting::wetLevel]->events;
    // At least a begin, one edit and an end. The checks after this one allow begin only at index 0
    // and end only at the last index.
    ASSERT_GE (events.size(), 3) << events.joinIntoString (", ");
    EXPECT_EQ (events[0], "begin");
    EXPECT_EQ (events[events.size() - 1], "end");
    EXPECT_EQ (events.indexOf ("begin", false, 1), -1) << events.joinIntoString (", ");
    EXPECT_EQ (events.indexOf ("end"), events.size() - 1);
    EXPECT_GT (wet.getValue(), 0.5f) << "the host was told of the new value";
    // The first four saved floats must equal the defaults with wet at its new value, so the drag
    // changed nothing else among them.
    EXPECT_EQ (hex (juce::MemoryBlock (savedComponentState (*plugin).getData(), 4 * 4)),
               hex (juce::MemoryBlock (Settings { { Setting::wetLevel, wet.getValue() } }.bytes().getData(), 4 * 4)));

    for (const auto& row : settingsTable)
    {
        // Every other setting's log must stay empty.
        if (row.setting != Setting::wetLevel)
        {
            EXPECT_TRUE (logs[(size_t) row.setting]->events.isEmpty()) << row.name;
        }
    }
}

TEST (Editor, AnOpenWindowShowsWhatARestoreBrings)
{
    // The window drawn fresh for the restored settings is what the open one
    // must come to show.
    const Settings before, restored { { Setting::roomSize, 1.0f }, { Setting::width, 0.0f }, { Setting::damping, 0.2f },
                                      { Setting::wetLevel, 0.9f }, { Setting::dryLevel, 0.1f }, { Setting::reverbOn, 0.0f } };
    auto plugin = PluginHost::load();
    ASSERT_NE (plugin, nullptr);

    ASSERT_TRUE (PluginState::restore (*plugin, restored.bytes()));
    auto editor = openEditor (*plugin);
    ASSERT_NE (editor, nullptr);
    // The reference picture is a window opened fresh on the restored settings.
    const auto expected = settledScreenshot (*editor);
    editor.reset();
    pumpMessages (50);

    ASSERT_TRUE (PluginState::restore (*plugin, before.bytes()));
    editor = openEditor (*plugin);
    ASSERT_NE (editor, nullptr);
    // The defaults must look different, or the final comparison could not detect a stale window.
    ASSERT_GT (differingPixels (settledScreenshot (*editor), expected), 0);

    ASSERT_TRUE (PluginState::restore (*plugin, restored.bytes()));
    // A restore while the window is open must bring it to exactly the reference pixels.
    EXPECT_EQ (differingPixels (settledScreenshot (*editor), expected), 0);
}

TEST (Editor, FirstWindowFitsTheDisplayAtTheHostsScale)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    // The expected first height is 65% of the primary display's usable height.
    const auto fitting = 0.65 * display->userArea.getHeight();

    for (const auto scale : { 1.0f, 1.5f, 2.0f })
    {
        SCOPED_TRACE (scale);
        auto plugin = PluginHost::load();
        ASSERT_NE (plugin, nullptr);
        auto editor = openEditor (*plugin);
        ASSERT_NE (editor, nullptr);

        // Each scale gets a fresh instance and window, so its first size is the one measured.
        editor->setScaleFactor (scale);
        settledScreenshot (*editor);

        // The display rule's height, to within the pixel the scaling rounds off.
        EXPECT_LE (editor->getHeight(), fitting + scale);
        EXPECT_GE (editor->getHeight(), fitting - 2.0 * scale);
    }
}

// SPDX-License-Identifier: AGPL-3.0-or-later
// The plug-in window as a DAW hosts it, with audio and state restores going
// on in other threads, as they do in a session.

#include "HostChecks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace HostChecks;

namespace
{
    void pumpMessages (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    /** The host's window for the plug-in's editor, on screen. */
    std::unique_ptr<juce::AudioProcessorEditor> openEditor (juce::AudioPluginInstance& plugin)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());

        if (editor != nullptr)
        {
            editor->addToDesktop (0);
            editor->setVisible (true);
            pumpMessages (20);
        }

        return editor;
    }

    /** An audio thread that keeps processing noise until it is destroyed. */
    struct AudioThread
    {
        explicit AudioThread (juce::AudioPluginInstance& p) : plugin (p)
        {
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
        EXPECT_EQ (plugin->getActiveEditor(), nullptr);
    }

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
        editor->setSize (c.width, c.height);
        pumpMessages (20);

        const auto w = editor->getWidth(), h = editor->getHeight();
        SCOPED_TRACE ("became " + std::to_string (w) + " x " + std::to_string (h));

        EXPECT_GE (w, minWidth);
        EXPECT_LE (w, maxWidth);
        EXPECT_GE (h, minHeight);
        EXPECT_LE (h, maxHeight);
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
    AudioThread audio (*plugin);

    const Settings states[] = { loudest(), { 0.2f, 0.3f, 0.4f, 0.6f, 0.1f, false }, {} };
    std::atomic<bool> done { false };

    // The host's own state calls wait for the message thread, so this one
    // keeps dispatching until the restoring thread has finished.
    std::thread restorer ([&]
    {
        // Under load the audio thread may start late: the restores overlap its blocks.
        while (audio.blocks.load() == 0)
            std::this_thread::yield();

        for (int i = 0; i < 60; ++i)
            PluginState::restore (*plugin, states[i % 3].bytes());

        done = true;
    });

    while (! done)
        pumpMessages (5);

    restorer.join();

    EXPECT_EQ (hex (juce::MemoryBlock (savedComponentState (*plugin).getData(), 24)), hex (states[59 % 3].bytes()));
    EXPECT_EQ (audio.nonFinite.load(), 0);
    EXPECT_LE (audio.peak.load(), outputBound);
    EXPECT_GT (audio.blocks.load(), 0);
}

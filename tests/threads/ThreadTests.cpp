// SPDX-License-Identifier: AGPL-3.0-or-later
// A session in miniature: the user turns knobs and stamps on the foot switch
// in the window, the host saves and restores the project, and audio runs,
// all at once. Under ThreadSanitizer any data race between them fails the run.

#include "PluginEditor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
    template <typename ComponentType>
    std::vector<ComponentType*> findAll (juce::Component& parent)
    {
        std::vector<ComponentType*> found;

        for (auto* child : parent.getChildren())
        {
            if (auto* c = dynamic_cast<ComponentType*> (child))
                found.push_back (c);

            const auto deeper = findAll<ComponentType> (*child);
            found.insert (found.end(), deeper.begin(), deeper.end());
        }

        return found;
    }

    constexpr int knobTurns = 3000;
}

TEST (Threads, KnobsStateAndAudioAtOnce)
{
    AurelleReverbAudioProcessor processor;
    processor.prepareToPlay (48000.0, 128);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    const auto sliders = findAll<juce::Slider> (*editor);
    const auto switches = findAll<juce::ImageButton> (*editor);
    ASSERT_EQ (sliders.size(), 5u);
    ASSERT_EQ (switches.size(), 1u);

    std::atomic<bool> stop { false };
    std::atomic<int> badBlocks { 0 }, blocks { 0 }, roundTrips { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        juce::Random random (3);

        while (! stop)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 128; ++i)
                    buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

            {
                // As the framework's plug-in wrappers call it.
                const juce::ScopedLock lock (processor.getCallbackLock());
                processor.processBlock (buffer, midi);
            }

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 128; ++i)
                    if (! std::isfinite (buffer.getSample (c, i)))
                        ++badBlocks;

            ++blocks;
        }
    });

    std::thread host ([&]
    {
        juce::Random random (4);

        for (int i = 0; ! stop; ++i)
        {
            juce::MemoryBlock saved;
            processor.getStateInformation (saved);

            // Every other time, a project with other settings.
            if (i % 2 == 1)
            {
                for (int offset = 0; offset < 20; offset += 4)
                {
                    const auto value = random.nextFloat();
                    saved.copyFrom (&value, offset, 4);
                }
            }

            processor.setStateInformation (saved.getData(), (int) saved.getSize());
            ++roundTrips;
        }
    });

    // The user: one knob turn per message, a click on the foot switch every
    // 50th, on the message thread, which runs until the last turn and until
    // the other two threads have each had some turns of their own (on a busy
    // machine they may start late); they go on until then.
    juce::Random random (5);
    int turns = 0;
    std::function<void()> turnAKnob = [&]
    {
        sliders[(size_t) turns % sliders.size()]->setValue (random.nextDouble(), juce::sendNotificationSync);

        if (turns % 50 == 0)
            switches.front()->triggerClick();

        if (++turns < knobTurns || roundTrips.load() < 10 || blocks.load() < 10)
            juce::MessageManager::callAsync (turnAKnob);
        else
            juce::MessageManager::getInstance()->stopDispatchLoop();
    };

    juce::MessageManager::callAsync (turnAKnob);
    juce::MessageManager::getInstance()->runDispatchLoop();

    stop = true;
    host.join();
    audio.join();

    EXPECT_GE (turns, knobTurns);
    EXPECT_GE (blocks.load(), 10);
    EXPECT_GE (roundTrips.load(), 10);
    EXPECT_EQ (badBlocks.load(), 0);

    editor.reset();
    processor.releaseResources();
}

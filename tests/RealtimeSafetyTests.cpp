// SPDX-License-Identifier: AGPL-3.0-or-later
#include "PluginProcessor.h"
#include "ProcessorProbe.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <new>
#include <vector>

// Every heap allocation of this test program passes through these
// replacements; while armed, they count.
namespace
{
    std::atomic<bool> countingArmed { false };
    std::atomic<int> allocationCount { 0 };

    void* countedAllocation (std::size_t size)
    {
        if (countingArmed.load())
            ++allocationCount;

        if (auto* p = std::malloc (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }

    /** Counts the heap allocations that one call makes. */
    template <typename Fn>
    int allocationsDuring (Fn&& fn)
    {
        allocationCount = 0;
        countingArmed = true;
        fn();
        countingArmed = false;
        return allocationCount.load();
    }
}

void* operator new (std::size_t size)                   { return countedAllocation (size); }
void* operator new[] (std::size_t size)                 { return countedAllocation (size); }
void operator delete (void* p) noexcept                 { std::free (p); }
void operator delete[] (void* p) noexcept               { std::free (p); }
void operator delete (void* p, std::size_t) noexcept    { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept  { std::free (p); }

TEST (RealtimeSafety, AllocationCounterSeesAnAllocation)
{
    const auto count = allocationsDuring ([]
    {
        std::vector<int> v (16);
        v[3] = 1;
    });

    EXPECT_EQ (count, 1);
}

TEST (RealtimeSafety, ProcessBlockAllocatesNothing)
{
    // Automated: the host changes two knobs every block, as a format's
    // wrapper delivers automation (the value set, then its listeners told).
    // Switching: the host's automation flips the foot switch every block, so
    // that every block fades and every other one empties the engine.
    // Poisoned: a NaN, then samples loud enough to overflow the engine, so
    // that both the input guard and the engine's clearing run.
    const struct { const char* name; int channels; bool automated, switching, on, poisoned; } cases[] = {
        { "stereo steady",           2, false, false, true,  false },
        { "stereo automated",        2, true,  false, true,  false },
        { "mono steady",             1, false, false, true,  false },
        { "mono automated",          1, true,  false, true,  false },
        { "off, automated",          2, true,  false, false, false },
        { "stereo switching",        2, true,  true,  true,  false },
        { "mono switching",          1, false, true,  true,  false },
        { "stereo poisoned",         2, false, false, true,  true },
        { "mono poisoned",           1, false, false, true,  true },
        { "switching poisoned",      2, false, true,  true,  true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AurelleReverbAudioProcessor processor;
        const auto set = c.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        ASSERT_TRUE (processor.setBusesLayout (layout));
        processor.pendingParameters[Setting::reverbOn] = c.on ? 1.0f : 0.0f;
        processor.prepareToPlay (48000.0, 512);

        auto buffer = TestSignals::noise (c.channels, 512);
        juce::MidiBuffer midi;

        const auto automate = [&processor] (Setting setting, float value)
        {
            auto& parameter = processor.parameter (setting);
            parameter.setValue (value);
            parameter.sendValueChangedMessageToListeners (value);
        };

        const auto count = allocationsDuring ([&]
        {
            for (int block = 0; block < 50; ++block)
            {
                if (c.automated)
                {
                    automate (Setting::roomSize, (float) block / 50.0f);
                    automate (Setting::wetLevel, 1.0f - (float) block / 50.0f);
                }

                if (c.switching)
                    automate (Setting::reverbOn, (float) (block % 2));

                if (c.poisoned)
                {
                    for (int ch = 0; ch < c.channels; ++ch)
                        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0e38f, 512);

                    buffer.setSample (0, 0, std::numeric_limits<float>::quiet_NaN());
                }

                processor.processBlock (buffer, midi);
            }
        });

        EXPECT_EQ (count, 0);
    }
}

TEST (RealtimeSafety, ProcessBlockNeverWaitsForTheStateLock)
{
    AurelleReverbAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    // Another thread holds the state lock, as a slow save would; the audio
    // callback must still complete.
    std::promise<void> locked, release;
    std::thread holder ([&]
    {
        const juce::ScopedLock sl (ProcessorProbe::stateLock (processor));
        locked.set_value();
        release.get_future().wait();
    });
    locked.get_future().wait();

    auto done = std::async (std::launch::async, [&]
    {
        auto buffer = TestSignals::noise (2, 512);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    });

    const auto status = done.wait_for (std::chrono::seconds (10));
    release.set_value();
    holder.join();

    EXPECT_EQ (status, std::future_status::ready);
}

TEST (RealtimeSafety, RestoreWaitsForTheRunningAudioCallback)
{
    AurelleReverbAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    std::atomic<bool> restored { false };
    std::future<void> restore;
    {
        // The host holds the callback lock while a block runs.
        const juce::ScopedLock audioCallback (processor.getCallbackLock());

        restore = std::async (std::launch::async, [&]
        {
            processor.setStateInformation (state.getData(), (int) state.getSize());
            restored = true;
        });

        std::this_thread::sleep_for (std::chrono::milliseconds (200));
        EXPECT_FALSE (restored.load()) << "restore touched the engine while a block was running";
    }

    restore.wait();
    EXPECT_TRUE (restored.load());
}

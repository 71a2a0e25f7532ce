// SPDX-License-Identifier: AGPL-3.0-or-later
// Any bytes a project file may hold, restored into the processor: the next
// block of full-scale noise must come out finite and bounded, and what is then
// saved must be a valid state that restores to itself.

#include "PluginProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace
{
    void check (bool condition, const char* what)
    {
        if (! condition)
        {
            std::cerr << "StateFuzzer: " << what << std::endl;
            std::abort();
        }
    }

    /** What any restore must leave, whatever the bytes: settings within 0..1
        (so never NaN), the flag 0 or 1, and a valid value kept as it was.
    */
    void checkSavedState (const juce::MemoryBlock& saved, const uint8_t* data, size_t size)
    {
        check (saved.getSize() == (size_t) SavedState::size, "saved state of the wrong size");

        for (const auto& row : settingsTable)
        {
            const auto offset = sizeof (float) * (size_t) row.setting;
            float value = 0.0f, given = -1.0f;
            std::memcpy (&value, static_cast<const char*> (saved.getData()) + offset, sizeof (float));

            if (size >= offset + sizeof (float))
                std::memcpy (&given, data + offset, sizeof (float));

            if (row.isSwitch())
            {
                check (juce::exactlyEqual (value, 0.0f) || juce::exactlyEqual (value, 1.0f), "saved flag neither 0 nor 1");
            }
            else
            {
                check (value >= 0.0f && value <= 1.0f, "saved setting outside 0..1");
                check (! (given >= 0.0f && given <= 1.0f) || juce::exactlyEqual (value, given), "a valid setting changed");
            }
        }
    }

    const juce::AudioBuffer<float>& fullScaleNoise()
    {
        static const auto noise = []
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::Random random (1);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (c, i, random.nextBool() ? 1.0f : -1.0f);
            return buffer;
        }();
        return noise;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    AurelleReverbAudioProcessor processor;
    processor.setStateInformation (data, (int) size);
    processor.prepareToPlay (44100.0, 512);

    auto buffer = fullScaleNoise();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto x = buffer.getSample (c, i);
            check (std::isfinite (x), "non-finite output");
            check (std::abs (x) <= 16.0f, "output beyond any sane level");
        }
    }

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    checkSavedState (saved, data, size);

    // What was saved restores to itself.
    AurelleReverbAudioProcessor second;
    second.setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock resaved;
    second.getStateInformation (resaved);
    check (resaved == saved, "a second save differs from the first");

    processor.releaseResources();
    return 0;
}

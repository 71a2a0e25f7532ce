// Any bytes a project file may hold, restored into the processor: the next
// block of full-scale noise must come out finite and bounded, and a save must
// read back the restored values, clamped.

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

    /** The values a restore must keep: clamped into 0..1, NaN to the default,
        the flag on if not zero; missing bytes read as 0 (off).
    */
    void expectedState (const uint8_t* data, size_t size, float result[6])
    {
        const float defaults[] = { 0.5f, 0.5f, 0.5f, 0.5f, 0.75f };

        for (size_t i = 0; i < 6; ++i)
        {
            float value = 0.0f;
            if (size >= 4 * (i + 1))
                std::memcpy (&value, data + 4 * i, 4);

            if (i < 5)
                result[i] = std::isnan (value) ? defaults[i] : juce::jlimit (0.0f, 1.0f, value);
            else
                result[i] = value != 0.0f ? 1.0f : 0.0f;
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
    check (saved.getSize() == AurelleReverbAudioProcessor::stateSize, "saved state of the wrong size");

    float expected[6];
    expectedState (data, size, expected);
    check (std::memcmp (saved.getData(), expected, sizeof (expected)) == 0, "saved state differs from the clamped restore");

    processor.releaseResources();
    return 0;
}

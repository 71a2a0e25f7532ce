// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "SavedState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstring>
#include <vector>

/** Small signal and settings helpers shared by the tests. */
namespace TestSignals
{
    inline juce::AudioBuffer<float> noise (int numChannels, int numSamples, juce::int64 seed = 1)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        juce::Random random (seed);

        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

        return buffer;
    }

    /** The plug-in's settings, in the order its saved state holds them; by
        default, the plug-in's defaults.
    */
    using Settings = SavedState;

    /** The 24 bytes a fresh instance saves, written out: the defaults 0.5,
        0.5, 0.5, 0.5, 0.75 and on.
    */
    const unsigned char defaultStateBytes[SavedState::size] = { 0x00, 0x00, 0x00, 0x3F,  0x00, 0x00, 0x00, 0x3F,
                                                                0x00, 0x00, 0x00, 0x3F,  0x00, 0x00, 0x00, 0x3F,
                                                                0x00, 0x00, 0x40, 0x3F,  0x00, 0x00, 0x80, 0x3F };

    /** What the engine is given for these settings, with the plug-in's fixed freeze value. */
    inline juce::Reverb::Parameters engineParameters (const Settings& settings)
    {
        juce::Reverb::Parameters p;

        for (const auto& row : settingsTable)
            if (! row.isSwitch())
                p.*row.engineField = settings[row.setting];

        p.freezeMode = 0.25f;
        return p;
    }

    /** The plug-in's default settings, as the engine receives them. */
    inline juce::Reverb::Parameters defaultSettings()
    {
        return engineParameters (Settings {});
    }

    /** The loudest and longest-ringing settings there are: the largest room,
        no damping, everything at full level and width.
    */
    inline Settings loudest()
    {
        return { { Setting::roomSize, 1.0f }, { Setting::width, 1.0f }, { Setting::damping, 0.0f },
                 { Setting::wetLevel, 1.0f }, { Setting::dryLevel, 1.0f } };
    }

    /** A bus layout a host may propose, and whether the plug-in takes it. */
    struct LayoutCase
    {
        juce::AudioChannelSet in, out;
        bool accepted;
    };

    /** Matching mono and stereo only: every other layout is refused. */
    inline std::vector<LayoutCase> layoutCases()
    {
        using Set = juce::AudioChannelSet;
        return {
            { Set::stereo(),         Set::stereo(),         true },
            { Set::mono(),           Set::mono(),           true },
            { Set::mono(),           Set::stereo(),         false },
            { Set::stereo(),         Set::mono(),           false },
            { Set::disabled(),       Set::stereo(),         false },
            { Set::disabled(),       Set::disabled(),       false },
            { Set::create5point1(),  Set::create5point1(),  false },
            { Set::quadraphonic(),   Set::quadraphonic(),   false },
        };
    }

    /** One main input and one main output bus with these channel sets. */
    inline juce::AudioProcessor::BusesLayout layout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    }

    inline juce::AudioBuffer<float> impulse (int numChannels, int numSamples)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        buffer.clear();

        for (int c = 0; c < numChannels; ++c)
            buffer.setSample (c, 0, 1.0f);

        return buffer;
    }

    /** Bit for bit the same samples in one channel of two buffers of the same length. */
    inline bool identicalChannel (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
    {
        return a.getNumSamples() == b.getNumSamples()
            && std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel), sizeof (float) * (size_t) a.getNumSamples()) == 0;
    }

    /** Bit for bit the same audio. */
    inline bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumChannels() != b.getNumChannels())
            return false;

        for (int c = 0; c < a.getNumChannels(); ++c)
            if (! identicalChannel (a, b, c))
                return false;

        return true;
    }

    inline bool allFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    return false;

        return true;
    }

    inline float peak (const juce::AudioBuffer<float>& buffer)
    {
        float result = 0.0f;

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            result = std::max (result, buffer.getMagnitude (c, 0, buffer.getNumSamples()));

        return result;
    }
}

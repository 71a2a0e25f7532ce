#pragma once

#include "PluginHost.h"
#include "PluginState.h"
#include "TestSignals.h"

#include <cmath>

/** Signals, settings and output checks shared by the host tests. */
namespace HostChecks
{
    using TestSignals::noise;

    /** The plug-in's settings, in the order its saved state holds them. */
    struct Settings
    {
        float roomSize = 0.5f, width = 0.5f, damping = 0.5f, wetLevel = 0.5f, dryLevel = 0.75f;
        bool on = true;

        juce::MemoryBlock bytes() const
        {
            juce::MemoryOutputStream stream;
            for (auto v : { roomSize, width, damping, wetLevel, dryLevel, on ? 1.0f : 0.0f })
                stream.writeFloat (v);
            return stream.getMemoryBlock();
        }
    };

    /** The loudest and longest-ringing settings there are. */
    inline Settings loudest()  { return { 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, true }; }

    /** The plug-in's own bytes in a hosted instance's saved state. */
    inline juce::MemoryBlock savedComponentState (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock saved;
        plugin.getStateInformation (saved);
        return PluginState::componentState (saved);
    }

    /** What the output of a run looked like. */
    struct OutputStats
    {
        int nonFinite = 0, subnormal = 0;
        float peak = 0.0f;

        void add (const juce::AudioBuffer<float>& buffer)
        {
            for (int c = 0; c < buffer.getNumChannels(); ++c)
            {
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                {
                    const auto x = buffer.getSample (c, i);

                    if (! std::isfinite (x))
                        ++nonFinite;
                    else if (std::fpclassify (x) == FP_SUBNORMAL)
                        ++subnormal;
                    else
                        peak = std::max (peak, std::abs (x));
                }
            }
        }
    };

    /** Loudest output the reverb may give for full-scale input at its loudest
        settings: dry gain 2 plus the wet path, measured at up to 7.1. Anything
        above means the feedback has run away.
    */
    constexpr float outputBound = 16.0f;

    /** Bytes as hex, for readable failures. */
    inline std::string hex (const juce::MemoryBlock& block)
    {
        return juce::String::toHexString (block.getData(), (int) block.getSize()).toStdString();
    }

    inline juce::AudioProcessor::BusesLayout layout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    }
}


// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "PluginHost.h"
#include "PluginState.h"
#include "TestSignals.h"

#include <cmath>

/** Signals, settings and output checks shared by the host tests. */
namespace HostChecks
{
    using TestSignals::noise;

    using TestSignals::Settings;
    using TestSignals::identical;
    using TestSignals::identicalChannel;

    using TestSignals::loudest;

    using PluginState::savedComponentState;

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
        settings: dry gain 2 plus the wet path. Full-scale noise peaks at 11
        within a second as the combs fill, and at 16.2 after two minutes (a
        rare excursion of some five standard deviations); twice that is beyond
        chance, so anything above means the feedback has run away.
    */
    constexpr float outputBound = 32.0f;

    /** Bytes as hex, for readable failures. */
    inline std::string hex (const juce::MemoryBlock& block)
    {
        return juce::String::toHexString (block.getData(), (int) block.getSize()).toStdString();
    }
}


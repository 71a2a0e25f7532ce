// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "PluginProcessor.h"

/** Test access to the processor's engine and applied settings. */
class ProcessorProbe
{
public:
    static const juce::Reverb::Parameters& applied (const AurelleReverbAudioProcessor& p)  { return p.appliedParameters; }
    static juce::Reverb& engine (AurelleReverbAudioProcessor& p)                           { return p.reverb; }
    static juce::CriticalSection& stateLock (AurelleReverbAudioProcessor& p)               { return p.stateLock; }
};

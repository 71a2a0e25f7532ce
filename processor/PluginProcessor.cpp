// SPDX-License-Identifier: AGPL-3.0-or-later
#include "PluginProcessor.h"
#include "PluginEditor.h"
#include "ReverbEngineLimits.h"

#include <cmath>
#include <cstring>

namespace
{
    /** Brings a restored setting into the range the engine is stable in:
        a room size above about 1.07 makes the feedback exceed 1, and NaN
        would turn all output into NaN. A value missing from a short state has
        read as 0.0, and stays so, as projects saved that way have always
        restored; only a NaN, which the engine cannot use at all, takes the
        default instead.
    */
    float sanitisedSetting (float value, float fallback) noexcept
    {
        if (std::isnan (value))
            return fallback;

        return juce::jlimit (0.0f, 1.0f, value);
    }

    /** True if a sample of the first numChannels channels is infinite or
        NaN: its magnitude's bits above those of the largest float. Tested as
        integers into an int, with no early exit, so that the compiler
        vectorises the loop: it then costs about 1 % of the engine's time.
    */
    bool holdsNonFinite (const juce::AudioBuffer<float>& buffer, int numChannels) noexcept
    {
        constexpr juce::int32 magnitudeBits = 0x7fffffff, largestFinite = 0x7f7fffff;
        juce::int32 found = 0;

        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto* samples = buffer.getReadPointer (channel);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                juce::int32 bits;
                std::memcpy (&bits, samples + i, sizeof (bits));
                found |= (bits & magnitudeBits) > largestFinite;
            }
        }

        return found != 0;
    }

    void silenceNonFinite (juce::AudioBuffer<float>& buffer, int numChannels) noexcept
    {
        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto* samples = buffer.getWritePointer (channel);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (samples[i]))
                    samples[i] = 0.0f;
        }
    }

    bool operator!= (const juce::Reverb::Parameters& a,
                     const AurelleReverbAudioProcessor::PendingParameters& b) noexcept
    {
        // Exact comparison on purpose: any change at all, and NaN, is handed over.
        return ! (juce::exactlyEqual (a.roomSize, b.roomSize.load())
               && juce::exactlyEqual (a.damping, b.damping.load())
               && juce::exactlyEqual (a.wetLevel, b.wetLevel.load())
               && juce::exactlyEqual (a.dryLevel, b.dryLevel.load())
               && juce::exactlyEqual (a.width, b.width.load())
               && juce::exactlyEqual (a.freezeMode, b.freezeMode));
    }
}

//==============================================================================
double AurelleReverbAudioProcessor::reverbTailSeconds()
{
    // The engine's eight parallel comb filters decay slowest at room size 1,
    // by a factor of 0.98 per round trip of the longest comb, 1617 samples at
    // 44.1 kHz. Falling by 60 dB takes ln(0.001) / ln(0.98) = 341.9 round
    // trips of 36.7 ms: 12.54 s.
    // The four series all-passes (gain 0.5, 556 + 441 + 341 + 225 samples)
    // each need ln(0.001) / ln(0.5) = 10 round trips to fall by 60 dB after
    // that: another 0.35 s. Total: about 12.9 s.
    using namespace ReverbEngineLimits;
    constexpr double sixtyDecibels = 0.001;
    return combSecondsToFall (sixtyDecibels, longestLeftCombSamples) + allPassSecondsToFall (sixtyDecibels);
}

//==============================================================================
AurelleReverbAudioProcessor::AurelleReverbAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    copyPendingToApplied();
    reverb.setParameters (appliedParameters);
}

AurelleReverbAudioProcessor::~AurelleReverbAudioProcessor() = default;

const juce::String AurelleReverbAudioProcessor::getName() const
{
    return "Aurelle Reverb";
}

void AurelleReverbAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // A rate the engine cannot serve would crash it or size its delay lines
    // absurdly: the engine keeps its last rate and the audio passes through
    // until the host prepares again at a rate it can serve.
    rateServed = ReverbEngineLimits::servesSampleRate (sampleRate);

    if (rateServed)
    {
        engineSampleRate = sampleRate;
        reverb.setSampleRate (sampleRate);
    }
}

// The engine keeps its delay lines between plays: nothing to release.
void AurelleReverbAudioProcessor::releaseResources() {}

void AurelleReverbAudioProcessor::copyPendingToApplied()
{
    appliedParameters.roomSize = pendingParameters.roomSize.load();
    appliedParameters.damping = pendingParameters.damping.load();
    appliedParameters.wetLevel = pendingParameters.wetLevel.load();
    appliedParameters.dryLevel = pendingParameters.dryLevel.load();
    appliedParameters.width = pendingParameters.width.load();
    appliedParameters.freezeMode = pendingParameters.freezeMode;
}

void AurelleReverbAudioProcessor::handOverChangedParameters()
{
    if (appliedParameters != pendingParameters)
    {
        copyPendingToApplied();
        reverb.setParameters (appliedParameters);
    }
}

void AurelleReverbAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    handOverChangedParameters();

    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();

    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    if (! reverbOn.load() || ! rateServed)
        return;

    // A NaN or infinity from upstream would stay in the engine's feedback
    // loops for good: it goes in as silence.
    const auto numChannels = juce::jmin (buffer.getNumChannels(), 2);

    if (holdsNonFinite (buffer, numChannels))
        silenceNonFinite (buffer, numChannels);

    // A mono layout gives one channel: the engine's mono path runs on it alone.
    if (numChannels == 2)
        reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);
    else if (numChannels == 1)
        reverb.processMono (buffer.getWritePointer (0), numSamples);

    // Input loud enough to overflow the loops: those samples go out as
    // silence, and the engine starts afresh with the next block.
    if (holdsNonFinite (buffer, numChannels))
    {
        silenceNonFinite (buffer, numChannels);
        clearEngine();
    }
}

void AurelleReverbAudioProcessor::clearEngine() noexcept
{
    // Preparing again at the same rate allocates nothing: it empties the delay
    // lines and settles the smoothed gains on the applied settings, as a
    // freshly prepared engine has them.
    reverb.setSampleRate (engineSampleRate);
}

double AurelleReverbAudioProcessor::getTailLengthSeconds() const
{
    return reverbTailSeconds();
}

bool AurelleReverbAudioProcessor::acceptsMidi() const   { return false; }
bool AurelleReverbAudioProcessor::producesMidi() const  { return false; }
bool AurelleReverbAudioProcessor::isMidiEffect() const  { return false; }

juce::AudioProcessorEditor* AurelleReverbAudioProcessor::createEditor()
{
    return new AurelleReverbAudioProcessorEditor (*this);
}

bool AurelleReverbAudioProcessor::hasEditor() const { return true; }

// One program, which the settings themselves make: selecting or renaming it changes nothing.
int AurelleReverbAudioProcessor::getNumPrograms()                               { return 1; }
int AurelleReverbAudioProcessor::getCurrentProgram()                            { return 0; }
void AurelleReverbAudioProcessor::setCurrentProgram (int)                       {}
const juce::String AurelleReverbAudioProcessor::getProgramName (int)            { return "Default"; }
void AurelleReverbAudioProcessor::changeProgramName (int, const juce::String&)  {}

//==============================================================================
void AurelleReverbAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock sl (stateLock);

    const SavedState state { pendingParameters.roomSize.load(), pendingParameters.width.load(),
                             pendingParameters.damping.load(), pendingParameters.wetLevel.load(),
                             pendingParameters.dryLevel.load(), reverbOn.load() };
    state.appendTo (destData);
}

void AurelleReverbAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const juce::ScopedLock sl (stateLock);

    const auto restored = SavedState::read (data, sizeInBytes);
    const SavedState defaults;
    pendingParameters.roomSize = sanitisedSetting (restored.roomSize, defaults.roomSize);
    pendingParameters.width    = sanitisedSetting (restored.width,    defaults.width);
    pendingParameters.damping  = sanitisedSetting (restored.damping,  defaults.damping);
    pendingParameters.wetLevel = sanitisedSetting (restored.wetLevel, defaults.wetLevel);
    pendingParameters.dryLevel = sanitisedSetting (restored.dryLevel, defaults.dryLevel);
    reverbOn = restored.reverbOn;

    // Under the callback lock, so the engine is never updated while a block runs.
    const juce::ScopedLock audioLock (getCallbackLock());
    copyPendingToApplied();
    reverb.setParameters (appliedParameters);
}

//==============================================================================
bool AurelleReverbAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new AurelleReverbAudioProcessor();
}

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

    bool operator!= (const juce::Reverb::Parameters& applied,
                     const AurelleReverbAudioProcessor::PendingParameters& pending) noexcept
    {
        // Exact comparison on purpose: any change at all, and NaN, is handed over.
        for (const auto& row : settingsTable)
            if (! row.isSwitch() && ! juce::exactlyEqual (applied.*row.engineField, pending[row.setting].load()))
                return true;

        return ! juce::exactlyEqual (applied.freezeMode, pending.freezeMode);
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
    // that: another 0.35 s. The right channel's combs are 23 samples longer,
    // so it rings longest: 12.72 s + 0.35 s, about 13.07 s.
    using namespace ReverbEngineLimits;
    constexpr double sixtyDecibels = 0.001;
    return combSecondsToFall (sixtyDecibels, longestRightCombSamples) + allPassSecondsToFall (sixtyDecibels);
}

//==============================================================================
AurelleReverbAudioProcessor::PendingParameters::PendingParameters()
{
    for (const auto& row : settingsTable)
        (*this)[row.setting].store (row.defaultValue);
}

//==============================================================================
AurelleReverbAudioProcessor::AurelleReverbAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    juce::AudioProcessorParameterGroup tree;

    for (const auto& row : settingsTable)
    {
        auto setting = std::make_unique<SettingParameter> (row, pendingParameters[row.setting]);
        parameters[(size_t) row.setting] = setting.get();
        tree.addChild (std::move (setting));
    }

    setParameterTree (std::move (tree));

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
        fadeLength = juce::jmax (1, juce::roundToInt (switchFadeSeconds * sampleRate));
    }

    // A fresh start: whatever the switch says is heard at once.
    switchedOn = isReverbOn();
    fadePosition = switchedOn ? fadeLength : 0;
}

// The engine keeps its delay lines between plays: nothing to release.
void AurelleReverbAudioProcessor::releaseResources() {}

bool AurelleReverbAudioProcessor::isReverbOn() const
{
    return pendingParameters[Setting::reverbOn].load() >= 0.5f;
}

SettingParameter& AurelleReverbAudioProcessor::parameter (Setting setting) const
{
    return *parameters[(size_t) setting];
}

void AurelleReverbAudioProcessor::copyPendingToApplied()
{
    for (const auto& row : settingsTable)
        if (! row.isSwitch())
            appliedParameters.*row.engineField = pendingParameters[row.setting].load();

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

    if (! rateServed)
        return;

    followSwitch();

    // Off, and faded out: the input passes through untouched.
    if (fadePosition == 0 && ! switchedOn)
        return;

    // A NaN or infinity from upstream would stay in the engine's feedback
    // loops for good: it goes in as silence.
    const auto numChannels = juce::jmin (buffer.getNumChannels(), 2);

    if (holdsNonFinite (buffer, numChannels))
        silenceNonFinite (buffer, numChannels);

    if (switchedOn && fadePosition == fadeLength)
        runEngine (buffer.getArrayOfWritePointers(), numChannels, numSamples);
    else
        runEngineCrossfaded (buffer, numChannels);

    // Input loud enough to overflow the loops: those samples go out as
    // silence, and the engine starts afresh with the next block.
    if (holdsNonFinite (buffer, numChannels))
    {
        silenceNonFinite (buffer, numChannels);
        clearEngine();
    }
}

void AurelleReverbAudioProcessor::followSwitch() noexcept
{
    const auto on = isReverbOn();

    // Switched on from silence: the engine starts empty, so nothing it held
    // when it was switched off comes back. Switched on again while it is still
    // fading out, it carries on from where it is.
    if (on && ! switchedOn && fadePosition == 0)
        clearEngine();

    switchedOn = on;
}

void AurelleReverbAudioProcessor::runEngine (float* const* channels, int numChannels, int numSamples) noexcept
{
    // A mono layout gives one channel: the engine's mono path runs on it alone.
    if (numChannels == 2)
        reverb.processStereo (channels[0], channels[1], numSamples);
    else if (numChannels == 1)
        reverb.processMono (channels[0], numSamples);
}

void AurelleReverbAudioProcessor::runEngineCrossfaded (juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    const auto target = switchedOn ? fadeLength : 0;

    for (int start = 0; start < buffer.getNumSamples(); start += fadePieceSamples)
    {
        const auto numSamples = juce::jmin (fadePieceSamples, buffer.getNumSamples() - start);
        std::array<float*, 2> channels {};

        for (int c = 0; c < numChannels; ++c)
        {
            channels[(size_t) c] = buffer.getWritePointer (c, start);
            std::copy (channels[(size_t) c], channels[(size_t) c] + numSamples, dryPiece[(size_t) c].begin());
        }

        runEngine (channels.data(), numChannels, numSamples);

        // A straight line from one to the other: the input is also in the
        // engine's output (as its dry part), and that part keeps its level.
        // At either end the mix is exactly the engine's output or the input.
        for (int c = 0; c < numChannels; ++c)
        {
            auto position = fadePosition;

            for (int i = 0; i < numSamples; ++i)
            {
                position += position < target ? 1 : (position > target ? -1 : 0);
                const auto gain = (float) position / (float) fadeLength;
                channels[(size_t) c][i] = channels[(size_t) c][i] * gain + dryPiece[(size_t) c][(size_t) i] * (1.0f - gain);
            }
        }

        fadePosition += juce::jlimit (-numSamples, numSamples, target - fadePosition);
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

    SavedState state;

    for (const auto& row : settingsTable)
        state[row.setting] = pendingParameters[row.setting].load();

    state.appendTo (destData);
}

void AurelleReverbAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    std::array<bool, numSettings> changed {};

    {
        const juce::ScopedLock sl (stateLock);

        const auto restored = SavedState::read (data, sizeInBytes);

        for (const auto& row : settingsTable)
        {
            const auto value = sanitisedSetting (restored[row.setting], row.defaultValue);
            changed[(size_t) row.setting] = ! juce::exactlyEqual (pendingParameters[row.setting].exchange (value), value);
        }

        // Under the callback lock, so the engine is never updated while a block runs.
        const juce::ScopedLock audioLock (getCallbackLock());
        copyPendingToApplied();
        reverb.setParameters (appliedParameters);
    }

    // Whoever follows the parameters (a plug-in format's wrapper, a host
    // reading them back) hears of the restored values.
    for (const auto& row : settingsTable)
        if (changed[(size_t) row.setting])
            parameter (row.setting).sendValueChangedMessageToListeners (parameter (row.setting).getValue());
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

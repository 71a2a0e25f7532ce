// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "SavedState.h"
#include "SettingParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

//==============================================================================
/** The reverb processor: a juce::Reverb run in place over the host's audio,
    with five user settings and an on/off switch saved as 24 bytes.
*/
class AurelleReverbAudioProcessor final : public juce::AudioProcessor
{
public:
    //==============================================================================
    /** The settings as last chosen by the panel, the host or a restored state,
        one atomic value per setting of the settings table (the switch as 1.0
        on, 0.0 off). This is the settings' only home: the host parameters
        read and write it, and the audio callback hands it to the engine at
        the start of the next block.
    */
    struct PendingParameters
    {
        PendingParameters();

        std::atomic<float>& operator[] (Setting setting)              { return values[(size_t) setting]; }
        const std::atomic<float>& operator[] (Setting setting) const  { return values[(size_t) setting]; }

        // Below the engine's freeze threshold of 0.5, so the reverb never
        // freezes. Set here and never written again, so it needs no atomic;
        // the hand-over and the restore still copy it with the others.
        float freezeMode = 0.25f;

    private:
        std::array<std::atomic<float>, numSettings> values;
    };

    /** Time for the engine's output to fall by 60 dB at the largest room size. */
    static double reverbTailSeconds();

    /** How long the foot switch takes to cross over between the reverb and
        the untouched input: a whole cycle of a 50 Hz tone, so that even a low
        bass note fades rather than steps, yet short enough to sound at once.
    */
    static constexpr double switchFadeSeconds = 0.02;

    //==============================================================================
    AurelleReverbAudioProcessor();
    ~AurelleReverbAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    PendingParameters pendingParameters;

    bool isReverbOn() const;

    /** The host parameter of a setting, whose value is the pending one. */
    SettingParameter& parameter (Setting setting) const;

private:
    friend class ProcessorProbe;

    void handOverChangedParameters();
    void copyPendingToApplied();
    void clearEngine() noexcept;
    void followSwitch() noexcept;
    void runEngine (float* const* channels, int numChannels, int numSamples) noexcept;
    void runEngineCrossfaded (juce::AudioBuffer<float>& buffer, int numChannels) noexcept;

    juce::CriticalSection stateLock;
    juce::Reverb reverb;
    juce::Reverb::Parameters appliedParameters;

    // Written by prepareToPlay, which hosts call only while no block runs, as
    // for the engine itself. The engine starts prepared for 44.1 kHz, and
    // keeps the last rate it served.
    bool rateServed = true;
    double engineSampleRate = 44100.0;

    std::array<SettingParameter*, numSettings> parameters {};

    // The foot switch as the audio callback follows it, which only it and
    // prepareToPlay touch. fadePosition runs from 0 (the untouched input is
    // heard) to fadeLength (the engine's output is), one step a sample,
    // towards fadeLength while switchedOn and towards 0 while not.
    bool switchedOn = true;
    int fadeLength = juce::roundToInt (switchFadeSeconds * 44100.0);
    int fadePosition = fadeLength;

    // The input of the part of a block being crossfaded, held here rather
    // than allocated: a fade runs in pieces of this many samples.
    static constexpr int fadePieceSamples = 256;
    std::array<std::array<float, fadePieceSamples>, 2> dryPiece {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AurelleReverbAudioProcessor)
};

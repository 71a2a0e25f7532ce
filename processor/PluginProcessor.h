// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "SavedState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

//==============================================================================
/** The reverb processor: a juce::Reverb run in place over the host's audio,
    with five user settings and an on/off switch saved as 24 bytes.
*/
class AurelleReverbAudioProcessor final : public juce::AudioProcessor
{
public:
    //==============================================================================
    /** The settings as last chosen by the panel or a restored state. Each user
        field is atomic on its own; the audio callback hands them to the engine
        at the start of the next block.
    */
    struct PendingParameters
    {
        std::atomic<float> roomSize { SavedState {}.roomSize };
        std::atomic<float> damping  { SavedState {}.damping };
        std::atomic<float> wetLevel { SavedState {}.wetLevel };
        std::atomic<float> dryLevel { SavedState {}.dryLevel };
        std::atomic<float> width    { SavedState {}.width };
        // Below the engine's freeze threshold of 0.5, so the reverb never
        // freezes. Set here and never written again, so it needs no atomic;
        // the hand-over and the restore still copy it with the others.
        float freezeMode = 0.25f;
    };

    /** Time for the engine's output to fall by 60 dB at the largest room size. */
    static double reverbTailSeconds();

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
    std::atomic<bool> reverbOn { true };

private:
    friend class ProcessorProbe;

    void handOverChangedParameters();
    void copyPendingToApplied();
    void clearEngine() noexcept;

    juce::CriticalSection stateLock;
    juce::Reverb reverb;
    juce::Reverb::Parameters appliedParameters;

    // Written by prepareToPlay, which hosts call only while no block runs, as
    // for the engine itself. The engine starts prepared for 44.1 kHz, and
    // keeps the last rate it served.
    bool rateServed = true;
    double engineSampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AurelleReverbAudioProcessor)
};

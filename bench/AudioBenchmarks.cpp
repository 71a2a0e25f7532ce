// SPDX-License-Identifier: AGPL-3.0-or-later
// The audio thread's cost: processBlock of the processor against the bare
// engine (juce::Reverb) running on identical input in the same run.

#include "BenchSupport.h"
#include "PluginProcessor.h"
#include "TestSignals.h"

#include <vector>

namespace
{
    constexpr double sampleRate = 48000.0;

    // Every chunk runs this many samples through in consecutive blocks, so a
    // chunk is long enough to time precisely at any block size.
    constexpr int chunkSamples = 16384;

    /** The same noise is fed to both sides before every chunk: processing in
        place again and again would let the levels run away.
    */
    struct Signal
    {
        explicit Signal (int numChannels)
            : source (numChannels, chunkSamples), work (numChannels, chunkSamples)
        {
            juce::Random random (1234);
            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < chunkSamples; ++i)
                    source.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * 0.25f);
        }

        void refill()
        {
            for (int ch = 0; ch < work.getNumChannels(); ++ch)
                work.copyFrom (ch, 0, source, ch, 0, chunkSamples);
        }

        juce::AudioBuffer<float> source, work;
    };

    /** A processor with the given layout, prepared, and the engine beside it,
        set up the way the processor sets up its own.
    */
    struct Pair
    {
        Pair (int numChannels, int blockSize)
        {
            const auto layout = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
            processor.setBusesLayout ({ { layout }, { layout } });
            processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
            processor.prepareToPlay (sampleRate, blockSize);

            engine.setParameters (TestSignals::defaultSettings());
            engine.setSampleRate (sampleRate);
        }

        AurelleReverbAudioProcessor processor;
        juce::Reverb engine;
        juce::MidiBuffer midi;
    };

    /** Views of the work buffer, one per block, made before timing starts as
        a host keeps its own buffers ready.
    */
    std::vector<juce::AudioBuffer<float>> blockViews (juce::AudioBuffer<float>& work, int blockSize)
    {
        std::vector<juce::AudioBuffer<float>> views;
        views.reserve ((size_t) (chunkSamples / blockSize));
        for (int start = 0; start < chunkSamples; start += blockSize)
            views.emplace_back (work.getArrayOfWritePointers(), work.getNumChannels(), start, blockSize);

        return views;
    }

    /** Steady settings; the host automating a knob every block (as a
        format's wrapper delivers automation: the value set, its listeners
        told); the host flipping the foot switch every 100 ms.
    */
    enum class Settings { steady, changeEveryBlock, switchEvery100ms };

    void recordAudioRow (const std::string& key, const std::string& what,
                         double ours, double reference, bench::Check check = bench::Check::none, double limit = 0.0)
    {
        bench::recordRow (key, { what, ours * 1.0e6, "juce::Reverb alone", reference * 1.0e6, "us", check, limit });
    }

    void stereoProcessBlock (benchmark::State& state, Settings settings)
    {
        const auto blockSize = (int) state.range (0);
        const auto blocks = chunkSamples / blockSize;

        Pair pair (2, blockSize);
        Signal signal (2);
        auto parameters = TestSignals::defaultSettings();
        auto* const* channels = signal.work.getArrayOfWritePointers();
        auto views = blockViews (signal.work, blockSize);

        // Alternates the room size, so every block brings the engine a change.
        auto nextRoomSize = [flip = false] () mutable
        {
            flip = ! flip;
            return flip ? 0.6f : 0.5f;
        };

        auto& roomSize = pair.processor.parameter (Setting::roomSize);
        auto& onOff = pair.processor.parameter (Setting::reverbOn);
        const auto switchSamples = (int) (sampleRate / 10.0);
        int samplesToSwitch = switchSamples;

        auto runProcessor = [&]
        {
            for (int b = 0; b < blocks; ++b)
            {
                if (settings == Settings::changeEveryBlock)
                {
                    const auto value = nextRoomSize();
                    roomSize.setValue (value);
                    roomSize.sendValueChangedMessageToListeners (value);
                }

                if (settings == Settings::switchEvery100ms && (samplesToSwitch -= blockSize) <= 0)
                {
                    samplesToSwitch += switchSamples;
                    const auto value = onOff.getValue() < 0.5f ? 1.0f : 0.0f;
                    onOff.setValue (value);
                    onOff.sendValueChangedMessageToListeners (value);
                }

                pair.processor.processBlock (views[(size_t) b], pair.midi);
            }
        };

        auto runEngine = [&]
        {
            for (int b = 0; b < blocks; ++b)
            {
                if (settings == Settings::changeEveryBlock)
                {
                    parameters.roomSize = nextRoomSize();
                    pair.engine.setParameters (parameters);
                }

                pair.engine.processStereo (channels[0] + b * blockSize, channels[1] + b * blockSize, blockSize);
            }
        };

        double ours = 0.0, reference = 0.0;
        bench::sideBySide (state, blocks, [&] { signal.refill(); }, runProcessor, runEngine, ours, reference);

        const auto size = std::to_string (blockSize);
        if (settings == Settings::steady)
        {
            // The processor's own work, the input and output checks among it,
            // must stay within 2 % of the engine's at a typical block size,
            // and within 3 % at small blocks, where it weighs more.
            const auto limit = blockSize == 512 ? 1.02 : blockSize == 64 ? 1.03 : 0.0;
            recordAudioRow ("stereo" + size, "processBlock, stereo, " + size + " samples, steady", ours, reference,
                            limit > 0.0 ? bench::Check::ratioAtMost : bench::Check::none, limit);

            if (blockSize == 512)
            {
                const auto audioSeconds = blockSize / sampleRate;
                bench::recordRow ("rtf", { "Real-time factor, stereo 48 kHz, 512-sample blocks",
                                           audioSeconds / ours, "juce::Reverb alone", audioSeconds / reference,
                                           "s audio per CPU s" });
            }
        }
        else if (settings == Settings::changeEveryBlock)
        {
            // The host's automation costs the hand-over to the engine, which
            // the engine alone is given as often: within the same limits.
            const auto limit = blockSize == 512 ? 1.02 : blockSize == 64 ? 1.03 : 0.0;
            recordAudioRow ("change" + size, "processBlock, stereo, " + size + " samples, a knob automated every block",
                            ours, reference, limit > 0.0 ? bench::Check::ratioAtMost : bench::Check::none, limit);
        }
        else
        {
            // Against the engine running throughout: the fades and the
            // engine's emptying at each switch on cost no more than it saves
            // while off.
            recordAudioRow ("switch" + size, "processBlock, stereo, " + size + " samples, foot switch flipped every 100 ms",
                            ours, reference, bench::Check::ratioAtMost, 1.02);
        }
    }

    void monoProcessBlock (benchmark::State& state)
    {
        const auto blockSize = (int) state.range (0);
        const auto blocks = chunkSamples / blockSize;

        Pair pair (1, blockSize);
        Signal signal (1);
        auto* const* channels = signal.work.getArrayOfWritePointers();
        auto views = blockViews (signal.work, blockSize);

        auto runProcessor = [&]
        {
            for (auto& block : views)
                pair.processor.processBlock (block, pair.midi);
        };

        auto runEngine = [&]
        {
            for (int b = 0; b < blocks; ++b)
                pair.engine.processMono (channels[0] + b * blockSize, blockSize);
        };

        double ours = 0.0, reference = 0.0;
        bench::sideBySide (state, blocks, [&] { signal.refill(); }, runProcessor, runEngine, ours, reference);

        const auto size = std::to_string (blockSize);
        bench::recordRow ("mono" + size, { "processBlock, mono, " + size + " samples, steady", ours * 1.0e6,
                                           "juce::Reverb::processMono alone", reference * 1.0e6, "us" });
    }
}

BENCHMARK_CAPTURE (stereoProcessBlock, steady, Settings::steady)->Arg (64)->Arg (512)->Arg (4096)->UseManualTime()->MinTime (1.0);
BENCHMARK_CAPTURE (stereoProcessBlock, changeEveryBlock, Settings::changeEveryBlock)->Arg (64)->Arg (512)->Arg (4096)->UseManualTime()->MinTime (1.0);
BENCHMARK_CAPTURE (stereoProcessBlock, switchEvery100ms, Settings::switchEvery100ms)->Arg (512)->UseManualTime()->MinTime (1.0);
BENCHMARK (monoProcessBlock)->Arg (512)->UseManualTime();

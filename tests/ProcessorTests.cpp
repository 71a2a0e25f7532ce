// SPDX-License-Identifier: AGPL-3.0-or-later
#include "PluginProcessor.h"
#include "ProcessorProbe.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>

namespace
{
    using TestSignals::defaultSettings;

    // Compares all six engine settings with exact float equality, because settings are expected to
    // reach the engine unchanged and not recomputed. A NaN in either argument fails the check.
    void expectSameSettings (const juce::Reverb::Parameters& a, const juce::Reverb::Parameters& b)
    {
        EXPECT_EQ (a.roomSize, b.roomSize);
        EXPECT_EQ (a.damping, b.damping);
        EXPECT_EQ (a.wetLevel, b.wetLevel);
        EXPECT_EQ (a.dryLevel, b.dryLevel);
        EXPECT_EQ (a.width, b.width);
        EXPECT_EQ (a.freezeMode, b.freezeMode);
    }

    // Runs one block with an empty MIDI buffer, because the processor neither accepts nor produces
    // MIDI.
    void process (AurelleReverbAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    using TestSignals::layout;
}

TEST (Processor, AnswersTheHostsFixedQuestions)
{
    AurelleReverbAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "Aurelle Reverb");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getLatencySamples(), 0);
    // The processor has one host parameter for each setting, so adding a setting changes this
    // count.
    EXPECT_EQ (processor.getParameters().size(), numSettings);
    EXPECT_EQ (processor.getBypassParameter(), nullptr) << "the host's own bypass stays the framework's";

    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // Both calls are expected to be ignored: there is one program, its name stays "Default", and
    // any index gets that name, including the out-of-range 7.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "Hall");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_EQ (processor.getProgramName (7), "Default");
}

TEST (Processor, StartsOnWithDefaultSettingsInTheEngine)
{
    AurelleReverbAudioProcessor processor;

    // No prepareToPlay is called here, so the defaults must already be in the pending values, the
    // applied copy and the engine once construction ends.
    EXPECT_TRUE (processor.isReverbOn());
    EXPECT_EQ (processor.pendingParameters[Setting::roomSize].load(), 0.5f);
    EXPECT_EQ (processor.pendingParameters[Setting::damping].load(), 0.5f);
    EXPECT_EQ (processor.pendingParameters[Setting::wetLevel].load(), 0.5f);
    EXPECT_EQ (processor.pendingParameters[Setting::dryLevel].load(), 0.75f);
    EXPECT_EQ (processor.pendingParameters[Setting::width].load(), 0.5f);
    EXPECT_EQ (processor.pendingParameters.freezeMode, 0.25f);
    // The applied copy and the engine's own parameters are both compared with the shared defaults,
    // so neither may lag behind the pending values at start.
    expectSameSettings (ProcessorProbe::applied (processor), defaultSettings());
    expectSameSettings (ProcessorProbe::engine (processor).getParameters(), defaultSettings());
}

TEST (Processor, ReportsTheTailOfTheLargestRoom)
{
    // The processor is never prepared, so the reported tail must not wait for a sample rate.
    AurelleReverbAudioProcessor processor;

    // 60 dB of decay at feedback 0.98 over the right channel's 1640-sample
    // comb, the longest of either channel, plus the all-passes.
    EXPECT_NEAR (processor.getTailLengthSeconds(), 13.07, 0.005);
}

TEST (Processor, HostParametersTakeAnyValueInRange)
{
    // What a host's automation may send: out of range, not a number, or
    // between off and on for the switch.
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();
    // Each case gives the value sent and the value the processor keeps. Out-of-range values clamp
    // to [0, 1], and infinity clamps to 1. NaN falls back to the setting's default: 0.5 for wet
    // level and on for the switch. Between off and on, the switch snaps to the nearer end, so 0.3
    // gives off and 0.7 gives on.
    const struct { Setting setting; float sent, kept; } cases[] = {
        { Setting::wetLevel, 0.3f,  0.3f }, { Setting::wetLevel, 1.5f, 1.0f }, { Setting::wetLevel, -0.2f, 0.0f },
        { Setting::wetLevel, inf,   1.0f }, { Setting::wetLevel, nan,  0.5f },
        { Setting::reverbOn, 0.3f,  0.0f }, { Setting::reverbOn, 0.7f, 1.0f }, { Setting::reverbOn, nan,   1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (describe (c.setting).name) + " sent " + juce::String (c.sent));
        // A fresh processor for each case keeps an earlier case's value from leaking into the
        // next.
        AurelleReverbAudioProcessor processor;
        processor.prepareToPlay (44100.0, 256);
        processor.parameter (c.setting).setValue (c.sent);

        // Both the pending slot the audio thread reads and the value reported back to the host
        // must hold the kept value, not the raw value sent.
        EXPECT_EQ (processor.pendingParameters[c.setting].load(), c.kept);
        EXPECT_EQ (processor.parameter (c.setting).getValue(), c.kept);
        // One block at the kept value must still give finite audio, which rules out the raw NaN or
        // infinity reaching the engine.
        auto buffer = TestSignals::noise (2, 256);
        process (processor, buffer);
        EXPECT_TRUE (TestSignals::allFinite (buffer));
    }
}

TEST (Processor, FirstBlockMatchesTheBareEngineWithDefaultSettings)
{
    for (const double sampleRate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (sampleRate);
        AurelleReverbAudioProcessor processor;
        processor.prepareToPlay (sampleRate, 512);

        // The reference engine gets the default settings and the same rate. Bit-identical output
        // means that on the first block the processor adds no fade, gain or extra dry mix of its
        // own.
        juce::Reverb reference;
        reference.setParameters (defaultSettings());
        reference.setSampleRate (sampleRate);

        auto buffer = TestSignals::noise (2, 512);
        auto expected = buffer;
        reference.processStereo (expected.getWritePointer (0), expected.getWritePointer (1), 512);

        process (processor, buffer);
        EXPECT_TRUE (TestSignals::identical (buffer, expected));
    }
}

TEST (Processor, PreparedOffPassesAudioThroughBitIdentical)
{
    // Switched off before the host prepares, as a project restores it: off
    // from the first block, with no fade.
    AurelleReverbAudioProcessor processor;
    // The value is written straight into the pending slot before prepareToPlay, which is how a
    // restored project arrives. Prepare therefore sees the switch already off and starts with no
    // fade-out.
    processor.pendingParameters[Setting::reverbOn] = 0.0f;
    processor.prepareToPlay (44100.0, 256);

    const auto input = TestSignals::noise (2, 256, 7);
    auto buffer = input;
    process (processor, buffer);

    // The comparison is exact: even a fade's last step of gain would break it.
    EXPECT_TRUE (TestSignals::identical (buffer, input));
}

TEST (Processor, ZeroSampleBlockChangesNoAudioButHandsOverSettings)
{
    AurelleReverbAudioProcessor processor;
    processor.prepareToPlay (44100.0, 256);
    processor.pendingParameters[Setting::wetLevel] = 0.9f;

    // Two channels and zero samples. The block must still read the pending values and pass them to
    // the engine, so settings changed while the host sends empty blocks are not lost.
    juce::AudioBuffer<float> empty (2, 0);
    process (processor, empty);

    EXPECT_EQ (ProcessorProbe::applied (processor).wetLevel, 0.9f);
    EXPECT_EQ (ProcessorProbe::engine (processor).getParameters().wetLevel, 0.9f);
}

TEST (Processor, HandsChangedSettingsToTheEngineOnlyWhenTheyChange)
{
    AurelleReverbAudioProcessor processor;
    processor.prepareToPlay (44100.0, 64);
    // This is the processor's own engine, reached through the probe, so the test can check its
    // parameters and overwrite them.
    auto& engine = ProcessorProbe::engine (processor);
    auto buffer = TestSignals::noise (2, 64);

    // Two changes between blocks reach the engine together in the next block.
    processor.pendingParameters[Setting::roomSize] = 0.8f;
    processor.pendingParameters[Setting::width] = 0.1f;
    process (processor, buffer);
    EXPECT_EQ (engine.getParameters().roomSize, 0.8f);
    EXPECT_EQ (engine.getParameters().width, 0.1f);
    // After a handover, the applied copy mirrors exactly what the engine holds. That copy is what
    // later blocks compare new values against.
    expectSameSettings (ProcessorProbe::applied (processor), engine.getParameters());

    // The engine is given a marker behind the processor's back: a block that
    // hands settings over would overwrite it.
    auto marker = defaultSettings();
    marker.damping = 0.123f;
    engine.setParameters (marker);

    process (processor, buffer);
    EXPECT_EQ (engine.getParameters().damping, 0.123f) << "steady state must not call the engine";

    // Writing the value that is already applied changes nothing in the comparison, so the marker
    // damping of 0.123 must survive this block.
    processor.pendingParameters[Setting::roomSize] = 0.8f;  // the value already applied
    process (processor, buffer);
    EXPECT_EQ (engine.getParameters().damping, 0.123f) << "an unchanged value must not call the engine";

    // A NaN never compares equal, so it is handed over at every block.
    processor.pendingParameters[Setting::roomSize] = std::numeric_limits<float>::quiet_NaN();
    process (processor, buffer);
    // The marker is put back after the first NaN block. The next block still sees NaN != NaN as a
    // change, hands the settings over again and overwrites the marker, so roomSize reads NaN once
    // more.
    engine.setParameters (marker);
    process (processor, buffer);
    EXPECT_TRUE (std::isnan (engine.getParameters().roomSize));
}

TEST (FootSwitch, SwitchedOnTheReverbStartsEmptyAndOffTheInputPassesUntouched)
{
    // Loud audio with the reverb on, then the switch off for a while (over
    // silence or other audio), then on again over silence or new audio.
    // Odd block sizes, so that the fades cross blocks.
    constexpr double rate = 44100.0;
    // 20 ms at 44100 Hz is 0.02 × 44100 = 882 samples. The comparisons skip that many samples
    // after each switch.
    constexpr int fadeSamples = 882;    // 20 ms
    const struct { const char* name; int blockSize; bool noiseWhileOff, noiseAfterOn; } cases[] = {
        { "silence, then silence",  300, false, false },
        { "silence, then noise",    300, false, true },
        { "noise, then noise",      77,  true,  true },
        { "noise, then silence",    1024, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AurelleReverbAudioProcessor processor;
        processor.prepareToPlay (rate, c.blockSize);

        // Takes the audio by value and processes it in place in views of blockSize samples. The
        // last view is shorter when the length is not a multiple, for example 44100 = 146 × 300 +
        // 0 but 44100 = 572 × 77 + 56, so odd sizes end on a partial block.
        const auto run = [&] (juce::AudioBuffer<float> audio)
        {
            juce::MidiBuffer midi;

            for (int start = 0; start < audio.getNumSamples(); start += c.blockSize)
            {
                // This buffer constructor refers to the existing channel data without copying it,
                // so processBlock writes straight into audio, which is then returned.
                juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start,
                                                std::min (c.blockSize, audio.getNumSamples() - start));
                processor.processBlock (block, midi);
            }

            return audio;
        };
        // Noise is always generated and then cleared when silence is wanted, so both choices give
        // a buffer of the same shape.
        const auto silenceOrNoise = [] (bool noise, int numSamples, int seed)
        {
            auto audio = TestSignals::noise (2, numSamples, seed);
            if (! noise)
                audio.clear();
            return audio;
        };

        // One second of noise at four times the gain fills the reverb's loops before the switch
        // goes off.
        auto loud = TestSignals::noise (2, 44100, 1);
        loud.applyGain (4.0f);
        run (loud);

        processor.pendingParameters[Setting::reverbOn] = 0.0f;
        const auto whileOff = silenceOrNoise (c.noiseWhileOff, 44100, 2);
        const auto offOutput = run (whileOff);

        // Once the first 882 samples are past, the output while off must equal the input exactly,
        // even though the loud tail would still be ringing in a running engine.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = fadeSamples; i < offOutput.getNumSamples(); ++i)
                ASSERT_EQ (offOutput.getSample (ch, i), whileOff.getSample (ch, i)) << "off, channel " << ch << ", sample " << i;

        // Set between blocks, so the switch takes effect at the start of the next run's first
        // block.
        processor.pendingParameters[Setting::reverbOn] = 1.0f;
        const auto afterOn = silenceOrNoise (c.noiseAfterOn, 22050, 3);
        const auto onOutput = run (afterOn);

        // A freshly prepared engine on the audio from the moment of the switch.
        juce::Reverb fresh;
        fresh.setParameters (defaultSettings());
        fresh.setSampleRate (rate);
        auto expected = afterOn;
        fresh.processStereo (expected.getWritePointer (0), expected.getWritePointer (1), expected.getNumSamples());

        // With silence after the switch goes on, any nonzero sample would be the stored tail of
        // the loud audio. The engine must therefore have been cleared while it was off.
        if (! c.noiseAfterOn)
        {
            EXPECT_EQ (TestSignals::peak (onOutput), 0.0f) << "the reverb of the loud audio came back";
        }

        // Once the fade-in is past, the output must match the fresh engine sample for sample. The
        // processor's engine must therefore restart from an empty state at the moment of the
        // switch, not resume where it stopped.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = fadeSamples; i < onOutput.getNumSamples(); ++i)
                ASSERT_EQ (onOutput.getSample (ch, i), expected.getSample (ch, i)) << "on, channel " << ch << ", sample " << i;
    }
}

TEST (FootSwitch, CrossfadesWithoutAStep)
{
    // A sustained sine through switching off, on again in the middle of the
    // fade, off, and on: the output never steps further from one sample to the
    // next than the sine and the engine's own output do.
    constexpr double rate = 48000.0;
    // 600 blocks of 128 samples at 48 kHz is 76800 samples, or 1.6 s. The switch map is keyed by
    // block index. Blocks 150 and 152 are 256 samples apart, which puts the second switch inside
    // the first fade.
    constexpr int blockSize = 128, numBlocks = 600;
    const std::map<int, bool> switches { { 150, false }, { 152, true }, { 300, false }, { 450, true } };

    // A 110 Hz sine at amplitude 0.5 changes by at most about 0.5 × 2π × 110 / 48000 ≈ 0.0072 per
    // sample. This sets the scale of the steps the test allows.
    auto sine = juce::AudioBuffer<float> (2, blockSize * numBlocks);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < sine.getNumSamples(); ++i)
            sine.setSample (ch, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 110.0 * i / rate));

    // Finds the largest absolute difference between neighbouring samples on any channel. A click
    // from a hard switch shows up as one large step.
    const auto largestStep = [] (const juce::AudioBuffer<float>& audio)
    {
        float largest = 0.0f;
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            for (int i = 1; i < audio.getNumSamples(); ++i)
                largest = std::max (largest, std::abs (audio.getSample (ch, i) - audio.getSample (ch, i - 1)));
        return largest;
    };

    // With switching false, no switch is ever written and the processor stays on throughout. That
    // gives the engine's own step size as a baseline.
    const auto run = [&] (bool switching)
    {
        AurelleReverbAudioProcessor processor;
        processor.prepareToPlay (rate, blockSize);
        auto audio = sine;
        juce::MidiBuffer midi;

        for (int b = 0; b < numBlocks; ++b)
        {
            // The lookup runs on every block, but the switch is written only when switching is
            // true and this block has an entry.
            if (const auto s = switches.find (b); switching && s != switches.end())
                processor.pendingParameters[Setting::reverbOn] = s->second ? 1.0f : 0.0f;

            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, b * blockSize, blockSize);
            processor.processBlock (block, midi);
        }

        return audio;
    };

    // The baseline is the larger of the dry sine's steps and the always-on output's steps. The
    // switched run may exceed it by at most 25%, which a fade allows but an abrupt jump would not.
    const auto ownSteps = std::max (largestStep (sine), largestStep (run (false)));
    const auto switchedSteps = largestStep (run (true));
    EXPECT_LT (switchedSteps, ownSteps * 1.25f) << "own steps up to " << ownSteps;
}

TEST (Processor, PrepareAtANewRateClearsTheTail)
{
    AurelleReverbAudioProcessor processor;
    processor.prepareToPlay (44100.0, 512);

    // An impulse fills the engine's loops at 44100 Hz.
    auto block = TestSignals::impulse (2, 512);
    process (processor, block);

    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    // After re-preparing at 48000 Hz, a silent block must come out exactly zero, so no part of the
    // old impulse's tail survives the new rate.
    process (processor, silence);

    EXPECT_EQ (TestSignals::peak (silence), 0.0f);
}

TEST (Processor, PassesAudioThroughAtRatesTheEngineCannotServe)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<double>::infinity();
    // Served rates here run from 196 Hz to 1 MHz, both ends included. NaN, infinities, zero,
    // negative rates, anything below 196 and anything above 1e6 leave the processor passing audio
    // through unchanged.
    const struct { double rate; bool served; } cases[] = {
        { nan,     false }, { inf,   false }, { -inf,    false },
        { 0.0,     false }, { -48000.0, false }, { 8.0,  false },
        { 195.9,   false }, { 196.0, true },  { 22050.0, true },
        { 768000.0, true }, { 1.0e6, true },  { 1.0e6 + 1.0, false },
        { 3.0e9,   false }, { 1.0e300, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        AurelleReverbAudioProcessor processor;
        processor.prepareToPlay (c.rate, 512);
        // Set after prepare, so the handover in the next block is checked even at a rate the
        // engine cannot serve.
        processor.pendingParameters[Setting::wetLevel] = 0.8f;

        const auto input = TestSignals::noise (2, 512);
        auto buffer = input;
        process (processor, buffer);

        // At a served rate the wet level of 0.8 must alter the noise. Otherwise the output must be
        // bit-identical to the input.
        EXPECT_EQ (TestSignals::identical (buffer, input), ! c.served);
        EXPECT_TRUE (TestSignals::allFinite (buffer));
        EXPECT_EQ (ProcessorProbe::applied (processor).wetLevel, 0.8f) << "settings are handed over as usual";

        // The next prepare at a rate it can serve brings the reverb back.
        processor.prepareToPlay (48000.0, 512);
        buffer = input;
        process (processor, buffer);
        EXPECT_FALSE (TestSignals::identical (buffer, input));
    }
}

TEST (Processor, AcceptsOnlyMatchingMonoAndStereoLayouts)
{
    AurelleReverbAudioProcessor processor;

    // The same processor answers every case and its layout is never changed, so the answers depend
    // only on the layout asked about.
    for (const auto& c : TestSignals::layoutCases())
    {
        SCOPED_TRACE ((c.in.getDescription() + " -> " + c.out.getDescription()).toStdString());
        EXPECT_EQ (processor.isBusesLayoutSupported (layout (c.in, c.out)), c.accepted);
    }
}

TEST (Processor, MonoRunsTheEnginesMonoPathOnTheOnlyChannel)
{
    AurelleReverbAudioProcessor processor;
    // The layout change must succeed before prepareToPlay, so the processor is prepared for one
    // channel.
    ASSERT_TRUE (processor.setBusesLayout (layout (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));
    processor.prepareToPlay (44100.0, 256);

    juce::Reverb reference;
    reference.setParameters (defaultSettings());
    reference.setSampleRate (44100.0);

    auto buffer = TestSignals::noise (1, 256, 3);
    auto expected = buffer;
    // The reference uses the engine's mono path, not the stereo path on a duplicated channel.
    // Bit-identical output means the processor does the same.
    reference.processMono (expected.getWritePointer (0), 256);

    process (processor, buffer);
    EXPECT_TRUE (TestSignals::identical (buffer, expected));
}

TEST (Processor, PoisonedInputNeverLeavesAsNonFiniteAndTheReverbRecovers)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();
    // 16 blocks of 512 samples give 8192 samples. Sample 1800 falls in block 3, which spans
    // samples 1536 to 2047.
    constexpr int blockSize = 512, numBlocks = 16;
    constexpr double sampleRate = 48000.0;

    // The loudest settings, at which the loops overflow soonest: a run of
    // 1e38 takes five blocks.
    const auto loudest = TestSignals::loudest();

    // Samples [start, start + length) of one channel, or of both (channel -1), replaced by value.
    struct Poison { int channel, start, length; float value; };
    // The run of 1e38 starts at sample 1024, the start of block 2, and covers 4096 samples through
    // block 9. It is finite, so it stays in the cleaned input. Only that case is expected to
    // overflow the engine.
    const struct { const char* name; int numChannels; Poison poison; bool overflows; } cases[] = {
        { "NaN, left, first sample",      2, {  0,    0,   1,  nan },    false },
        { "+inf, right, middle block",    2, {  1, 1800,   1,  inf },    false },
        { "-inf, both, middle block",     2, { -1, 1800,   1, -inf },    false },
        { "NaN, both, first block",       2, { -1,  100,   1,  nan },    false },
        { "NaN, mono",                    1, {  0, 1800,   1,  nan },    false },
        { "a run of 1e38, both",          2, { -1, 1024, 4096, 1.0e38f }, true },
    };

    // Copies the audio and processes blocks from firstBlock to the end in place. Blocks before
    // firstBlock are returned as they came in.
    const auto runInBlocks = [] (auto&& processBlock, juce::AudioBuffer<float> audio, int firstBlock)
    {
        for (int block = firstBlock; block < numBlocks; ++block)
        {
            juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), audio.getNumChannels(), block * blockSize, blockSize);
            processBlock (view, block);
        }
        return audio;
    };

    // Sets the layout, then restores the loudest state, then prepares, so the processor starts at
    // those settings and that channel count from its first block.
    const auto freshProcessor = [&loudest] (int numChannels)
    {
        auto processor = std::make_unique<AurelleReverbAudioProcessor>();
        const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        processor->setBusesLayout (layout (set, set));
        const auto state = loudest.bytes();
        processor->setStateInformation (state.getData(), (int) state.getSize());
        processor->prepareToPlay (sampleRate, blockSize);
        return processor;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto input = TestSignals::noise (c.numChannels, blockSize * numBlocks);
        auto cleaned = input;

        // A channel of -1 matches every channel, so "both" cases poison the same samples on each
        // side.
        for (int ch = 0; ch < c.numChannels; ++ch)
        {
            if (c.poison.channel >= 0 && c.poison.channel != ch)
                continue;

            for (int i = c.poison.start; i < c.poison.start + c.poison.length; ++i)
            {
                input.setSample (ch, i, c.poison.value);
                // Non-finite poison becomes 0 in the cleaned copy, while finite poison such as
                // 1e38 is kept. The cleaned copy is therefore what the engine should see.
                cleaned.setSample (ch, i, std::isfinite (c.poison.value) ? c.poison.value : 0.0f);
            }
        }

        auto processor = freshProcessor (c.numChannels);
        auto output = runInBlocks ([&] (auto& block, int) { process (*processor, block); }, input, 0);
        EXPECT_TRUE (TestSignals::allFinite (output));

        // The oracle: the bare engine on the input with zeros in place of the
        // bad samples, up to the block in which its loops overflow.
        juce::Reverb engine;
        engine.setParameters (TestSignals::engineParameters (loudest));
        engine.setSampleRate (sampleRate);
        // Records the first block in which the bare engine's output holds any non-finite sample.
        // Later blocks are still processed but do not move this index.
        std::optional<int> overflowBlock;
        const auto expected = runInBlocks ([&] (auto& block, int index)
        {
            if (c.numChannels == 2)
                engine.processStereo (block.getWritePointer (0), block.getWritePointer (1), blockSize);
            else
                engine.processMono (block.getWritePointer (0), blockSize);

            if (! overflowBlock.has_value() && ! TestSignals::allFinite (block))
                overflowBlock = index;
        }, cleaned, 0);
        // Only the 1e38 case may overflow. If a NaN case overflowed, the oracle below would be
        // wrong.
        ASSERT_EQ (overflowBlock.has_value(), c.overflows);

        if (! c.overflows)
        {
            // Without overflow, the processor's output must equal the engine run on the cleaned
            // input bit for bit. The processor may only zero bad input samples and must change
            // nothing else.
            EXPECT_TRUE (TestSignals::identical (output, expected));
            continue;
        }

        // Up to the overflow the engine's audio; in that block its finite
        // samples and silence for the rest; after it, a fresh instance's audio.
        const auto overflowStart = *overflowBlock * blockSize;

        for (int ch = 0; ch < c.numChannels; ++ch)
        {
            // The check runs through the end of the overflow block. Before that block the samples
            // are the engine's own; within it, finite samples pass and non-finite ones become 0.
            for (int i = 0; i < overflowStart + blockSize; ++i)
            {
                const auto engineSample = expected.getSample (ch, i);
                ASSERT_EQ (output.getSample (ch, i), std::isfinite (engineSample) ? engineSample : 0.0f) << "sample " << i;
            }
        }

        auto fresh = freshProcessor (c.numChannels);
        // The fresh processor starts at the block after the overflow, with empty loops, on the
        // cleaned input. Matching it shows that the processor resets its engine after an overflow
        // instead of carrying the bad state on.
        auto afterwards = runInBlocks ([&] (auto& block, int) { process (*fresh, block); }, cleaned, *overflowBlock + 1);
        const auto restStart = overflowStart + blockSize;
        const auto restLength = numBlocks * blockSize - restStart;
        // At least one block must follow the overflow block, or the recovery check below would
        // compare nothing.
        ASSERT_GT (restLength, 0);
        // Both arguments are views into the existing buffers, so only the samples from restStart
        // to the end are compared.
        EXPECT_TRUE (TestSignals::identical (juce::AudioBuffer<float> (output.getArrayOfWritePointers(), c.numChannels, restStart, restLength),
                                             juce::AudioBuffer<float> (afterwards.getArrayOfWritePointers(), c.numChannels, restStart, restLength)));
    }
}

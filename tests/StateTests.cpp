// SPDX-License-Identifier: AGPL-3.0-or-later
#include "PluginProcessor.h"
#include "ProcessorProbe.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();

    using TestSignals::defaultStateBytes;

    /** Six little-endian floats in saved order: room size, width, damping, wet, dry, flag. */
    juce::MemoryBlock stateOf (std::vector<float> values)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream stream (block, false);
        for (auto v : values)
            stream.writeFloat (v);
        stream.flush();
        return block;
    }

    void restore (AurelleReverbAudioProcessor& processor, const juce::MemoryBlock& block, int numBytes)
    {
        processor.setStateInformation (block.getData(), numBytes);
    }

    struct Settings { float roomSize, width, damping, wetLevel, dryLevel; };

    Settings pendingOf (const AurelleReverbAudioProcessor& p)
    {
        const auto& s = p.pendingParameters;
        return { s.roomSize.load(), s.width.load(), s.damping.load(), s.wetLevel.load(), s.dryLevel.load() };
    }

    void expectSettings (const AurelleReverbAudioProcessor& p, Settings expected)
    {
        const auto actual = pendingOf (p);
        EXPECT_EQ (actual.roomSize, expected.roomSize);
        EXPECT_EQ (actual.width, expected.width);
        EXPECT_EQ (actual.damping, expected.damping);
        EXPECT_EQ (actual.wetLevel, expected.wetLevel);
        EXPECT_EQ (actual.dryLevel, expected.dryLevel);
    }

    void expectAppliedMatchesPending (AurelleReverbAudioProcessor& p)
    {
        const auto& applied = ProcessorProbe::applied (p);
        const auto& engine = ProcessorProbe::engine (p).getParameters();
        const auto pending = pendingOf (p);

        for (const auto* record : { &applied, &engine })
        {
            EXPECT_EQ (record->roomSize, pending.roomSize);
            EXPECT_EQ (record->width, pending.width);
            EXPECT_EQ (record->damping, pending.damping);
            EXPECT_EQ (record->wetLevel, pending.wetLevel);
            EXPECT_EQ (record->dryLevel, pending.dryLevel);
            EXPECT_EQ (record->freezeMode, 0.25f);
        }
    }
}

TEST (State, FreshProcessorSavesTheDefaultBytes)
{
    AurelleReverbAudioProcessor processor;
    juce::MemoryBlock block;
    processor.getStateInformation (block);

    ASSERT_EQ (block.getSize(), sizeof (defaultStateBytes));
    EXPECT_EQ (std::memcmp (block.getData(), defaultStateBytes, sizeof (defaultStateBytes)), 0);

    processor.reverbOn = false;
    block.reset();
    processor.getStateInformation (block);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 20), 0u);
}

TEST (State, SaveAppendsToWhatTheBlockHolds)
{
    AurelleReverbAudioProcessor processor;
    const char prefix[] = "0123456789";
    juce::MemoryBlock block (prefix, 10);

    processor.getStateInformation (block);

    ASSERT_EQ (block.getSize(), 34u);
    EXPECT_EQ (std::memcmp (block.getData(), prefix, 10), 0);
    EXPECT_EQ (std::memcmp (static_cast<const char*> (block.getData()) + 10, defaultStateBytes, 24), 0);
}

TEST (State, RoundTripBetweenTwoInstances)
{
    AurelleReverbAudioProcessor source;
    source.pendingParameters.roomSize = 0.91f;
    source.pendingParameters.width = 0.12f;
    source.pendingParameters.damping = 0.33f;
    source.pendingParameters.wetLevel = 0.27f;
    source.pendingParameters.dryLevel = 0.64f;
    source.reverbOn = false;

    juce::MemoryBlock saved;
    source.getStateInformation (saved);

    AurelleReverbAudioProcessor target;
    target.prepareToPlay (44100.0, 128);
    restore (target, saved, (int) saved.getSize());

    expectSettings (target, { 0.91f, 0.12f, 0.33f, 0.27f, 0.64f });
    EXPECT_FALSE (target.reverbOn.load());
    expectAppliedMatchesPending (target);

    // The restore already reached the engine: the next block hands nothing over.
    auto marker = ProcessorProbe::engine (target).getParameters();
    marker.damping = 0.777f;
    ProcessorProbe::engine (target).setParameters (marker);
    auto buffer = TestSignals::noise (2, 128);
    juce::MidiBuffer midi;
    target.processBlock (buffer, midi);
    EXPECT_EQ (ProcessorProbe::engine (target).getParameters().damping, 0.777f);

    juce::MemoryBlock resaved;
    target.getStateInformation (resaved);
    EXPECT_EQ (resaved, saved);
}

TEST (State, TruncatedBlocksRestoreMissingValuesAsZeroAndOff)
{
    const auto full = stateOf ({ 0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 1.0f });

    const struct { int numBytes; Settings expected; } cases[] = {
        { 0,  { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
        { 12, { 0.1f, 0.2f, 0.3f, 0.0f, 0.0f } },
        { 22, { 0.1f, 0.2f, 0.3f, 0.4f, 0.6f } },
        { 23, { 0.1f, 0.2f, 0.3f, 0.4f, 0.6f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.numBytes);
        AurelleReverbAudioProcessor processor;
        restore (processor, full, c.numBytes);

        expectSettings (processor, c.expected);
        EXPECT_FALSE (processor.reverbOn.load());
        expectAppliedMatchesPending (processor);
    }
}

TEST (State, AnyNonZeroFlagMeansOn)
{
    const struct { float flag; bool on; } cases[] = {
        { 1.0f, true }, { 0.5f, true }, { -2.0f, true }, { notANumber, true }, { infinity, true },
        { 0.0f, false }, { -0.0f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.flag);
        AurelleReverbAudioProcessor processor;
        processor.reverbOn = ! c.on;
        const auto block = stateOf ({ 0.5f, 0.5f, 0.5f, 0.5f, 0.75f, c.flag });
        restore (processor, block, 24);
        EXPECT_EQ (processor.reverbOn.load(), c.on);
    }
}

TEST (State, ExtraBytesAreIgnored)
{
    auto block = stateOf ({ 0.25f, 0.5f, 0.75f, 1.0f, 0.0f, 1.0f, 0.9f, 0.9f });
    AurelleReverbAudioProcessor processor;
    restore (processor, block, (int) block.getSize());

    expectSettings (processor, { 0.25f, 0.5f, 0.75f, 1.0f, 0.0f });
    EXPECT_TRUE (processor.reverbOn.load());
}

TEST (State, HostileValuesAreClampedAndNaNBecomesTheDefault)
{
    const struct { float stored, roomSize, width, damping, wetLevel, dryLevel; } cases[] = {
        { 1.5f,  1.0f, 1.0f, 1.0f, 1.0f, 1.0f },
        { -10.f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
        { notANumber,   0.5f, 0.5f, 0.5f, 0.5f, 0.75f },
        { infinity,   1.0f, 1.0f, 1.0f, 1.0f, 1.0f },
        { -infinity,  0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        AurelleReverbAudioProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        const auto block = stateOf ({ c.stored, c.stored, c.stored, c.stored, c.stored, 1.0f });
        restore (processor, block, 24);

        expectSettings (processor, { c.roomSize, c.width, c.damping, c.wetLevel, c.dryLevel });
        expectAppliedMatchesPending (processor);

        // Five seconds of full-scale noise: the engine stays stable.
        float loudest = 0.0f;
        for (int i = 0; i < 5 * 48000 / 512; ++i)
        {
            auto buffer = TestSignals::noise (2, 512, i);
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);
            ASSERT_TRUE (TestSignals::allFinite (buffer));
            loudest = std::max (loudest, TestSignals::peak (buffer));
        }
        EXPECT_LT (loudest, 20.0f);
    }
}

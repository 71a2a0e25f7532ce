// SPDX-License-Identifier: AGPL-3.0-or-later
#include "PluginProcessor.h"
#include "ProcessorProbe.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace
{
    // These are stored as raw values, to test both how the on flag is read and how knobs are
    // clamped.
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();

    using TestSignals::defaultStateBytes;

    /** Saved bytes with one setting's float replaced by any bits at all, as
        a damaged or hostile project may hold them.
    */
    juce::MemoryBlock withStoredValue (juce::MemoryBlock bytes, Setting setting, float value)
    {
        juce::MemoryBlock stored;
        // The temporary stream is destroyed at the end of this statement, so stored then holds
        // exactly the four bytes writeFloat wrote, little-endian as the saved state holds them.
        juce::MemoryOutputStream (stored, false).writeFloat (value);
        // Each setting owns four bytes at four times its enum value; a setting whose value is 2
        // lands at bytes 8 to 11. The block is taken by value, so chained calls each build on the
        // previous result.
        bytes.copyFrom (stored.getData(), (int) sizeof (float) * (int) setting, sizeof (float));
        return bytes;
    }

    void restore (AurelleReverbAudioProcessor& processor, const juce::MemoryBlock& block, int numBytes)
    {
        // numBytes may be smaller than the block; this is how the truncation tests restore only a
        // prefix.
        processor.setStateInformation (block.getData(), numBytes);
    }

    using TestSignals::Settings;

    /** The five knobs' settings as the processor holds them, and as expected. */
    void expectSettings (const AurelleReverbAudioProcessor& p, const Settings& expected)
    {
        // The on flag is left out and checked through isReverbOn. Equality is exact, so any
        // rounding between the stored float and pendingParameters fails.
        for (const auto& row : settingsTable)
            if (! row.isSwitch())
            {
                EXPECT_EQ (p.pendingParameters[row.setting].load(), expected[row.setting]) << row.name;
            }
    }

    void expectAppliedMatchesPending (AurelleReverbAudioProcessor& p)
    {
        // After a restore, the settings must already match pending in both the processor's applied
        // record and the engine's own parameters, so no hand-over is left for a later block.
        const auto& applied = ProcessorProbe::applied (p);
        const auto& engine = ProcessorProbe::engine (p).getParameters();

        for (const auto* record : { &applied, &engine })
        {
            for (const auto& row : settingsTable)
                if (! row.isSwitch())
                {
                    // engineField is a pointer to the Reverb::Parameters member each row feeds, so
                    // one table drives the comparison for both records.
                    EXPECT_EQ (record->*row.engineField, p.pendingParameters[row.setting].load()) << row.name;
                }

            // Freeze is not a saved setting; it stays at 0.25 whatever is restored.
            EXPECT_EQ (record->freezeMode, 0.25f);
        }
    }
}

TEST (State, FreshProcessorSavesTheDefaultBytes)
{
    AurelleReverbAudioProcessor processor;
    juce::MemoryBlock block;
    processor.getStateInformation (block);

    // The size is checked first, so memcmp never reads past a shorter block.
    ASSERT_EQ (block.getSize(), sizeof (defaultStateBytes));
    EXPECT_EQ (std::memcmp (block.getData(), defaultStateBytes, sizeof (defaultStateBytes)), 0);

    processor.pendingParameters[Setting::reverbOn] = 0.0f;
    block.reset();
    processor.getStateInformation (block);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    // Bytes 20 to 23 hold the sixth value, the on flag. Off is stored as 0.0f, whose bits are all
    // zero, so reading them as an int gives 0.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 20), 0u);
}

TEST (State, SaveAppendsToWhatTheBlockHolds)
{
    AurelleReverbAudioProcessor processor;
    const char prefix[] = "0123456789";
    juce::MemoryBlock block (prefix, 10);

    processor.getStateInformation (block);

    // Saving appends rather than overwrites: 10 prefix bytes plus 24 state bytes make 34.
    ASSERT_EQ (block.getSize(), 34u);
    EXPECT_EQ (std::memcmp (block.getData(), prefix, 10), 0);
    EXPECT_EQ (std::memcmp (static_cast<const char*> (block.getData()) + 10, defaultStateBytes, 24), 0);
}

TEST (State, RoundTripBetweenTwoInstances)
{
    AurelleReverbAudioProcessor source;
    source.pendingParameters[Setting::roomSize] = 0.91f;
    source.pendingParameters[Setting::width] = 0.12f;
    source.pendingParameters[Setting::damping] = 0.33f;
    source.pendingParameters[Setting::wetLevel] = 0.27f;
    source.pendingParameters[Setting::dryLevel] = 0.64f;
    source.pendingParameters[Setting::reverbOn] = 0.0f;

    juce::MemoryBlock saved;
    source.getStateInformation (saved);

    AurelleReverbAudioProcessor target;
    // Preparing first means the engine exists, so the restore has to reach it immediately.
    target.prepareToPlay (44100.0, 128);
    restore (target, saved, (int) saved.getSize());

    expectSettings (target, { { Setting::roomSize, 0.91f }, { Setting::width, 0.12f }, { Setting::damping, 0.33f },
                              { Setting::wetLevel, 0.27f }, { Setting::dryLevel, 0.64f } });
    EXPECT_FALSE (target.isReverbOn());
    expectAppliedMatchesPending (target);

    // The restore already reached the engine: the next block hands nothing over.
    auto marker = ProcessorProbe::engine (target).getParameters();
    // 0.777 is a marker no saved setting holds. If processBlock copied pending into the engine,
    // damping would go back to 0.33 and the check below would fail.
    marker.damping = 0.777f;
    ProcessorProbe::engine (target).setParameters (marker);
    auto buffer = TestSignals::noise (2, 128);
    juce::MidiBuffer midi;
    target.processBlock (buffer, midi);
    EXPECT_EQ (ProcessorProbe::engine (target).getParameters().damping, 0.777f);

    juce::MemoryBlock resaved;
    target.getStateInformation (resaved);
    // Saving the restored instance must give back exactly the bytes it was loaded from.
    EXPECT_EQ (resaved, saved);
}

TEST (State, TruncatedBlocksRestoreMissingValuesAsZeroAndOff)
{
    const Settings zeros { { Setting::roomSize, 0.0f }, { Setting::width, 0.0f }, { Setting::damping, 0.0f },
                           { Setting::wetLevel, 0.0f }, { Setting::dryLevel, 0.0f } };
    const Settings firstThree { { Setting::roomSize, 0.1f }, { Setting::width, 0.2f }, { Setting::damping, 0.3f },
                                { Setting::wetLevel, 0.0f }, { Setting::dryLevel, 0.0f } };
    const Settings allFive { { Setting::roomSize, 0.1f }, { Setting::width, 0.2f }, { Setting::damping, 0.3f },
                             { Setting::wetLevel, 0.4f }, { Setting::dryLevel, 0.6f } };

    const auto full = allFive.bytes();

    // With 12 bytes, the first three floats are complete and the rest read as zero. With 22 or 23
    // bytes, all five knobs are complete but the flag is cut short; it counts as missing, so the
    // reverb is off although full stores it on.
    const struct { int numBytes; Settings expected; } cases[] = {
        { 0,  zeros },
        { 12, firstThree },
        { 22, allFive },
        { 23, allFive },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.numBytes);
        // A fresh processor for each case, so one restore cannot carry over into the next.
        AurelleReverbAudioProcessor processor;
        restore (processor, full, c.numBytes);

        expectSettings (processor, c.expected);
        EXPECT_FALSE (processor.isReverbOn());
        expectAppliedMatchesPending (processor);
    }
}

TEST (State, AnyNonZeroFlagMeansOn)
{
    // The expected results follow a comparison with zero, not with the bits: -0.0f equals zero and
    // so is off, while NaN never equals zero and so is on.
    const struct { float flag; bool on; } cases[] = {
        { 1.0f, true }, { 0.5f, true }, { -2.0f, true }, { notANumber, true }, { infinity, true },
        { 0.0f, false }, { -0.0f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.flag);
        AurelleReverbAudioProcessor processor;
        // Pending starts opposite to the expected result, so a restore that ignored the flag would
        // fail.
        processor.pendingParameters[Setting::reverbOn] = c.on ? 0.0f : 1.0f;
        const auto block = withStoredValue (Settings {}.bytes(), Setting::reverbOn, c.flag);
        restore (processor, block, 24);
        EXPECT_EQ (processor.isReverbOn(), c.on);
    }
}

TEST (State, ExtraBytesAreIgnored)
{
    const Settings settings { { Setting::roomSize, 0.25f }, { Setting::width, 0.5f }, { Setting::damping, 0.75f },
                              { Setting::wetLevel, 1.0f }, { Setting::dryLevel, 0.0f } };
    auto block = settings.bytes();
    // Eight bytes after the 24 that the settings fill.
    block.append ("\x66\x66\x66\x3F\x66\x66\x66\x3F", 8);
    AurelleReverbAudioProcessor processor;
    // The full block is offered, so the restore itself must stop after 24 bytes.
    restore (processor, block, (int) block.getSize());

    expectSettings (processor, settings);
    EXPECT_TRUE (processor.isReverbOn());
}

TEST (State, HostileValuesAreClampedAndNaNBecomesTheDefault)
{
    // Every knob stored as the same value; nothing expected means each knob's default.
    const struct { float stored; std::optional<float> expected; } cases[] = {
        { 1.5f,       1.0f },
        { -10.f,      0.0f },
        { notANumber, std::nullopt },
        { infinity,   1.0f },
        { -infinity,  0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        AurelleReverbAudioProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        auto block = Settings {}.bytes();
        // Every knob gets the same hostile value, while the flag keeps its default.
        for (const auto& row : settingsTable)
            if (! row.isSwitch())
                block = withStoredValue (block, row.setting, c.stored);

        restore (processor, block, 24);

        for (const auto& row : settingsTable)
            if (! row.isSwitch())
            {
                // Values above 1, including +infinity, become 1. Values below 0, including
                // -infinity, become 0. NaN falls back to the row's default.
                EXPECT_EQ (processor.pendingParameters[row.setting].load(), c.expected.value_or (row.defaultValue)) << row.name;
            }

        expectAppliedMatchesPending (processor);

        // Five seconds of full-scale noise: the engine stays stable.
        float loudest = 0.0f;
        // 5 * 48000 / 512 rounds down to 468 blocks, just under five seconds at 48 kHz.
        for (int i = 0; i < 5 * 48000 / 512; ++i)
        {
            // The seed changes with i, so each block gets different noise.
            auto buffer = TestSignals::noise (2, 512, i);
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);
            // An ASSERT, so a case stops at its first block with a non-finite sample.
            ASSERT_TRUE (TestSignals::allFinite (buffer));
            loudest = std::max (loudest, TestSignals::peak (buffer));
        }
        // The input never exceeds 1 in magnitude, and the output peak across all blocks must stay
        // below 20.
        EXPECT_LT (loudest, 20.0f);
    }
}

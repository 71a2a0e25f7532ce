// SPDX-License-Identifier: AGPL-3.0-or-later
// How DAWs drive a VST3 effect, applied to the built bundle: the scan, the bus
// layouts, every sample rate and block size, repeated and reordered
// preparation, the host's bypass, the reported tail, and saved states from
// projects, other threads and garbage.

#include "HostChecks.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <optional>
#include <thread>
#include <tuple>

using namespace HostChecks;

namespace
{
    // Loads the plug-in through PluginHost::load at this rate and block size, then hands it the
    // settings' bytes as a saved state. The caller still has to call prepareToPlay before
    // processing. A failed load comes back as null, which each test checks with ASSERT_NE.
    std::unique_ptr<juce::AudioPluginInstance> loadWith (const Settings& settings, double sampleRate = 44100.0, int blockSize = 512)
    {
        auto plugin = PluginHost::load (sampleRate, blockSize);

        // The restore runs only when the load succeeded, so a failed load reaches the caller's
        // null check rather than being dereferenced here.
        if (plugin != nullptr)
            PluginState::restore (*plugin, settings.bytes());

        return plugin;
    }

    /** Runs the input through the plug-in in blocks of the given sizes, cycling through them. */
    juce::AudioBuffer<float> process (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input,
                                      const std::vector<int>& blockSizes)
    {
        // The output starts as a copy of the input and is processed in place, block by block.
        // Samples past the current block are still the input until their own block comes.
        auto output = input;
        juce::MidiBuffer midi;
        size_t next = 0;

        for (int start = 0; start < output.getNumSamples();)
        {
            // The sizes cycle by a running index, and the last block is cut to what remains. With
            // sizes {512} and 1200 samples, the blocks are 512, 512 and 176. A size of 0 gives an
            // empty block: start stays where it is and the next size is taken.
            const auto numSamples = std::min (blockSizes[next++ % blockSizes.size()], output.getNumSamples() - start);
            // This buffer refers to the output's own channels from start onwards, so the plug-in
            // writes straight into output and nothing is copied back.
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, numSamples);
            plugin.processBlock (block, midi);
            start += numSamples;
        }

        return output;
    }

    /** Noise for half the length, then silence while the reverb rings out. */
    juce::AudioBuffer<float> noiseThenSilence (int numChannels, int numSamples)
    {
        auto buffer = noise (numChannels, numSamples);
        // For 96000 samples, 0..47999 stay noise and 48000..95999 are cleared. With an odd length,
        // the extra sample goes to the silent half.
        buffer.clear (numSamples / 2, numSamples - numSamples / 2);
        return buffer;
    }
}

//==============================================================================
TEST (Scan, FindsOneReverbEffect)
{
    const auto description = PluginHost::describeBundle();

    // The scan's identity is checked field by field, so any change to the name, vendor, version,
    // format or category string fails here.
    EXPECT_EQ (description.name, "Aurelle Reverb");
    EXPECT_EQ (description.manufacturerName, "CorvaneAudio");
    EXPECT_EQ (description.version, "1.0.1");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_EQ (description.category, "Fx|Reverb");
    EXPECT_FALSE (description.isInstrument);
}

TEST (Scan, ShowsAStereoEffectWithAnEditorAndNoMidi)
{
    auto plugin = PluginHost::load();
    ASSERT_NE (plugin, nullptr);

    // A fresh instance starts with the host's bypass off, so its audio is processed from the first
    // block.
    EXPECT_EQ (plugin->getBypassParameter()->getValue(), 0.0f);
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_TRUE (plugin->hasEditor());
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 2);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
}

TEST (Buses, TheHostGetsStereoAndMonoOnly)
{
    // What the framework's VST3 wrapper negotiates with a host, on top of the
    // processor's own rule. Its hosting side answers for channel arrangements
    // alone: a VST3 host switches buses on and off apart from them, so the
    // layouts with a switched-off bus do not apply here.
    auto plugin = PluginHost::load();
    ASSERT_NE (plugin, nullptr);

    for (const auto& c : TestSignals::layoutCases())
    {
        if (c.in.isDisabled() || c.out.isDisabled())
            continue;

        // The trace names the layout pair, so a failing case shows which input and output sets it
        // was.
        SCOPED_TRACE ((c.in.getDescription() + " -> " + c.out.getDescription()).toStdString());
        EXPECT_EQ (plugin->checkBusesLayoutSupported (TestSignals::layout (c.in, c.out)), c.accepted);
    }
}

//==============================================================================
TEST (Processing, AudioMatchesTheEngineWithDefaultSettings)
{
    auto plugin = PluginHost::load (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);

    juce::Reverb reference;
    // The reference engine gets the default settings at the same rate. Any change the plug-in
    // makes beyond the engine's own processing fails the exact comparison below.
    reference.setParameters (TestSignals::defaultSettings());
    reference.setSampleRate (48000.0);

    for (int block = 0; block < 8; ++block)
    {
        auto buffer = noise (2, 512, 5);
        auto expected = buffer;
        // The reference processes its copy before the plug-in touches the buffer. Both keep their
        // ring from block to block, so each carries the same tail into the next block.
        reference.processStereo (expected.getWritePointer (0), expected.getWritePointer (1), 512);

        juce::MidiBuffer midi;
        plugin->processBlock (buffer, midi);
        // ASSERT stops at the first block that differs, so one fault does not produce eight
        // failures.
        ASSERT_TRUE (identical (buffer, expected)) << "block " << block;
    }

    plugin->releaseResources();
}

TEST (Processing, EveryRateAndBlockSizeGivesFiniteBoundedOutput)
{
    // Every pair of five rates and six block sizes gives 30 cases. Each case uses a fresh instance
    // at the loudest settings.
    for (const auto sampleRate : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        for (const auto blockSize : { 1, 17, 64, 512, 1024, 4096 })
        {
            SCOPED_TRACE (juce::String (sampleRate) + " Hz, blocks of " + juce::String (blockSize));

            auto plugin = loadWith (loudest(), sampleRate, blockSize);
            ASSERT_NE (plugin, nullptr);
            plugin->prepareToPlay (sampleRate, blockSize);

            OutputStats stats;
            // (int) sampleRate / 2 is half a second of audio: 22050 samples at 44.1 kHz, noise for
            // the first quarter second and ring-out after it.
            stats.add (process (*plugin, noiseThenSilence (2, (int) sampleRate / 2), { blockSize }));
            plugin->releaseResources();

            EXPECT_EQ (stats.nonFinite, 0);
            // The silent second half is where the tail decays, which is where subnormal output
            // would show up.
            EXPECT_EQ (stats.subnormal, 0);
            EXPECT_LE (stats.peak, outputBound);
            // The lower bound on the peak means silent output fails too.
            EXPECT_GT (stats.peak, 0.1f);
        }
    }
}

TEST (Processing, ABlockSizeThatChangesEveryCallGivesTheSameAudio)
{
    // A host may hand over any number of samples up to the prepared size.
    std::vector<int> sizes;
    // The fixed seed gives the same 64 sizes on every run, each from 1 to 4096, the prepared
    // maximum.
    juce::Random random (11);
    for (int i = 0; i < 64; ++i)
        sizes.push_back (1 + random.nextInt (4096));
    // The edge sizes go first: single samples, the full prepared size, and one sample short of it.
    sizes.insert (sizes.begin(), { 1, 4096, 17, 2, 4095 });

    const auto input = noiseThenSilence (2, 96000);

    auto varying = loadWith (loudest(), 48000.0, 4096);
    ASSERT_NE (varying, nullptr);
    varying->prepareToPlay (48000.0, 4096);
    const auto output = process (*varying, input, sizes);

    auto steady = loadWith (loudest(), 48000.0, 4096);
    ASSERT_NE (steady, nullptr);
    steady->prepareToPlay (48000.0, 4096);
    // The reference uses whole 4096-sample blocks, and its last block is cut to what remains:
    // 96000 = 23 × 4096 + 1792.
    const auto expected = process (*steady, input, { 4096 });

    OutputStats stats;
    stats.add (output);
    EXPECT_EQ (stats.nonFinite, 0);
    EXPECT_EQ (stats.subnormal, 0);
    EXPECT_LE (stats.peak, outputBound);

    // Exact equality per channel means that splitting the stream at other points must not change a
    // single sample.
    for (int c = 0; c < 2; ++c)
        EXPECT_TRUE (identicalChannel (output, expected, c)) << "channel " << c;
}

TEST (Processing, PreparingAgainStartsFromSilenceAtTheNewRate)
{
    // Hosts prepare twice in a row, or release and prepare again, at the same
    // or another rate (a changed project rate, an offline bounce): the reverb
    // must then start afresh, as the engine does at that rate, with no tail of
    // what came before. (The framework's hosting skips a second prepare with
    // the same rate and block size, so the block size changes here.)
    const struct { const char* name; bool releaseFirst; double secondRate; } cases[] = {
        { "prepared twice at the same rate",      false, 44100.0 },
        { "prepared twice at another rate",       false, 96000.0 },
        { "released, prepared at the same rate",  true,  44100.0 },
        { "released, prepared at another rate",   true,  96000.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        auto plugin = loadWith ({}, 44100.0, 512);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (44100.0, 512);
        // Half a second of noise at 44.1 kHz leaves a tail ringing in the reverb before the second
        // prepare.
        process (*plugin, noise (2, 22050), { 512 });

        if (c.releaseFirst)
            plugin->releaseResources();

        plugin->prepareToPlay (c.secondRate, 256);

        const auto input = noise (2, 8192, 7);
        const auto output = process (*plugin, input, { 256 });

        juce::Reverb reference;
        // A fresh engine at the second rate with default settings stands for what the plug-in must
        // do. Any leftover of the first noise would show up as a difference.
        reference.setParameters (TestSignals::engineParameters (Settings {}));
        reference.setSampleRate (c.secondRate);
        auto expected = input;
        reference.processStereo (expected.getWritePointer (0), expected.getWritePointer (1), expected.getNumSamples());

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_TRUE (identicalChannel (output, expected, ch)) << "channel " << ch;

        plugin->releaseResources();
    }
}

TEST (Processing, RatesTheEngineCannotServePassAudioThroughUntilTheNextPrepare)
{
    auto plugin = loadWith (loudest(), 44100.0, 512);
    ASSERT_NE (plugin, nullptr);
    const auto input = noise (2, 4096);

    // For each of these rates, the audio must come out exactly as it went in.
    for (const auto rate : { 100.0, 3.0e9 })
    {
        SCOPED_TRACE (rate);
        plugin->prepareToPlay (rate, 512);
        const auto output = process (*plugin, input, { 512 });

        for (int c = 0; c < 2; ++c)
            EXPECT_TRUE (identicalChannel (output, input, c)) << "channel " << c;

        plugin->releaseResources();
    }

    // A normal prepare afterwards must bring the reverb back, so the pass-through does not stay
    // on. Checking only channel 0 for a difference is enough to show this.
    plugin->prepareToPlay (48000.0, 512);
    const auto wet = process (*plugin, input, { 512 });
    EXPECT_FALSE (identicalChannel (wet, input, 0));
    plugin->releaseResources();
}

TEST (Processing, ANonFiniteSampleFromUpstreamGoesInAsSilence)
{
    // An upstream plug-in or a damaged file can hand over a NaN or an
    // infinity: the reverb must go on as if it had been a zero.
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();
    auto input = noise (2, 8192);
    auto zeroed = input;

    // Four samples are damaged: a NaN, +inf, and -inf at the same index on both channels. The
    // reference copy gets zeros at exactly those places.
    for (const auto& [channel, index, value] : { std::tuple { 0, 1000, nan }, { 1, 3000, inf }, { 0, 5000, -inf }, { 1, 5000, -inf } })
    {
        input.setSample (channel, index, value);
        zeroed.setSample (channel, index, 0.0f);
    }

    // Two instances are built from the same defaults and rate. One gets the damaged input and one
    // the zeroed copy, and their outputs must match sample for sample.
    auto plugin = loadWith ({}, 48000.0, 512);
    auto reference = loadWith ({}, 48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    ASSERT_NE (reference, nullptr);
    plugin->prepareToPlay (48000.0, 512);
    reference->prepareToPlay (48000.0, 512);

    const auto output = process (*plugin, input, { 512 });
    const auto expected = process (*reference, zeroed, { 512 });

    OutputStats stats;
    stats.add (output);
    EXPECT_EQ (stats.nonFinite, 0);
    // A peak above 0.1 shows the output was not simply silenced after the bad samples.
    EXPECT_GT (stats.peak, 0.1f);

    for (int c = 0; c < 2; ++c)
        EXPECT_TRUE (identicalChannel (output, expected, c)) << "channel " << c;
}

TEST (Processing, HostBypassPassesAudioThrough)
{
    auto plugin = loadWith (loudest(), 48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);
    process (*plugin, noise (2, 4096), { 512 }); // some reverb going on

    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    // Bypass is switched through the parameter, as a host does, while the earlier reverb is still
    // ringing. The bypassed output must be the input with none of that tail.
    bypass->setValueNotifyingHost (1.0f);

    const auto input = noise (2, 4096, 9);
    const auto output = process (*plugin, input, { 512 });

    for (int c = 0; c < 2; ++c)
        EXPECT_TRUE (identicalChannel (output, input, c)) << "channel " << c;

    // Bypass off again: the reverb is back.
    bypass->setValueNotifyingHost (0.0f);
    const auto wet = process (*plugin, input, { 512 });
    EXPECT_FALSE (identicalChannel (wet, input, 0));
    plugin->releaseResources();
}

TEST (Processing, AZeroSampleBlockChangesNothing)
{
    const auto input = noise (2, 2048);

    auto plugin = loadWith ({}, 44100.0, 512);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (44100.0, 512);

    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    // A zero-length buffer is passed directly first. Then the sizes {512, 0, 512, 0} split 2048
    // samples as 512, 0, 512, 0, 512, 0, 512. The result must equal plain 512-sample blocks, so
    // empty calls change no state.
    plugin->processBlock (empty, midi);
    const auto output = process (*plugin, input, { 512, 0, 512, 0 });

    auto reference = loadWith ({}, 44100.0, 512);
    ASSERT_NE (reference, nullptr);
    reference->prepareToPlay (44100.0, 512);
    const auto expected = process (*reference, input, { 512 });

    for (int c = 0; c < 2; ++c)
        EXPECT_TRUE (identicalChannel (output, expected, c)) << "channel " << c;
}

//==============================================================================
TEST (Tail, AnImpulseFallsBy60DecibelsWithinTheReportedTail)
{
    // Each case sets dry to 0 and wet to 1, so the measured decay is the reverb alone.
    const struct { const char* name; Settings settings; double sampleRate; } cases[] = {
        { "defaults, wet only",            { { Setting::wetLevel, 1.0f }, { Setting::dryLevel, 0.0f } }, 44100.0 },
        { "largest room, no damping",      { { Setting::roomSize, 1.0f }, { Setting::width, 1.0f }, { Setting::damping, 0.0f },
                                             { Setting::wetLevel, 1.0f }, { Setting::dryLevel, 0.0f } },      44100.0 },
        { "largest room, narrow, 96 kHz",  { { Setting::roomSize, 1.0f }, { Setting::width, 0.0f }, { Setting::damping, 0.0f },
                                             { Setting::wetLevel, 1.0f }, { Setting::dryLevel, 0.0f } },      96000.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        auto plugin = loadWith (c.settings, c.sampleRate, 4096);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (c.sampleRate, 4096);

        const auto tail = plugin->getTailLengthSeconds();
        // The reported tail must lie between 1 and 30 seconds.
        EXPECT_GT (tail, 1.0);
        EXPECT_LT (tail, 30.0);

        // The tail is rounded up to whole samples. For example, 2.5 s at 44100 Hz would give
        // 110250 samples.
        const auto tailSamples = (int) std::ceil (tail * c.sampleRate);
        juce::AudioBuffer<float> response (2, tailSamples);
        response.clear();
        // A unit impulse at sample 0 on both channels; the rest of the buffer is silent.
        response.setSample (0, 0, 1.0f);
        response.setSample (1, 0, 1.0f);
        response = process (*plugin, response, { 4096 });

        OutputStats stats;
        stats.add (response);
        EXPECT_EQ (stats.nonFinite, 0);
        EXPECT_EQ (stats.subnormal, 0);
        // This is an ASSERT because the decibel ratio below divides by the peak.
        ASSERT_GT (stats.peak, 0.0f);

        // The last 50 ms before the reported tail ends, per channel.
        const auto windowLength = (int) (c.sampleRate / 20.0);
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto end = response.getMagnitude (ch, tailSamples - windowLength, windowLength);
            // The largest sample in that window, relative to the overall peak, must be under -60
            // dB, that is, under a thousandth of the peak.
            EXPECT_LT (juce::Decibels::gainToDecibels (end / stats.peak), -60.0f) << "channel " << ch;
        }

        plugin->releaseResources();
    }
}

//==============================================================================
TEST (State, HostSavedStateSavesBackByteIdentical)
{
    // A fresh instance saves the defaults.
    auto fresh = PluginHost::load();
    ASSERT_NE (fresh, nullptr);
    // Only the first 24 bytes, the settings themselves, are compared with the stored default
    // bytes.
    EXPECT_EQ (hex (juce::MemoryBlock (savedComponentState (*fresh).getData(), 24)),
               hex (juce::MemoryBlock (TestSignals::defaultStateBytes, 24)));

    // The cases are the defaults, a switched-off set, each range's extremes, and six-decimal
    // values that must come back exactly as written.
    const Settings cases[] = {
        {},
        { { Setting::roomSize, 0.9f }, { Setting::width, 0.2f }, { Setting::damping, 0.1f },
          { Setting::wetLevel, 0.8f }, { Setting::dryLevel, 0.3f }, { Setting::reverbOn, 0.0f } },
        { { Setting::roomSize, 0.0f }, { Setting::width, 1.0f }, { Setting::damping, 1.0f },
          { Setting::wetLevel, 0.0f }, { Setting::dryLevel, 1.0f } },
        { { Setting::roomSize, 0.123456f }, { Setting::width, 0.654321f }, { Setting::damping, 0.999999f },
          { Setting::wetLevel, 0.000001f }, { Setting::dryLevel, 0.5f } },
    };

    for (const auto& settings : cases)
    {
        // The trace shows the 24 setting bytes in hex, so a failing case shows its settings.
        SCOPED_TRACE (juce::String::toHexString (settings.bytes().getData(), 24).toStdString());

        auto first = loadWith (settings);
        ASSERT_NE (first, nullptr);
        juce::MemoryBlock project;
        first->getStateInformation (project);

        // The component state keeps our 24 bytes and the framework's trailer.
        const auto component = PluginState::componentState (project);
        ASSERT_GT (component.getSize(), 24u);
        EXPECT_EQ (hex (juce::MemoryBlock (component.getData(), 24)), hex (settings.bytes()));
        const juce::String magic ("JUCEPrivateData");
        // The last magic.length() bytes of the component state must be that marker string.
        EXPECT_EQ (std::memcmp (static_cast<const char*> (component.getData()) + component.getSize() - (size_t) magic.length(),
                                magic.toRawUTF8(), (size_t) magic.length()), 0);

        auto second = PluginHost::load();
        ASSERT_NE (second, nullptr);
        // A second, fresh instance takes the whole project blob. Saving it again must give the
        // same bytes, so nothing is lost or reordered on the way.
        second->setStateInformation (project.getData(), (int) project.getSize());

        juce::MemoryBlock resaved;
        second->getStateInformation (resaved);
        EXPECT_EQ (hex (resaved), hex (project));

        // Switched off by the restore: audio passes through untouched.
        if (! settings.isOn())
        {
            // Only a switched-off case processes a block, and that block must come out identical
            // to the input.
            second->prepareToPlay (44100.0, 256);
            const auto input = noise (2, 256, 5);
            auto buffer = input;
            juce::MidiBuffer midi;
            second->processBlock (buffer, midi);
            EXPECT_TRUE (identical (buffer, input));
            second->releaseResources();
        }
    }
}

TEST (State, RandomBytesOfEveryLengthRestoreSafely)
{
    // Whatever the bytes, the plug-in then saves settings within 0..1, a flag
    // of 0 or 1 and the valid values it was given, its audio stays finite and
    // bounded, and its save restores to itself. An empty state is not passed
    // on by the framework: nothing changes.
    auto plugin = PluginHost::load (44100.0, 512);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (44100.0, 512);
    juce::Random random (23);

    // Reads up to six little-endian floats; slots past the end of the data stay empty. A 10-byte
    // block gives two values and four empty slots.
    const auto readFloats = [] (const juce::MemoryBlock& block)
    {
        juce::MemoryInputStream in (block, false);
        std::array<std::optional<float>, 6> values;
        for (auto& v : values)
            if (in.getNumBytesRemaining() >= 4)
                v = in.readFloat();
        return values;
    };

    // There are 65 lengths with four random fills each, 260 restores on one instance. Each restore
    // starts from whatever the one before it left.
    for (int length = 0; length <= 64; ++length)
    {
        for (int attempt = 0; attempt < 4; ++attempt)
        {
            SCOPED_TRACE ("length " + std::to_string (length) + ", attempt " + std::to_string (attempt));

            juce::MemoryBlock bytes ((size_t) length);
            random.fillBitsRandomly (bytes.getData(), bytes.getSize());
            // The state before the restore is kept so the empty-state case can show that nothing
            // changed.
            const auto before = savedComponentState (*plugin);
            ASSERT_TRUE (PluginState::restore (*plugin, bytes));

            const auto saved = savedComponentState (*plugin);
            // The save holds at least 24 bytes, so all six of kept's slots have a value.
            ASSERT_GE (saved.getSize(), 24u);
            const auto given = readFloats (bytes);
            const auto kept = readFloats (saved);

            for (size_t i = 0; i < 5; ++i)
            {
                EXPECT_TRUE (*kept[i] >= 0.0f && *kept[i] <= 1.0f) << "setting " << i << " saved as " << *kept[i];
                // Only given values inside 0..1 must come back exactly. A NaN fails both
                // comparisons, so NaNs fall among those that only have to be in range.
                if (given[i].has_value() && *given[i] >= 0.0f && *given[i] <= 1.0f)
                {
                    EXPECT_EQ (*kept[i], *given[i]) << "setting " << i;
                }
            }

            // The sixth float is the on/off flag. It must be saved as exactly 0 or 1, whatever
            // bytes were given.
            EXPECT_TRUE (juce::exactlyEqual (*kept[5], 0.0f) || juce::exactlyEqual (*kept[5], 1.0f)) << "flag saved as " << *kept[5];

            if (length == 0)
            {
                EXPECT_EQ (hex (saved), hex (before));
            }

            // Restoring the save must give the same save back, so values brought into range stay
            // where they are.
            ASSERT_TRUE (PluginState::restore (*plugin, saved));
            EXPECT_EQ (hex (savedComponentState (*plugin)), hex (saved)) << "the save does not restore to itself";

            OutputStats stats;
            stats.add (process (*plugin, noise (2, 512, length), { 512 }));
            EXPECT_EQ (stats.nonFinite, 0);
            EXPECT_LE (stats.peak, outputBound);
        }
    }

    plugin->releaseResources();
}

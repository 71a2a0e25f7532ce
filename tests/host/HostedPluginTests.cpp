/*
 * Loads the built VST3 through PluginHost and checks what a host sees of it: the scanned
 * description, a single bypass parameter, no MIDI, which bus layouts it accepts, audio that
 * matches juce::Reverb at default settings, and a saved state that restores into a new instance.
 * Each test loads its own instance. Tests that play audio call prepareToPlay before processBlock
 * and releaseResources afterwards. Outputs are compared sample for sample with identical, never
 * within a tolerance.
 */
#include "PluginHost.h"
#include "PluginState.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

namespace
{
    using TestSignals::defaultSettings;
    using TestSignals::identical;

    // Every test in this file uses the same third argument, 5, for its noise.
    juce::AudioBuffer<float> noise (int numChannels, int numSamples)
    {
        return TestSignals::noise (numChannels, numSamples, 5);
    }

    using TestSignals::layout;
}

TEST (HostedPlugin, ScanFindsOneReverbEffect)
{
    const auto description = PluginHost::describeBundle();

    EXPECT_EQ (description.name, "Aurelle Reverb");
    EXPECT_EQ (description.manufacturerName, "CorvaneAudio");
    EXPECT_EQ (description.version, "1.0.1");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_EQ (description.category, "Fx|Reverb");
    EXPECT_FALSE (description.isInstrument);
}

TEST (HostedPlugin, ShowsOnlyTheBypassParameterAndNoMidi)
{
    auto plugin = PluginHost::load();
    ASSERT_NE (plugin, nullptr);

    const auto& parameters = plugin->getParameters();
    // Asserted, not just expected, so the parameters[0] lookups below never index an empty list.
    ASSERT_EQ (parameters.size(), 1);
    EXPECT_EQ (parameters[0]->getName (100), "Bypass");
    // A pointer comparison: the host's bypass parameter must be this same object, not an equal
    // copy.
    EXPECT_EQ (plugin->getBypassParameter(), parameters[0]);
    // A normalised value of 0 means bypass is off in a freshly loaded instance.
    EXPECT_EQ (parameters[0]->getValue(), 0.0f);

    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_TRUE (plugin->hasEditor());
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 2);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
}

TEST (HostedPlugin, AcceptsStereoAndMonoOnly)
{
    auto plugin = PluginHost::load();
    ASSERT_NE (plugin, nullptr);

    using Set = juce::AudioChannelSet;
    // Matching mono or stereo on both sides is accepted; any layout that changes the channel count
    // between input and output is rejected.
    const struct { Set in, out; bool accepted; } cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(),   Set::mono(),   true },
        { Set::mono(),   Set::stereo(), false },
        { Set::stereo(), Set::mono(),   false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.in.getDescription() + " -> " + c.out.getDescription()).toStdString());
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout (c.in, c.out)), c.accepted);
    }
}

TEST (HostedPlugin, AudioMatchesTheEngineWithDefaultSettings)
{
    auto plugin = PluginHost::load (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    // prepareToPlay uses the same rate and block size as the load, so the plug-in and the
    // reference run under the same conditions.
    plugin->prepareToPlay (48000.0, 512);

    // The reference keeps its own tail from block to block, as the plug-in does, so the eight
    // blocks also check the reverb state carried across block boundaries.
    juce::Reverb reference;
    reference.setParameters (defaultSettings());
    reference.setSampleRate (48000.0);

    for (int block = 0; block < 8; ++block)
    {
        auto buffer = noise (2, 512);
        auto expected = buffer;
        reference.processStereo (expected.getWritePointer (0), expected.getWritePointer (1), 512);

        juce::MidiBuffer midi;
        plugin->processBlock (buffer, midi);
        // ASSERT stops at the first differing block, because every later block would differ too
        // once the tails diverge.
        ASSERT_TRUE (identical (buffer, expected)) << "block " << block;
    }

    plugin->releaseResources();
}

TEST (HostedPlugin, HostSavedStateRestoresIntoAFreshInstance)
{
    auto first = PluginHost::load();
    ASSERT_NE (first, nullptr);

    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    const auto component = PluginState::componentState (saved);

    // Our 24 bytes come first, then the framework's trailer.
    ASSERT_GT (component.getSize(), 24u);
    // The test compares the last magic.length() bytes of the component state with this marker,
    // which shows the trailer ends the block.
    const juce::String magic ("JUCEPrivateData");
    EXPECT_EQ (std::memcmp (static_cast<const char*> (component.getData()) + component.getSize() - (size_t) magic.length(),
                            magic.toRawUTF8(), (size_t) magic.length()), 0);
    // The expected first 24 bytes of a fresh instance's component state.
    const unsigned char defaults[] = { 0, 0, 0, 0x3F,  0, 0, 0, 0x3F,  0, 0, 0, 0x3F,
                                       0, 0, 0, 0x3F,  0, 0, 0x40, 0x3F,  0, 0, 0x80, 0x3F };
    EXPECT_EQ (std::memcmp (component.getData(), defaults, 24), 0);

    // A project in which the reverb was switched off, with other settings.
    juce::MemoryOutputStream settings;
    // Six floats make the 24 bytes that replace the defaults. The last one, 0.0, is what the
    // pass-through check below depends on.
    for (auto v : { 0.9f, 0.2f, 0.1f, 0.8f, 0.3f, 0.0f })
        settings.writeFloat (v);
    // Copying the whole component keeps the trailer. copyFrom at offset 0 then overwrites only the
    // leading 24 bytes.
    juce::MemoryBlock edited (component);
    edited.copyFrom (settings.getData(), 0, settings.getDataSize());
    const auto project = PluginState::withComponentState (saved, edited);

    auto second = PluginHost::load();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (project.getData(), (int) project.getSize());

    juce::MemoryBlock resaved;
    second->getStateInformation (resaved);
    // The restored instance must save the edited bytes back unchanged, trailer included.
    EXPECT_EQ (PluginState::componentState (resaved), edited);

    // Switched off by the restore: audio passes through untouched.
    second->prepareToPlay (44100.0, 256);
    const auto input = noise (2, 256);
    auto buffer = input;
    juce::MidiBuffer midi;
    second->processBlock (buffer, midi);
    EXPECT_TRUE (identical (buffer, input));
    second->releaseResources();
}

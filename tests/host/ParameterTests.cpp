// SPDX-License-Identifier: AGPL-3.0-or-later
// The settings as a DAW's parameters, through the built bundle: automation
// sounds as the same settings restored, a restore reaches the parameters the
// host reads, projects saved before the parameters existed restore the same,
// and the foot switch, automated, fades and starts the reverb empty.

#include "HostChecks.h"

#include <gtest/gtest.h>

using namespace HostChecks;

namespace
{
    /** The host's parameter for a setting: the plug-in lists them in the settings table's order. */
    juce::AudioProcessorParameter& parameterOf (juce::AudioPluginInstance& plugin, Setting setting)
    {
        return *plugin.getParameters()[(int) setting];
    }

    juce::AudioBuffer<float> processInBlocks (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float> audio, int blockSize)
    {
        juce::MidiBuffer midi;

        for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        {
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start,
                                            std::min (blockSize, audio.getNumSamples() - start));
            plugin.processBlock (block, midi);
        }

        return audio;
    }

    /** What each setting's host parameter holds now. */
    Settings parameterValues (juce::AudioPluginInstance& plugin)
    {
        Settings values;

        for (const auto& row : settingsTable)
            values[row.setting] = parameterOf (plugin, row.setting).getValue();

        return values;
    }
}

//==============================================================================
TEST (Parameters, ListEverySettingBesideTheHostsBypass)
{
    auto plugin = PluginHost::load();
    ASSERT_NE (plugin, nullptr);

    const auto& parameters = plugin->getParameters();
    ASSERT_EQ (parameters.size(), numSettings + 1);

    for (const auto& row : settingsTable)
    {
        SCOPED_TRACE (row.name);
        auto& parameter = parameterOf (*plugin, row.setting);
        EXPECT_EQ (parameter.getName (100), row.name);
        EXPECT_EQ (parameter.getDefaultValue(), row.defaultValue);
        EXPECT_EQ (parameter.getValue(), row.defaultValue);
        EXPECT_TRUE (parameter.isAutomatable());
    }

    EXPECT_EQ (parameters.getLast()->getName (100), "Bypass");
    EXPECT_EQ (plugin->getBypassParameter(), parameters.getLast());
}

TEST (Parameters, AutomationSoundsAsTheSameSettingsRestored)
{
    const struct { Setting setting; float value; } changes[] = {
        { Setting::roomSize, 0.9f }, { Setting::width, 0.1f }, { Setting::damping, 0.2f },
        { Setting::wetLevel, 0.8f }, { Setting::dryLevel, 0.3f }, { Setting::reverbOn, 0.0f },
    };

    for (const auto& c : changes)
    {
        SCOPED_TRACE (describe (c.setting).name);
        auto automated = PluginHost::load (48000.0, 256);
        auto restored = PluginHost::load (48000.0, 256);
        ASSERT_NE (automated, nullptr);
        ASSERT_NE (restored, nullptr);
        automated->prepareToPlay (48000.0, 256);
        restored->prepareToPlay (48000.0, 256);

        parameterOf (*automated, c.setting).setValueNotifyingHost (c.value);
        ASSERT_TRUE (PluginState::restore (*restored, Settings { { c.setting, c.value } }.bytes()));

        const auto input = noise (2, 48000, 9);
        EXPECT_TRUE (identical (processInBlocks (*automated, input, 256), processInBlocks (*restored, input, 256)));
        EXPECT_EQ (parameterOf (*automated, c.setting).getValue(), c.value);
        EXPECT_EQ (parameterOf (*restored, c.setting).getValue(), c.value);
    }
}

TEST (Parameters, ARestoreReachesTheParametersTheHostReads)
{
    // Saved states as projects hold them, from before the settings were host
    // parameters too: they restore the same settings, now shown as parameters.
    const Settings cases[] = {
        {},
        { { Setting::roomSize, 0.9f }, { Setting::width, 0.2f }, { Setting::damping, 0.1f },
          { Setting::wetLevel, 0.8f }, { Setting::dryLevel, 0.3f }, { Setting::reverbOn, 0.0f } },
        { { Setting::roomSize, 0.123456f }, { Setting::wetLevel, 0.000001f }, { Setting::dryLevel, 1.0f } },
    };

    auto plugin = PluginHost::load();
    ASSERT_NE (plugin, nullptr);

    for (const auto& settings : cases)
    {
        const auto bytes = settings.bytes();
        SCOPED_TRACE (hex (bytes));
        ASSERT_TRUE (PluginState::restore (*plugin, bytes));

        EXPECT_EQ (hex (parameterValues (*plugin).bytes()), hex (bytes));
        EXPECT_EQ (hex (juce::MemoryBlock (savedComponentState (*plugin).getData(), 24)), hex (bytes));
    }

    // The bytes a fresh instance of every release so far has saved.
    ASSERT_TRUE (PluginState::restore (*plugin, juce::MemoryBlock (TestSignals::defaultStateBytes, 24)));
    EXPECT_EQ (hex (parameterValues (*plugin).bytes()), hex (Settings {}.bytes()));
}

TEST (Parameters, TheAutomatedFootSwitchFadesAndStartsTheReverbEmpty)
{
    // Loud audio with the reverb on, the switch off over silence, then on
    // again over silence: nothing of the loud audio comes back. Switched off,
    // the input passes bit for bit once the 20 ms fade is over.
    constexpr double rate = 48000.0;
    constexpr int blockSize = 480, fadeSamples = 960;
    auto plugin = PluginHost::load (rate, blockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (rate, blockSize);
    auto& onOff = parameterOf (*plugin, Setting::reverbOn);

    auto loud = noise (2, 48000, 3);
    loud.applyGain (4.0f);
    processInBlocks (*plugin, loud, blockSize);

    onOff.setValueNotifyingHost (0.0f);
    const auto whileOff = noise (2, 24000, 4);
    const auto offOutput = processInBlocks (*plugin, whileOff, blockSize);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = fadeSamples; i < whileOff.getNumSamples(); ++i)
            ASSERT_EQ (offOutput.getSample (ch, i), whileOff.getSample (ch, i)) << "channel " << ch << ", sample " << i;

    juce::AudioBuffer<float> silence (2, 24000);
    silence.clear();
    processInBlocks (*plugin, silence, blockSize);

    onOff.setValueNotifyingHost (1.0f);
    EXPECT_EQ (TestSignals::peak (processInBlocks (*plugin, silence, blockSize)), 0.0f);

    plugin->releaseResources();
}

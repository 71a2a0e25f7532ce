// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Loads the built bundle through the framework's VST3 hosting, as a DAW does. */
namespace PluginHost
{
    /** The built bundle, or the one AURELLE_TEST_BUNDLE names, such as an installed one. */
    inline juce::String bundlePath()
    {
        return juce::SystemStats::getEnvironmentVariable ("AURELLE_TEST_BUNDLE", AURELLE_BUNDLE);
    }

    inline juce::PluginDescription describeBundle()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundlePath());
        return found.isEmpty() ? juce::PluginDescription() : *found.getFirst();
    }

    inline std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate = 44100.0, int blockSize = 512)
    {
        juce::VST3PluginFormat format;
        juce::String error;
        auto instance = format.createInstanceFromDescription (describeBundle(), sampleRate, blockSize, error);
        jassert (instance != nullptr || error.isNotEmpty());
        return instance;
    }
}

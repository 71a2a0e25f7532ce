// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in's own bytes inside the state that JUCE's VST3 hosting saves:
    an XML document whose IComponent element holds the component state in base64.
*/
namespace PluginState
{
    inline juce::MemoryBlock componentState (const juce::MemoryBlock& hostState)
    {
        juce::MemoryBlock result;

        if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
            if (auto* component = xml->getChildByName ("IComponent"))
                result.fromBase64Encoding (component->getAllSubText());

        return result;
    }

    /** The plug-in's own bytes in what a hosted instance saves now. */
    inline juce::MemoryBlock savedComponentState (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock saved;
        plugin.getStateInformation (saved);
        return componentState (saved);
    }

    /** The host state with its component state replaced; empty if the host state has none. */
    inline juce::MemoryBlock withComponentState (const juce::MemoryBlock& hostState, const juce::MemoryBlock& component)
    {
        juce::MemoryBlock result;
        auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

        if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
            return result;

        auto* element = xml->getChildByName ("IComponent");
        element->deleteAllTextElements();
        element->addTextElement (component.toBase64Encoding());
        juce::AudioProcessor::copyXmlToBinary (*xml, result);
        return result;
    }

    /** Restores the plug-in's own bytes into a hosted instance, as a host loading a project does. */
    inline bool restore (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& component)
    {
        juce::MemoryBlock saved;
        plugin.getStateInformation (saved);
        const auto project = withComponentState (saved, component);

        if (project.isEmpty())
            return false;

        plugin.setStateInformation (project.getData(), (int) project.getSize());
        return true;
    }
}

// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

//==============================================================================
/** Where the renderer finds the plug-in: the bundle --plugin names, else the
    first of the places a release puts it, relative to the renderer's own
    folder first, so that an archive unpacked anywhere and an installation
    under any prefix use their own bundle. No path of the machine that built
    the renderer is involved.
*/
struct PluginBundle
{
    /** The bundle's folder name, "Aurelle Reverb.vst3". */
    static juce::String fileName();

    /** The places looked in without --plugin, in order: beside the renderer's
        folder when that folder is the archive's ("Aurelle Reverb", beside the
        bundle), ../lib/vst3 from it when it is a bin folder (an installation
        under any prefix, or the build tree), then the standard Linux VST3
        folders. Each place is named once, and only where its layout applies.
    */
    static juce::Array<juce::File> searchPath();

    /** The bundle to load: the one given, which may also be the module inside a
        bundle, or else the first in searchPath() that exists.
    */
    static juce::Result find (const std::optional<juce::File>& given, juce::File& bundle);

    /** Reads what the bundle says of itself, as a host scanning it does. */
    static juce::Result describe (const juce::File& bundle, juce::PluginDescription& description);
};

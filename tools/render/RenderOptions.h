// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "Settings.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

//==============================================================================
/** What the command line asks for: files, bundle and the plug-in's settings. */
struct RenderOptions
{
    juce::File input, output;

    /** The bundle (or the module inside one) that --plugin names, if any. */
    std::optional<juce::File> plugin;

    /** The settings given, by the settings table's rows (the switch as 0.0
        when --off is); the others keep the plug-in's own.
    */
    std::array<std::optional<float>, numSettings> settings;

    bool reverbOff() const;

    /** Render a mono input through the stereo path, into a two-channel file. */
    bool stereo = false;

    /** Write 32-bit floating-point samples (WAV only) instead of the input's format. */
    bool floatOutput = false;

    /** Replace an output file that the user may not write. */
    bool force = false;

    /** --help, acted on as soon as it is read; --version, once the whole command
        line is, so that --plugin anywhere counts.
    */
    bool showHelp = false, showVersion = false;

    /** A saved state of the plug-in (SavedState's layout) with the settings
        given put in their places; a fresh instance's state carries its defaults.
    */
    juce::MemoryBlock componentState (const juce::MemoryBlock& savedState) const;

    /** Reads the command line the GNU way: options before, between and after
        the files, --name=value or --name value, and -- before files whose
        names start with a dash. On a bad command line, returns nothing and
        says why in errorMessage, or leaves it empty when getopt has said so.
    */
    static std::optional<RenderOptions> parse (int argc, char* const* argv, juce::String& errorMessage);

    static juce::String usage();
};

#pragma once

#include <juce_core/juce_core.h>

#include <optional>

//==============================================================================
/** What the command line asks for: files, bundle and the plug-in's settings. */
struct RenderOptions
{
    juce::File input, output, bundle;

    // The settings given; the others keep the plug-in's own defaults.
    std::optional<float> roomSize, width, damping, wetLevel, dryLevel;
    bool reverbOff = false;

    /** Write 32-bit floating-point samples (WAV only) instead of the input's format. */
    bool floatOutput = false;

    /** A saved state of the plug-in with the settings given put in their places.
        The plug-in saves six little-endian floats, in the order room size,
        width, damping, wet, dry, on flag (1.0 or 0.0); a fresh instance's
        state carries its defaults.
    */
    juce::MemoryBlock componentState (const juce::MemoryBlock& savedState) const;

    /** Reads the arguments after the program name. On a bad command line, returns
        nothing and says why in errorMessage.
    */
    static std::optional<RenderOptions> parse (const juce::StringArray& args, juce::String& errorMessage);

    /** The bundle used without --plugin: the installed one if there is one, else the built one. */
    static juce::File defaultBundle();

    static juce::String usage();
};

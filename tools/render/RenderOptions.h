#pragma once

#include <juce_core/juce_core.h>

#include <optional>

//==============================================================================
/** What the command line asks for: files, bundle and the plug-in's settings. */
struct RenderOptions
{
    juce::File input, output, bundle;

    // The plug-in's own defaults.
    float roomSize = 0.5f;
    float damping  = 0.5f;
    float wetLevel = 0.5f;
    float dryLevel = 0.75f;
    float width    = 0.5f;
    bool reverbOn  = true;

    /** Write 32-bit floating-point samples (WAV only) instead of the input's format. */
    bool floatOutput = false;

    /** The settings as the plug-in saves them: six little-endian floats, in the
        order room size, width, damping, wet, dry, on flag (1.0 or 0.0).
    */
    juce::MemoryBlock componentState() const;

    /** Reads the arguments after the program name. On a bad command line, returns
        nothing and says why in errorMessage.
    */
    static std::optional<RenderOptions> parse (const juce::StringArray& args, juce::String& errorMessage);

    /** The bundle used without --plugin: the installed one if there is one, else the built one. */
    static juce::File defaultBundle();

    static juce::String usage();
};

// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

//==============================================================================
/** The plug-in's six settings: the five knobs and the foot switch, in the
    order of the saved state (which is also the pedal's reading order: the
    left column, the middle, the right column, then the switch).
*/
enum class Setting
{
    roomSize, width, damping, wetLevel, dryLevel, reverbOn
};

/** Everything the plug-in says about one setting, in one row. Every setting
    runs from 0 to 1: a knob continuously, the foot switch as 0 (off) or 1 (on).
*/
struct SettingDescription
{
    Setting setting;

    /** The host parameter's ID: hosts keep automation and controller mappings
        under it, so it never changes once released.
    */
    const char* parameterId;

    /** The word printed on the pedal, which hosts show as the parameter's name. */
    const char* name;

    float defaultValue;

    /** The engine's field the setting feeds; none for the foot switch. */
    float juce::Reverb::Parameters::* engineField;

    /** The renderer's option: --NAME=X for a knob; for the switch, a plain
        --NAME that turns it off. Then what the renderer's help says of it.
    */
    const char* renderOption;
    const char* renderHelp;

    constexpr bool isSwitch() const  { return engineField == nullptr; }
};

//==============================================================================
/** The one table of the settings. A row's place is the position of its value
    among the saved state's floats, so rows are only ever added at the end.
*/
inline constexpr std::array<SettingDescription, 6> settingsTable { {
    //  setting             ID          name       default  engine field                            renderer
    { Setting::roomSize, "roomSize", "Size",    0.5f,  &juce::Reverb::Parameters::roomSize, "room-size", "size of the room" },
    { Setting::width,    "width",    "Width",   0.5f,  &juce::Reverb::Parameters::width,    "width",     "stereo width of the reverb; in a mono output, the\nreverb's level: half at 0, full at 1" },
    { Setting::damping,  "damping",  "Damping", 0.5f,  &juce::Reverb::Parameters::damping,  "damping",   "damping of the high frequencies" },
    { Setting::wetLevel, "wetLevel", "Wet",     0.5f,  &juce::Reverb::Parameters::wetLevel, "wet",       "level of the reverb" },
    { Setting::dryLevel, "dryLevel", "Dry",     0.75f, &juce::Reverb::Parameters::dryLevel, "dry",       "level of the input, 0.5 being unity gain" },
    { Setting::reverbOn, "reverbOn", "On/Off",  1.0f,  nullptr,                             "off",       "foot switch off: the input passes through unchanged,\nand the output has exactly the input's length" },
} };

inline constexpr int numSettings = (int) settingsTable.size();

/** The knobs are the settings that feed the engine: all but the switch. */
inline constexpr int numKnobs = numSettings - 1;

constexpr const SettingDescription& describe (Setting setting)
{
    return settingsTable[(size_t) setting];
}

constexpr bool tableFollowsTheEnum()
{
    for (size_t i = 0; i < settingsTable.size(); ++i)
        if (settingsTable[i].setting != (Setting) i || settingsTable[i].isSwitch() != (settingsTable[i].setting == Setting::reverbOn))
            return false;

    return true;
}

static_assert (tableFollowsTheEnum(), "each row stands at its setting's place, and only the last is the switch");

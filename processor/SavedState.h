// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "Settings.h"

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <utility>

//==============================================================================
/** The plug-in's settings as a host keeps them in its project: 24 bytes, one
    little-endian 32-bit float per setting in the settings table's order, with
    no header, magic number or version, so that every project saved so far
    reads back the same:

        offset  0   room size
                4   width
                8   damping
               12   wet level
               16   dry level
               20   on/off: 1.0 on, 0.0 off

    Width comes before damping, unlike juce::Reverb::Parameters. A fresh
    SavedState holds the plug-in's defaults, what a fresh instance saves. The
    processor, the command-line renderer and the tests all read and write the
    state through this one type.
*/
class SavedState
{
public:
    static constexpr int size = numSettings * (int) sizeof (float);

    /** The defaults, with the given settings changed. */
    SavedState (std::initializer_list<std::pair<Setting, float>> changes = {})
    {
        for (const auto& row : settingsTable)
            values[(size_t) row.setting] = row.defaultValue;

        for (const auto& [setting, value] : changes)
            (*this)[setting] = value;
    }

    float& operator[] (Setting setting)         { return values[(size_t) setting]; }
    float operator[] (Setting setting) const    { return values[(size_t) setting]; }

    /** Any value of the switch but 0.0 and -0.0 means on. */
    bool isOn() const   { return ! juce::exactlyEqual ((*this)[Setting::reverbOn], 0.0f); }

    /** Appends the 24 bytes to whatever the block holds. */
    void appendTo (juce::MemoryBlock& block) const
    {
        juce::MemoryOutputStream stream (block, true);

        for (const auto& row : settingsTable)
            stream.writeFloat (row.isSwitch() ? (isOn() ? 1.0f : 0.0f) : (*this)[row.setting]);
    }

    juce::MemoryBlock bytes() const
    {
        juce::MemoryBlock block;
        appendTo (block);
        return block;
    }

    /** Reads a saved state as the plug-in always has: values are taken as
        stored, a value the bytes are too short for reads as 0.0 (so a short
        state switches the reverb off), the switch reads as 1.0 (on) for any
        value but 0.0 and -0.0, and bytes past the 24 are ignored.
    */
    static SavedState read (const void* data, int numBytes)
    {
        juce::MemoryInputStream stream (data, (size_t) juce::jmax (0, numBytes), false);
        SavedState state;

        for (const auto& row : settingsTable)
            state[row.setting] = stream.readFloat();

        state[Setting::reverbOn] = state.isOn() ? 1.0f : 0.0f;
        return state;
    }

private:
    std::array<float, numSettings> values;
};

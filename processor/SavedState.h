// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/** The plug-in's settings as a host keeps them in its project: 24 bytes, six
    little-endian 32-bit floats, with no header, magic number or version, so
    that every project saved so far reads back the same:

        offset  0   room size
                4   width
                8   damping
               12   wet level
               16   dry level
               20   on/off: 1.0 on, 0.0 off

    Width comes before damping, unlike juce::Reverb::Parameters. The member
    initialisers are the plug-in's defaults, what a fresh instance saves. The
    processor, the command-line renderer and the tests all read and write the
    state through this one type.
*/
struct SavedState
{
    float roomSize = 0.5f;
    float width    = 0.5f;
    float damping  = 0.5f;
    float wetLevel = 0.5f;
    float dryLevel = 0.75f;
    bool reverbOn  = true;

    static constexpr int size = 24;

    /** Appends the 24 bytes to whatever the block holds. */
    void appendTo (juce::MemoryBlock& block) const
    {
        juce::MemoryOutputStream stream (block, true);

        for (const auto value : { roomSize, width, damping, wetLevel, dryLevel, reverbOn ? 1.0f : 0.0f })
            stream.writeFloat (value);
    }

    juce::MemoryBlock bytes() const
    {
        juce::MemoryBlock block;
        appendTo (block);
        return block;
    }

    /** Reads a saved state as the plug-in always has: values are taken as
        stored, a value the bytes are too short for reads as 0.0 (so a short
        state switches the reverb off), any flag but 0.0 and -0.0 means on,
        and bytes past the 24 are ignored.
    */
    static SavedState read (const void* data, int numBytes)
    {
        juce::MemoryInputStream stream (data, (size_t) juce::jmax (0, numBytes), false);
        SavedState state;
        state.roomSize = stream.readFloat();
        state.width    = stream.readFloat();
        state.damping  = stream.readFloat();
        state.wetLevel = stream.readFloat();
        state.dryLevel = stream.readFloat();
        state.reverbOn = ! juce::exactlyEqual (stream.readFloat(), 0.0f);
        return state;
    }
};

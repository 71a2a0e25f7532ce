// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

/** The pictures compiled into the plug-in (namespace AurelleReverb_1_0_0_BinaryData),
    by their index: the order in which CMakeLists.txt lists them.
*/
namespace Pictures
{
    /** Knob frame i is picture firstKnobFrame + i, for i from 0 to knobFrameCount - 1. */
    constexpr int firstKnobFrame = 0;
    constexpr int knobFrameCount = 301;

    constexpr int floor = knobFrameCount;
    constexpr int pedalOff = floor + 1;
    constexpr int pedalOn = floor + 2;

    constexpr int count = floor + 3;

    /** The picture at this index, through the framework's image cache: it keys
        on the data's address, so every caller shares the pixels of the first
        decode. A picture that does not decode gives a null image.
    */
    juce::Image load (int index);
}

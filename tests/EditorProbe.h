// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "PluginEditor.h"

namespace juce::detail
{
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

/** Test access to the editor's parts. */
class EditorProbe
{
public:
    static AppGUI& panel (AurelleReverbAudioProcessorEditor& e)  { return e.mainPanel; }

    static std::array<KnobImage*, 5> knobs (AppGUI& p)
    {
        return { &p.sizeKnob, &p.widthKnob, &p.dampingKnob, &p.wetKnob, &p.dryKnob };
    }

    static std::array<juce::Slider*, 5> sliders (AppGUI& p)
    {
        return { &p.sizeSlider, &p.widthSlider, &p.dampingSlider, &p.wetSlider, &p.drySlider };
    }

    static juce::ImageButton& onOffButton (AppGUI& p)         { return p.onOffButton; }
    static juce::HyperlinkButton& webLink (AppGUI& p)         { return p.webLink; }
    static EffectBaseImage& effectBase (AppGUI& p)            { return p.effectBase; }
    static FloorImage& floor (AppGUI& p)                      { return p.floor; }

    static juce::Image& frame (KnobImage& k, int i)           { return k.frames[(size_t) i]; }
    static float valueRange (const KnobImage& k)              { return k.valueRange; }

    /** The frame the knob shows, or -1 when it shows none. */
    static int frameIndex (const KnobImage& k)
    {
        if (k.image.isNull())
            return -1;

        for (int i = 0; i < KnobImage::frameCount; ++i)
            if (k.image == k.frames[(size_t) i])
                return i;

        return -1;
    }

    /** Delivers every message already posted to the message thread. */
    static void dispatchPendingMessages()
    {
        while (juce::detail::dispatchNextMessageOnSystemQueue (true)) {}
    }
};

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

    /** The knobs and their sliders, in the settings table's order. */
    static std::array<KnobImage*, numKnobs> knobs (AppGUI& p)
    {
        std::array<KnobImage*, numKnobs> result;
        for (size_t i = 0; i < result.size(); ++i)
            result[i] = &p.knobs[i];
        return result;
    }

    static std::array<juce::Slider*, numKnobs> sliders (AppGUI& p)
    {
        std::array<juce::Slider*, numKnobs> result;
        for (size_t i = 0; i < result.size(); ++i)
            result[i] = &p.sliders[i];
        return result;
    }

    static KnobImage& knob (AppGUI& p, Setting s)         { return p.knobs[(size_t) s]; }
    static juce::Slider& slider (AppGUI& p, Setting s)    { return p.sliders[(size_t) s]; }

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

    /** Runs the message thread, timers included, until done() says so or
        the time is up; returns what done() said last.
    */
    template <typename Condition>
    static bool runMessagesUntil (Condition&& done, int timeoutMilliseconds = 5000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

        for (;;)
        {
            dispatchPendingMessages();

            if (done())
                return true;

            if (juce::Time::getMillisecondCounter() > end)
                return false;

            juce::Thread::sleep (2);
        }
    }

    /** Runs the message thread for a while, timers included. */
    static void runMessagesFor (int milliseconds)
    {
        runMessagesUntil ([] { return false; }, milliseconds);
    }
};

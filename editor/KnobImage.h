// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "Pictures.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

//==============================================================================
/** A slider look-and-feel that draws one of 301 pre-rendered frames of a knob.
    The frame shown is the one chosen by the last updateImage call; whoever
    changes the slider's value calls updateImage with the same value.

    The Component base is never added to a parent: the knob appears only
    through the slider that uses it as its look-and-feel, and the repaint that
    updateImage asks of it shows nothing by itself.
*/
class KnobImage final : public juce::LookAndFeel_V3,
                        public juce::Component
{
public:
    static constexpr int frameCount = Pictures::knobFrameCount;

    KnobImage();
    ~KnobImage() override;

    /** Selects the frame for a value between minValue and maxValue and repaints.
        Any float is accepted: out-of-range values, infinities and NaN select
        the first or last frame.
    */
    void updateImage (float value);

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;

    float minValue = 0.0f;
    float maxValue = 1.0f;

private:
    friend class EditorProbe;

    float valueRange = 1.0f;
    float numFrames = (float) frameCount;
    juce::Image image;
    std::array<juce::Image, frameCount> frames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobImage)
};

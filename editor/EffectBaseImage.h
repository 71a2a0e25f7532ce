// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/** The pedal, drawn with its proportions kept in the lower 90 % of the
    component, with its lamp lit (onImage) or dark (offImage).
*/
class EffectBaseImage final : public juce::Component
{
public:
    EffectBaseImage();
    ~EffectBaseImage() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The area the pedal may occupy in a component of the given size. */
    static juce::Rectangle<int> targetArea (int width, int height, float scale);

    /** Where paint() draws the current picture: scaled uniformly and centred in targetArea. */
    juce::Rectangle<float> pictureArea() const;

    float scale = 0.9f;
    juce::Image onImage;
    juce::Image offImage;
    juce::Image image;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectBaseImage)
};

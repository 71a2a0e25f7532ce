// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/** The floor under the pedal: a texture stretched over the whole component. */
class FloorImage final : public juce::Component
{
public:
    FloorImage();
    ~FloorImage() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Image image;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FloorImage)
};

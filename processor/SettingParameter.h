// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "Settings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

//==============================================================================
/** A setting as the host sees it: a parameter whose value lives in the
    processor's pending settings, the one home the panel, a restored state and
    the host's automation all write, and the audio callback reads at the start
    of each block. The parameter keeps no copy of its own.

    A knob's value reads as a percentage ("50 %", "25.3 %"), the switch's as
    "On" or "Off"; what a value reads as parses back to that value.
*/
class SettingParameter final : public juce::AudioProcessorParameterWithID
{
public:
    SettingParameter (const SettingDescription& row, std::atomic<float>& valueHome);
    ~SettingParameter() override;

    float getValue() const override;

    /** Any value a host sends is taken in range: clamped to 0 to 1, rounded to
        off or on for the switch; NaN changes nothing.
    */
    void setValue (float newValue) override;

    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;
    juce::String getText (float value, int maximumStringLength) const override;

    /** "37", "37 %" and "37.5%" for a knob, clamped to 0 to 100 %; "on",
        "off", "1" and "0" for the switch. Text that names no value keeps the
        current one.
    */
    float getValueForText (const juce::String& text) const override;

    const SettingDescription& description;

private:
    std::atomic<float>& value;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingParameter)
};

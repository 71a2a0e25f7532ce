// SPDX-License-Identifier: AGPL-3.0-or-later
#include "SettingParameter.h"

#include <cmath>

namespace
{
    // Not a version of the plug-in: the hint that Audio Unit hosts use to
    // tell parameters added later from those that came first.
    constexpr int firstParameterVersion = 1;

    /** Tenths of a percent, the precision a knob's value reads with. */
    int tenthsOfAPercent (float value)
    {
        // NaN reads as 0, then the value is clamped and scaled: 0.253 gives 253, which getText
        // prints as 25.3 %.
        return juce::roundToInt (juce::jlimit (0.0, 1.0, std::isnan (value) ? 0.0 : (double) value) * 1000.0);
    }
}

// Keeps references to both the row and the atomic, so each must outlive the parameter; reads and
// writes go straight to the atomic.
SettingParameter::SettingParameter (const SettingDescription& row, std::atomic<float>& valueHome)
    : AudioProcessorParameterWithID ({ row.parameterId, firstParameterVersion }, row.name),
      description (row),
      value (valueHome)
{
}

SettingParameter::~SettingParameter() = default;

float SettingParameter::getValue() const
{
    return value.load();
}

void SettingParameter::setValue (float newValue)
{
    // Without this, a NaN would fail the 0.5 test below and turn the switch off.
    if (std::isnan (newValue))
        return;

    if (description.isSwitch())
        value.store (newValue >= 0.5f ? 1.0f : 0.0f);
    else
        value.store (juce::jlimit (0.0f, 1.0f, newValue));
}

float SettingParameter::getDefaultValue() const
{
    return description.defaultValue;
}

int SettingParameter::getNumSteps() const
{
    // The switch has two steps, off and on; a knob takes JUCE's default step count.
    return description.isSwitch() ? 2 : juce::AudioProcessor::getDefaultNumParameterSteps();
}

bool SettingParameter::isDiscrete() const  { return description.isSwitch(); }
bool SettingParameter::isBoolean() const   { return description.isSwitch(); }

juce::String SettingParameter::getText (float normalisedValue, int maximumStringLength) const
{
    juce::String text;

    if (description.isSwitch())
    {
        text = normalisedValue >= 0.5f ? "On" : "Off";
    }
    else
    {
        const auto tenths = tenthsOfAPercent (normalisedValue);
        text << tenths / 10;

        if (tenths % 10 != 0)
            text << "." << tenths % 10;

        text << " %";
    }

    // A limit of zero or less returns the whole text.
    return maximumStringLength > 0 ? text.substring (0, maximumStringLength) : text;
}

float SettingParameter::getValueForText (const juce::String& text) const
{
    const auto trimmed = text.trim();

    if (description.isSwitch())
    {
        if (trimmed.equalsIgnoreCase ("on") || trimmed == "1")
            return 1.0f;

        if (trimmed.equalsIgnoreCase ("off") || trimmed == "0")
            return 0.0f;

        return getValue();
    }

    // A number of percent, out of range ones clamped.
    const auto number = trimmed.trimCharactersAtEnd ("% ");
    // The minus sign is set aside only for the check; the parse below still reads it, so -5 gives
    // -0.05, clamped to 0.
    const auto digits = number.startsWithChar ('-') ? number.substring (1) : number;

    // Rejects text with other characters, with no digit at all, or with two points: "abc", "." and
    // "1.2.3" all keep the current value.
    if (! digits.containsOnly ("0123456789.") || ! digits.containsAnyOf ("0123456789")
        || digits.indexOfChar ('.') != digits.lastIndexOfChar ('.'))
        return getValue();

    // "37.5 %" trimmed to "37.5" becomes 0.375.
    return (float) juce::jlimit (0.0, 1.0, number.getDoubleValue() / 100.0);
}

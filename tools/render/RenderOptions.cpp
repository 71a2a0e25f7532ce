#include "RenderOptions.h"

juce::MemoryBlock RenderOptions::componentState (const juce::MemoryBlock& savedState) const
{
    auto state = savedState;
    const std::optional<float> values[] = { roomSize, width, damping, wetLevel, dryLevel,
                                            reverbOff ? std::optional<float> (0.0f) : std::nullopt };

    for (size_t i = 0; i < std::size (values); ++i)
    {
        if (values[i].has_value() && (i + 1) * sizeof (float) <= state.getSize())
        {
            juce::MemoryOutputStream littleEndian;
            littleEndian.writeFloat (*values[i]);
            state.copyFrom (littleEndian.getData(), (int) (i * sizeof (float)), sizeof (float));
        }
    }

    return state;
}

juce::String RenderOptions::usage()
{
    return "usage: aurelle-render IN OUT [--room-size X] [--damping X] [--wet X] [--dry X] [--width X] [--off]\n"
           "                      [--float] [--plugin BUNDLE]\n"
           "Processes IN (mono or stereo WAV, AIFF or FLAC) through Aurelle Reverb and writes OUT\n"
           "(type from its extension) with the reverb's tail. Values are 0 to 1; a setting not\n"
           "given keeps the plug-in's default.\n"
           "OUT has IN's sample format where its type can hold it, else 24 bits; --float writes\n"
           "32-bit floating point, which cannot clip (.wav only).\n"
           "Without --plugin, uses ~/.vst3/Aurelle Reverb.vst3, or the built bundle if none is installed.";
}

juce::File RenderOptions::defaultBundle()
{
    const auto installed = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                               .getChildFile (".vst3/Aurelle Reverb.vst3");

    if (installed.isDirectory())
        return installed;

    return juce::File (AURELLE_BUNDLE);
}

namespace
{
    /** A setting's value: a plain decimal number from 0 to 1. */
    std::optional<float> settingValue (const juce::String& text)
    {
        const auto trimmed = text.trim();

        if (! trimmed.containsAnyOf ("0123456789") || ! trimmed.containsOnly ("0123456789.")
            || trimmed.indexOfChar ('.') != trimmed.lastIndexOfChar ('.'))
            return std::nullopt;

        const auto value = trimmed.getFloatValue();

        if (value < 0.0f || value > 1.0f)
            return std::nullopt;

        return value;
    }
}

std::optional<RenderOptions> RenderOptions::parse (const juce::StringArray& args, juce::String& errorMessage)
{
    RenderOptions options;
    options.bundle = defaultBundle();

    const std::pair<const char*, std::optional<float> RenderOptions::*> settings[] = {
        { "--room-size", &RenderOptions::roomSize },
        { "--damping",   &RenderOptions::damping },
        { "--wet",       &RenderOptions::wetLevel },
        { "--dry",       &RenderOptions::dryLevel },
        { "--width",     &RenderOptions::width },
    };

    juce::StringArray files;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        if (arg == "--off")
        {
            options.reverbOff = true;
            continue;
        }

        if (arg == "--float")
        {
            options.floatOutput = true;
            continue;
        }

        if (arg == "--plugin")
        {
            if (i + 1 >= args.size())
            {
                errorMessage = "--plugin needs the path of a .vst3 bundle";
                return std::nullopt;
            }

            options.bundle = juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]);
            continue;
        }

        const auto* setting = std::find_if (std::begin (settings), std::end (settings),
                                            [&arg] (const auto& s) { return arg == s.first; });

        if (setting != std::end (settings))
        {
            const auto value = i + 1 < args.size() ? settingValue (args[i + 1]) : std::nullopt;

            if (! value.has_value())
            {
                errorMessage = arg + " needs a value from 0 to 1"
                             + (i + 1 < args.size() ? ", not '" + args[i + 1] + "'" : juce::String());
                return std::nullopt;
            }

            options.*(setting->second) = *value;
            ++i;
            continue;
        }

        if (arg.startsWith ("-") && arg.length() > 1)
        {
            errorMessage = "unknown option " + arg;
            return std::nullopt;
        }

        files.add (arg);
    }

    if (files.size() != 2)
    {
        errorMessage = "expected an input and an output file";
        return std::nullopt;
    }

    options.input  = juce::File::getCurrentWorkingDirectory().getChildFile (files[0]);
    options.output = juce::File::getCurrentWorkingDirectory().getChildFile (files[1]);
    return options;
}

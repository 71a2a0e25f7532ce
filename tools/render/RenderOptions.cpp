// SPDX-License-Identifier: AGPL-3.0-or-later
#include "RenderOptions.h"
#include "Messages.h"
#include "PluginBundle.h"
#include "ReverbEngineLimits.h"
#include "SavedState.h"

#include <getopt.h>

namespace
{
    /** The options without a short form take codes beyond any character. */
    enum Code
    {
        roomSizeCode = 256, dampingCode, wetCode, dryCode, widthCode,
        offCode, stereoCode, floatCode, pluginCode, versionCode,
        fileCode = 1 // getopt's code for an argument that is not an option
    };

    struct Setting
    {
        int code;
        const char* name;
        std::optional<float> RenderOptions::* member;
        float SavedState::* field;      // in the saved state, which holds the plug-in's default
        const char* description;
    };

    constexpr Setting settings[] = {
        { roomSizeCode, "room-size", &RenderOptions::roomSize, &SavedState::roomSize,
          "size of the room" },
        { dampingCode, "damping", &RenderOptions::damping, &SavedState::damping,
          "damping of the high frequencies" },
        { wetCode, "wet", &RenderOptions::wetLevel, &SavedState::wetLevel,
          "level of the reverb" },
        { dryCode, "dry", &RenderOptions::dryLevel, &SavedState::dryLevel,
          "level of the input, 0.5 being unity gain" },
        { widthCode, "width", &RenderOptions::width, &SavedState::width,
          "stereo width of the reverb; in a mono output, the\nreverb's level: half at 0, full at 1" },
    };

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

juce::MemoryBlock RenderOptions::componentState (const juce::MemoryBlock& savedState) const
{
    auto state = SavedState::read (savedState.getData(), (int) savedState.getSize());

    for (const auto& setting : settings)
        if (const auto& value = this->*(setting.member); value.has_value())
            state.*(setting.field) = *value;

    state.reverbOn = state.reverbOn && ! reverbOff;
    return state.bytes();
}

juce::String RenderOptions::usage()
{
    const SavedState defaults;
    juce::String text;

    // An option's row: the option, then its description in a column, one line of it per string.
    const auto row = [&text] (const juce::String& option, const juce::StringArray& description)
    {
        for (int i = 0; i < description.size(); ++i)
            text << (i == 0 ? option : juce::String()).paddedRight (' ', 23) << description[i] << "\n";
    };

    text << "Usage: aurelle-render [OPTION]... INPUT OUTPUT\n"
            "Runs INPUT through the " AURELLE_PRODUCT_NAME " plug-in, as a DAW bounces a track\n"
            "through it, and writes OUTPUT with the reverb's tail.\n"
            "\n"
            "INPUT: a mono or stereo " << readableTypes << " file, at\n"
         << Messages::hertz (ReverbEngineLimits::lowestSampleRate) << " to " << Messages::hertz (ReverbEngineLimits::highestSampleRate) << ".\n"
            "OUTPUT: .wav, .aiff (.aif) or .flac, as its extension says, at the input's\n"
            "rate, with its channels and, where the type can hold it exactly, its sample\n"
            "format.\n"
            "\n"
            "Settings, each a plain decimal number from 0 to 1; one left out keeps the\n"
            "plug-in's default:\n";

    for (const auto& setting : settings)
        row ("      --" + juce::String (setting.name) + "=X",
             juce::StringArray::fromLines (juce::String (setting.description) + " (default "
                                           + juce::String (defaults.*(setting.field)) + ")"));

    row ("      --off",         { "foot switch off: the input passes through unchanged,",
                                  "and the output has exactly the input's length" });
    row ("      --stereo",      { "render a mono input as a stereo file, both channels",
                                  "fed the input, so that --width takes effect; both",
                                  "feed the reverb, which comes out about 7 dB louder" });
    text << "Output:\n";
    row ("      --float",       { "write 32-bit floating-point samples, which cannot clip",
                                  "(.wav only); default: the input's sample format" });
    row ("  -f, --force",       { "replace an output file that is write-protected" });
    text << "Plug-in:\n";
    row ("      --plugin=PATH", { "the plug-in's .vst3 bundle, or the module inside it;",
                                  "default: the first of the places below that exists" });
    row ("  -h, --help",        { "show this help and exit" });
    row ("      --version",     { "show the renderer's and the plug-in's versions and exit" });

    text << "\n"
            "Without --plugin, the plug-in is the first of:\n";

    for (const auto& place : PluginBundle::searchPath())
        text << "  " << place.getFullPathName() << "\n";

    text << "\n"
            "After the input, the reverb rings out until the output has stayed inaudible\n"
            "for a tenth of a second; see aurelle-render(1) for the details.\n"
            "Exit status: 0 when the output is written; 1 when the render fails, which\n"
            "leaves no output; 2 on a bad command line.";
    return text;
}

std::optional<RenderOptions> RenderOptions::parse (int argc, char* const* argv, juce::String& errorMessage)
{
    std::vector<option> longOptions;

    for (const auto& setting : settings)
        longOptions.push_back ({ setting.name, required_argument, nullptr, setting.code });

    for (const option o : { option { "off", no_argument, nullptr, offCode },
                            option { "stereo", no_argument, nullptr, stereoCode },
                            option { "float", no_argument, nullptr, floatCode },
                            option { "force", no_argument, nullptr, 'f' },
                            option { "plugin", required_argument, nullptr, pluginCode },
                            option { "help", no_argument, nullptr, 'h' },
                            option { "version", no_argument, nullptr, versionCode },
                            option {} })
        longOptions.push_back (o);

    // getopt's own messages name the program as the renderer's do, not by the path it was started with.
    std::string programName = "aurelle-render";
    std::vector<char*> arguments (argv, argv + argc);
    arguments[0] = programName.data();
    arguments.push_back (nullptr);

    RenderOptions options;
    juce::StringArray files;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    optind = 0; // a fresh scan

    // "-": every file comes back in order, whatever POSIXLY_CORRECT says, until "--".
    for (int code; (code = getopt_long (argc, arguments.data(), "-hf", longOptions.data(), nullptr)) != -1;)
    {
        const juce::String argument (juce::CharPointer_UTF8 (optarg != nullptr ? optarg : ""));

        switch (code)
        {
            case fileCode:      files.add (argument); break;
            case offCode:       options.reverbOff = true; break;
            case stereoCode:    options.stereo = true; break;
            case floatCode:     options.floatOutput = true; break;
            case 'f':           options.force = true; break;
            case pluginCode:    options.plugin = cwd.getChildFile (argument); break;
            case 'h':           options.showHelp = true; return options; // at once, as GNU programs do
            case versionCode:   options.showVersion = true; break;
            case '?':           return std::nullopt; // getopt has named the argument at fault

            default:
            {
                const auto* setting = std::find_if (std::begin (settings), std::end (settings),
                                                    [code] (const auto& s) { return s.code == code; });
                const auto value = settingValue (argument);

                if (! value.has_value())
                {
                    errorMessage = "--" + juce::String (setting->name) + " needs a value from 0 to 1, not '" + argument + "'";
                    return std::nullopt;
                }

                options.*(setting->member) = *value;
                break;
            }
        }
    }

    for (int i = optind; i < argc; ++i)
        files.add (juce::CharPointer_UTF8 (argv[i]));

    if (options.showVersion)
        return options;

    if (files.size() > 2)
    {
        errorMessage = "unexpected argument '" + files[2] + "': give one input and one output file";
        return std::nullopt;
    }

    if (files.size() < 2)
    {
        errorMessage = "expected an input and an output file";
        return std::nullopt;
    }

    if (files.contains ("-"))
    {
        errorMessage = "cannot use '-': the renderer reads and writes files, not standard input or output";
        return std::nullopt;
    }

    options.input  = cwd.getChildFile (files[0]);
    options.output = cwd.getChildFile (files[1]);
    return options;
}

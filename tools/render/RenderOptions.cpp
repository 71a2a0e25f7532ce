// SPDX-License-Identifier: AGPL-3.0-or-later
#include "RenderOptions.h"
#include "InputFile.h"
#include "Messages.h"
#include "PluginBundle.h"
#include "ReverbEngineLimits.h"
#include "SavedState.h"

#include <getopt.h>

namespace
{
    /** The options without a short form take codes beyond any character: the
        settings first, one for each row of the settings table, in its order.
    */
    constexpr int firstSettingCode = 256;

    enum Code
    {
        // Setting codes run from firstSettingCode up, one per table row, so subtracting
        // firstSettingCode indexes the table; for example, row 2 has code 258. The remaining
        // long-only options take the codes just past the settings, so none collides with a
        // setting's code.
        stereoCode = firstSettingCode + numSettings, floatCode, pluginCode, versionCode,
        // Because the optstring begins with '-', getopt_long returns 1 for each non-option
        // argument, with optarg pointing at it.
        fileCode = 1 // getopt's code for an argument that is not an option
    };

    /** A setting's value: a plain decimal number from 0 to 1. */
    std::optional<float> settingValue (const juce::String& text)
    {
        const auto trimmed = text.trim();

        // Only digits and at most one dot are accepted, with at least one digit: "0.5", ".5" and
        // "1." pass, while "-0", "1e-1", "0,5" and "." fail. getFloatValue on its own would accept
        // partial or other forms.
        if (! trimmed.containsAnyOf ("0123456789") || ! trimmed.containsOnly ("0123456789.")
            || trimmed.indexOfChar ('.') != trimmed.lastIndexOfChar ('.'))
            return std::nullopt;

        const auto value = trimmed.getFloatValue();

        // Range check: "1.5" is rejected and "1.0" kept.
        if (value < 0.0f || value > 1.0f)
            return std::nullopt;

        return value;
    }
}

bool RenderOptions::reverbOff() const
{
    const auto& on = settings[(size_t) Setting::reverbOn];
    // An absent setting counts as on, leaving the plug-in's default; only --off stores the 0.0
    // tested here.
    return on.has_value() && juce::exactlyEqual (*on, 0.0f);
}

juce::MemoryBlock RenderOptions::componentState (const juce::MemoryBlock& savedState) const
{
    // The instance's saved state is parsed, only the settings given are overwritten, and the
    // result is serialised again, so settings not given keep the values already in savedState.
    auto state = SavedState::read (savedState.getData(), (int) savedState.getSize());

    for (const auto& row : settingsTable)
        if (const auto& value = settings[(size_t) row.setting]; value.has_value())
            state[row.setting] = *value;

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
            "INPUT: a mono or stereo " << InputFile::readableTypes << " file, at\n"
         << Messages::hertz (ReverbEngineLimits::lowestSampleRate) << " to " << Messages::hertz (ReverbEngineLimits::highestSampleRate) << ".\n"
            "OUTPUT: .wav, .aiff (.aif) or .flac, as its extension says, at the input's\n"
            "rate, with its channels and, where the type can hold it exactly, its sample\n"
            "format.\n"
            "\n"
            "Settings, each a plain decimal number from 0 to 1; one left out keeps the\n"
            "plug-in's default:\n";

    for (const auto& setting : settingsTable)
    {
        // A switch row shows neither =X nor a default; a value row appends its default from a
        // fresh SavedState.
        if (setting.isSwitch())
            row ("      --" + juce::String (setting.renderOption), juce::StringArray::fromLines (setting.renderHelp));
        else
            row ("      --" + juce::String (setting.renderOption) + "=X",
                 juce::StringArray::fromLines (juce::String (setting.renderHelp) + " (default "
                                               + juce::String (defaults[setting.setting]) + ")"));
    }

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

    // The places are computed from this program's own location, so the help lists the paths
    // actually searched.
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
    // One entry per settings row, coded by its row, then the fixed options, ending with the
    // all-zero entry getopt_long needs to find the end of the array.
    std::vector<option> longOptions;

    for (const auto& setting : settingsTable)
        longOptions.push_back ({ setting.renderOption, setting.isSwitch() ? no_argument : required_argument,
                                 nullptr, firstSettingCode + (int) setting.setting });

    for (const option o : { option { "stereo", no_argument, nullptr, stereoCode },
                            option { "float", no_argument, nullptr, floatCode },
                            option { "force", no_argument, nullptr, 'f' },
                            option { "plugin", required_argument, nullptr, pluginCode },
                            option { "help", no_argument, nullptr, 'h' },
                            option { "version", no_argument, nullptr, versionCode },
                            option {} })
        longOptions.push_back (o);

    // getopt's own messages name the program as the renderer's do, not by the path it was started with.
    std::string programName = "aurelle-render";
    // Copying lets argv[0] be replaced without touching the caller's array. The added nullptr
    // keeps argv's convention, and programName lives until the function ends, as getopt's messages
    // need.
    std::vector<char*> arguments (argv, argv + argc);
    arguments[0] = programName.data();
    arguments.push_back (nullptr);

    RenderOptions options;
    juce::StringArray files;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // In glibc, setting optind to 0 reinitialises getopt's internal scanning state, so parse can
    // run more than once in a process.
    optind = 0; // a fresh scan

    // "-": every file comes back in order, whatever POSIXLY_CORRECT says, until "--".
    for (int code; (code = getopt_long (argc, arguments.data(), "-hf", longOptions.data(), nullptr)) != -1;)
    {
        // optarg is null for options without an argument and becomes an empty string here.
        const juce::String argument (juce::CharPointer_UTF8 (optarg != nullptr ? optarg : ""));

        switch (code)
        {
            case fileCode:      files.add (argument); break;
            case stereoCode:    options.stereo = true; break;
            case floatCode:     options.floatOutput = true; break;
            case 'f':           options.force = true; break;
            // A relative path is resolved against the working directory at parse time; an absolute
            // one stays as given.
            case pluginCode:    options.plugin = cwd.getChildFile (argument); break;
            // Returning at once means later errors, such as missing files or bad values, go
            // unreported.
            case 'h':           options.showHelp = true; return options; // at once, as GNU programs do
            case versionCode:   options.showVersion = true; break;
            // An unknown option or a missing argument: errorMessage stays empty, as the header
            // describes.
            case '?':           return std::nullopt; // getopt has named the argument at fault

            default:
            {
                // Every code other than a setting's has its own case above, so only a setting's
                // code reaches this index.
                const auto& setting = settingsTable[(size_t) (code - firstSettingCode)];
                // A switch (--off) stores 0.0, which reverbOff tests.
                const auto value = setting.isSwitch() ? std::optional<float> (0.0f) : settingValue (argument);

                if (! value.has_value())
                {
                    errorMessage = "--" + juce::String (setting.renderOption) + " needs a value from 0 to 1, not '" + argument + "'";
                    return std::nullopt;
                }

                // A repeated setting keeps its last value.
                options.settings[(size_t) setting.setting] = *value;
                break;
            }
        }
    }

    // After "--", getopt_long stops, and everything from optind on is taken as a file, even names
    // that start with a dash.
    for (int i = optind; i < argc; ++i)
        files.add (juce::CharPointer_UTF8 (argv[i]));

    // --version needs no files, so the file checks below do not apply to it.
    if (options.showVersion)
        return options;

    if (files.size() > 2)
    {
        // For example, "in.wav out.wav extra" names "extra".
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

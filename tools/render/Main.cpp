// SPDX-License-Identifier: AGPL-3.0-or-later
#include "FileRenderer.h"
#include "InterruptCleanup.h"
#include "PluginBundle.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <sys/ioctl.h>
#include <unistd.h>

namespace
{
    /** Files at least this long get a progress bar on a terminal. */
    constexpr double progressBarSeconds = 20.0;

    /** The terminal's width, read at each update, so that a resized window gets
        a bar that fits it.
    */
    int terminalColumns()
    {
        winsize size {};
        return ::ioctl (STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? (int) size.ws_col : 80;
    }

    /** "[#####     ] 50%", as wide as the terminal less one column, so that it
        never wraps onto a new line; drawn again only when it changes.
    */
    void drawProgressBar (double fraction)
    {
        static juce::String lastDrawn;
        const auto columns = terminalColumns();
        const auto percent = juce::String (juce::roundToInt (fraction * 100.0)) + "%";
        const auto barWidth = columns - 1 - 3 - percent.length();
        const auto filled = juce::roundToInt (fraction * juce::jmax (0, barWidth));

        const auto line = barWidth > 0 ? "[" + juce::String::repeatedString ("#", filled)
                                             + juce::String::repeatedString (" ", barWidth - filled) + "] " + percent
                                       : percent;

        if (line == lastDrawn)
            return;

        lastDrawn = line;
        std::cerr << "\r" << line.paddedRight (' ', columns - 1).substring (0, juce::jmax (1, columns - 1)) << std::flush;
    }

    void printWarnings (juce::StringArray& warnings)
    {
        for (const auto& warning : warnings)
            std::cerr << "aurelle-render: warning: " << warning << std::endl;

        warnings.clear();
    }

    /** The renderer's version, then the plug-in's with where it is, or why it cannot be told. */
    void printVersions (const RenderOptions& options)
    {
        std::cout << "aurelle-render " AURELLE_VERSION << std::endl;

        juce::File bundle;
        juce::PluginDescription description;
        auto result = PluginBundle::find (options.plugin, bundle);

        if (result.wasOk())
            result = PluginBundle::describe (bundle, description);

        if (result.wasOk())
            std::cout << description.name << " " << description.version << " (" << bundle.getFullPathName() << ")" << std::endl;
        else
            std::cerr << "aurelle-render: " << result.getErrorMessage() << std::endl;
    }
}

int main (int argc, char** argv)
{
    juce::String error;
    const auto options = RenderOptions::parse (argc, argv, error);

    if (! options.has_value())
    {
        if (error.isNotEmpty())
            std::cerr << "aurelle-render: " << error << std::endl;

        std::cerr << "Try 'aurelle-render --help' for more information." << std::endl;
        return 2;
    }

    if (options->showHelp)
    {
        std::cout << RenderOptions::usage() << std::endl;
        return 0;
    }

    // VST3 hosting runs on a message thread, as in a DAW: this one.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    if (options->showVersion)
    {
        printVersions (*options);
        return 0;
    }

    FileRenderer renderer (*options);
    const InterruptCleanup cleanup (renderer.temporaryFile());
    juce::StringArray warnings;
    auto result = renderer.open (warnings);
    printWarnings (warnings);

    if (result.failed())
    {
        std::cerr << "aurelle-render: " << result.getErrorMessage() << std::endl;
        return 1;
    }

    const auto showProgress = isatty (STDERR_FILENO) && renderer.inputLengthSeconds() >= progressBarSeconds;

    result = renderer.render ([showProgress] (double fraction)
                              {
                                  if (showProgress)
                                      drawProgressBar (fraction);
                              },
                              warnings);

    if (showProgress)
        std::cerr << std::endl;

    printWarnings (warnings);

    if (result.failed())
        std::cerr << "aurelle-render: " << result.getErrorMessage() << std::endl;
    else
        std::cout << "Wrote " << options->output.getFullPathName() << std::endl;

    return result.failed() ? 1 : 0;
}

#include "FileRenderer.h"
#include "InterruptCleanup.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <unistd.h>

namespace
{
    /** Files at least this long get a progress bar on a terminal. */
    constexpr double progressBarSeconds = 20.0;

    void drawProgressBar (double fraction)
    {
        static int lastPercent = -1;
        const auto percent = juce::roundToInt (fraction * 100.0);

        if (percent == lastPercent)
            return;

        lastPercent = percent;
        constexpr int width = 40;
        const auto filled = juce::roundToInt (fraction * width);
        std::cerr << "\r[" << std::string ((size_t) filled, '#') << std::string ((size_t) (width - filled), ' ') << "] "
                  << percent << "%" << std::flush;
    }

    void printWarnings (juce::StringArray& warnings)
    {
        for (const auto& warning : warnings)
            std::cerr << "aurelle-render: warning: " << warning << std::endl;

        warnings.clear();
    }
}

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    if (args.contains ("--help") || args.contains ("-h"))
    {
        std::cout << RenderOptions::usage() << std::endl;
        return 0;
    }

    juce::String error;
    const auto options = RenderOptions::parse (args, error);

    if (! options.has_value())
    {
        std::cerr << "aurelle-render: " << error << "\n\n" << RenderOptions::usage() << std::endl;
        return 2;
    }

    // VST3 hosting runs on a message thread, as in a DAW: this one.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    FileRenderer renderer (*options);
    const InterruptCleanup cleanup (renderer.temporaryFile());
    juce::StringArray warnings;
    auto result = renderer.open (warnings);
    printWarnings (warnings);

    if (result.failed())
    {
        std::cerr << "aurelle-render: " << result.getErrorMessage() << std::endl;

        if (InterruptCleanup::interrupted())
            InterruptCleanup::endBySignal();

        return 1;
    }

    const auto showProgress = isatty (STDERR_FILENO) && renderer.inputLengthSeconds() >= progressBarSeconds;

    result = renderer.render ([showProgress] (double fraction)
                              {
                                  if (showProgress)
                                      drawProgressBar (fraction);

                                  return ! InterruptCleanup::interrupted();
                              },
                              warnings);

    if (showProgress)
        std::cerr << std::endl;

    printWarnings (warnings);

    if (result.failed())
        std::cerr << "aurelle-render: " << result.getErrorMessage() << std::endl;
    else
        std::cout << "Wrote " << options->output.getFullPathName() << std::endl;

    if (InterruptCleanup::interrupted())
        InterruptCleanup::endBySignal();

    return result.failed() ? 1 : 0;
}

#include "FileRenderer.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <unistd.h>

namespace
{
    /** Files at least this long get a progress bar on a terminal. */
    constexpr double progressBarSeconds = 20.0;

    void drawProgressBar (double fraction)
    {
        constexpr int width = 40;
        const auto filled = juce::roundToInt (fraction * width);
        std::cerr << "\r[" << std::string ((size_t) filled, '#') << std::string ((size_t) (width - filled), ' ') << "] "
                  << juce::roundToInt (fraction * 100.0) << "%" << std::flush;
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
    FileRenderer::ProgressCallback progress;

    if (isatty (STDERR_FILENO) && renderer.inputLengthSeconds() >= progressBarSeconds)
        progress = drawProgressBar;

    const auto result = renderer.render (progress);

    if (progress != nullptr)
        std::cerr << std::endl;

    if (result.failed())
    {
        std::cerr << "aurelle-render: " << result.getErrorMessage() << std::endl;
        return 1;
    }

    std::cout << "Wrote " << options->output.getFullPathName() << std::endl;
    return 0;
}

// SPDX-License-Identifier: AGPL-3.0-or-later
#include "InterruptCleanup.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace
{
    constexpr int handledSignals[] = { SIGINT, SIGTERM, SIGHUP };

    // Read by the signal handler, so fixed storage, set before the handlers are installed.
    char pathToRemove[4096] = {};
    volatile std::sig_atomic_t caughtSignal = 0;

    extern "C" void onInterrupt (int signal)
    {
        // unlink is safe in a signal handler; the file's open descriptor stays
        // usable until the program stops writing.
        ::unlink (pathToRemove);
        caughtSignal = signal;
    }
}

InterruptCleanup::InterruptCleanup (const juce::File& fileToRemove)
{
    fileToRemove.getFullPathName().copyToUTF8 (pathToRemove, sizeof (pathToRemove));

    for (auto signal : handledSignals)
    {
        struct sigaction previous {};
        sigaction (signal, nullptr, &previous);

        if (previous.sa_handler == SIG_IGN)
            continue;

        struct sigaction action {};
        action.sa_handler = onInterrupt;
        action.sa_flags = (int) SA_RESETHAND; // the next one ends the program
        sigemptyset (&action.sa_mask);
        sigaction (signal, &action, nullptr);
    }
}

InterruptCleanup::~InterruptCleanup()
{
    for (auto signal : handledSignals)
    {
        struct sigaction current {};
        sigaction (signal, nullptr, &current);

        if (current.sa_handler == onInterrupt)
            std::signal (signal, SIG_DFL);
    }

    pathToRemove[0] = 0;
}

bool InterruptCleanup::interrupted()
{
    return caughtSignal != 0;
}

void InterruptCleanup::endBySignal()
{
    // Again: the file may have been created after the signal came.
    ::unlink (pathToRemove);
    const int signal = caughtSignal;
    std::signal (signal, SIG_DFL);
    std::raise (signal);
    std::_Exit (128 + signal);
}

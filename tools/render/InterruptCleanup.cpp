// SPDX-License-Identifier: AGPL-3.0-or-later
#include "InterruptCleanup.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace
{
    // The signals that end the program without a fault: the handler prints a word, then lets each
    // one end the program as its default action would.
    constexpr int endingSignals[] = { SIGINT, SIGTERM, SIGHUP, SIGQUIT };
    constexpr int crashSignals[] = { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS };

    // Read by the signal handler, so fixed storage, set before the handlers are installed.
    char pathToRemove[4096] = {};
    // Indexed by signal number, each entry holds the action found when install() ran, for chaining
    // from the handler and for restore().
    struct sigaction previousActions[NSIG] = {};
    struct sigaction previousFileSizeAction {};

    // write() goes straight to the descriptor, with no buffer that the interrupted code might be
    // in the middle of using.
    void say (const char* text)
    {
        [[maybe_unused]] const auto written = ::write (STDERR_FILENO, text, std::strlen (text));
    }

    bool isCrash (int signal)
    {
        for (auto s : crashSignals)
            if (s == signal)
                return true;

        return false;
    }

    extern "C" void onSignal (int signal, siginfo_t* info, void* context)
    {
        ::unlink (pathToRemove);
        const auto& previous = previousActions[signal];

        // A crash goes on to the handler found before, if there was one; otherwise it falls
        // through to the default action below, as an ending signal does.
        if (isCrash (signal))
        {
            // Whoever handled it before (a sanitizer's report) goes on with it.
            if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr)
                return previous.sa_sigaction (signal, info, context);

            if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN)
                return previous.sa_handler (signal);
        }
        else
        {
            say ("aurelle-render: interrupted: no output written\n");
        }

        // Blocked while this handler runs, the signal ends the program as it returns.
        ::signal (signal, SIG_DFL);
        ::raise (signal);
    }

    template <typename Signals>
    void install (const Signals& signals)
    {
        for (auto signal : signals)
        {
            // The old action is saved first, so that a signal ignored at start is kept ignored and
            // restore() has something to put back.
            sigaction (signal, nullptr, &previousActions[signal]);

            if (previousActions[signal].sa_handler == SIG_IGN)
                continue;

            struct sigaction action {};
            action.sa_sigaction = onSignal;
            action.sa_flags = (int) (SA_SIGINFO | SA_RESETHAND); // the next one ends the program
            sigemptyset (&action.sa_mask);
            sigaction (signal, &action, nullptr);
        }
    }

    template <typename Signals>
    void restore (const Signals& signals)
    {
        for (auto signal : signals)
        {
            struct sigaction current {};
            sigaction (signal, nullptr, &current);

            // Only a signal still pointing at onSignal is put back: SA_RESETHAND may already have
            // reset it to default, and a handler installed since is left alone.
            if ((current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == onSignal)
                sigaction (signal, &previousActions[signal], nullptr);
        }
    }
}

InterruptCleanup::InterruptCleanup (const juce::File& fileToRemove)
{
    // The path goes into fixed storage, cut to the buffer's 4096 bytes, before any handler that
    // reads it is installed.
    fileToRemove.getFullPathName().copyToUTF8 (pathToRemove, sizeof (pathToRemove));
    install (endingSignals);
    install (crashSignals);

    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset (&ignore.sa_mask);
    // With SIGXFSZ ignored, a write past the file-size limit fails with an error instead of ending
    // the program; the old action is kept for the destructor.
    sigaction (SIGXFSZ, &ignore, &previousFileSizeAction);
}

InterruptCleanup::~InterruptCleanup()
{
    restore (endingSignals);
    restore (crashSignals);
    sigaction (SIGXFSZ, &previousFileSizeAction, nullptr);
    pathToRemove[0] = 0;
}

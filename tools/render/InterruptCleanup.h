// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/** Removes a file when a signal ends the program: SIGINT (Ctrl-C), SIGTERM,
    SIGHUP and SIGQUIT (Ctrl-\) end it at once, whatever it is doing (a reader
    busy on a large file too), with a word on standard error and by that same
    signal, as shells and scripts expect; a crash (SIGSEGV, SIGBUS, SIGFPE,
    SIGILL, SIGABRT, SIGTRAP, SIGSYS) removes the file before it runs its
    course. A file-size limit does not end the program: SIGXFSZ is ignored, so
    the write that would pass the limit fails and is reported ("File too
    large"). A signal that was ignored when the program started (as under
    nohup) stays ignored.

    Everything the handler does is safe in a signal handler. One at a time: the
    signal handlers are the process's own.
*/
class InterruptCleanup
{
public:
    explicit InterruptCleanup (const juce::File& fileToRemove);
    ~InterruptCleanup();

private:
    JUCE_DECLARE_NON_COPYABLE (InterruptCleanup)
};

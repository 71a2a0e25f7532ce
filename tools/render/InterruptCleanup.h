// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/** Removes a file at once when the program is interrupted by SIGINT (Ctrl-C),
    SIGTERM or SIGHUP, and remembers the signal, so that the work in progress
    can stop and the program can then end by that same signal, as shells and
    scripts expect. A signal that was ignored when the program started (as
    under nohup) stays ignored. A second signal ends the program at once.

    One at a time: the signal handlers are the process's own.
*/
class InterruptCleanup
{
public:
    explicit InterruptCleanup (const juce::File& fileToRemove);
    ~InterruptCleanup();

    /** True once one of the signals has arrived. */
    static bool interrupted();

    /** Ends the program by the signal that interrupted it. */
    [[noreturn]] static void endBySignal();

private:
    JUCE_DECLARE_NON_COPYABLE (InterruptCleanup)
};

// SPDX-License-Identifier: AGPL-3.0-or-later
#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>

namespace
{
    /** Xlib's default handler ends the process on any X error. DAWs install
        their own, as a JUCE application does; without a window manager (as on
        the virtual display) window property requests name atoms that do not
        exist, and fail harmlessly.
    */
    int ignoreXError (Display*, XErrorEvent*)
    {
        return 0;
    }
}

// This program is the host: its main thread is the message thread.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    XSetErrorHandler (ignoreXError);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}

// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "HostChecks.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

/** Running the renderer as a user runs it, and what its tests share. */
namespace RenderRuns
{
    using HostChecks::noise;

    struct Run
    {
        int exitCode = -1;
        juce::String output;
    };

    /** Runs a command; its output is standard output and standard error, or standard output only. */
    inline Run run (const juce::StringArray& command, bool standardOutputOnly = false)
    {
        juce::ChildProcess process;
        Run result;

        if (process.start (command, standardOutputOnly ? juce::ChildProcess::wantStdOut
                                                       : juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        {
            result.output = process.readAllProcessOutput();
            process.waitForProcessToFinish (60000);
            result.exitCode = (int) process.getExitCode();
        }

        return result;
    }

    /** The built renderer and bundle, copied where any user may read them: a test
        that runs the renderer as another user must not depend on where the
        checkout lies (a clone in a folder only its owner may enter, as
        mktemp -d makes, is out of that user's reach). Made once per process.
    */
    struct ReadableCopies
    {
        juce::TemporaryFile folderName;
        juce::File folder { folderName.getFile() };
        juce::File renderer { folder.getChildFile ("aurelle-render") };
        juce::File bundle { folder.getChildFile (juce::File (PluginHost::bundlePath()).getFileName()) };

        ReadableCopies()
        {
            folder.createDirectory();
            ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
            juce::File (AURELLE_RENDER).copyFileTo (renderer);
            renderer.setExecutePermission (true);
            juce::File (PluginHost::bundlePath()).copyDirectoryTo (bundle);
        }

        ~ReadableCopies() { folder.deleteRecursively(); }

        static const ReadableCopies& get()
        {
            static const ReadableCopies copies;
            return copies;
        }
    };

    /** Runs the renderer with these arguments, and the built bundle unless they name
        one, after the given command if any (to run it as another user, which
        then runs the readable copies).
    */
    inline Run render (const juce::StringArray& args, const juce::StringArray& runner = {})
    {
        const auto otherUser = ! runner.isEmpty();
        auto command = runner;
        command.add (otherUser ? ReadableCopies::get().renderer.getFullPathName() : juce::String (AURELLE_RENDER));
        command.addArray (args);

        if (! args.contains ("--plugin"))
            command.addArray ({ "--plugin", otherUser ? ReadableCopies::get().bundle.getFullPathName() : PluginHost::bundlePath() });

        return run (command);
    }

    /** A pluck-like burst: decaying noise, then silence. */
    inline juce::AudioBuffer<float> burst (int numChannels, int numSamples)
    {
        auto buffer = noise (numChannels, numSamples);
        for (int c = 0; c < numChannels; ++c)
            buffer.applyGainRamp (c, 0, numSamples / 4, 0.5f, 0.0f);
        buffer.clear (numSamples / 4, numSamples - numSamples / 4);
        return buffer;
    }

    /** The end of the tail: the index just past the last sample at or above -90 dBFS. */
    inline int endOfSound (const juce::AudioBuffer<float>& buffer)
    {
        for (int i = buffer.getNumSamples(); --i >= 0;)
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                if (std::abs (buffer.getSample (c, i)) >= 3.1622776e-5f)
                    return i + 1;

        return 0;
    }

    /** The renderer's limit on the ring-out, as its usage and the README give it. */
    inline constexpr double longestRingOutSeconds = 34.5;

    /** Permissions do not bind root: a test of them runs the renderer as nobody. */
    inline const bool runsAsRoot = ::geteuid() == 0;
    inline const juce::StringArray asUser = runsAsRoot ? juce::StringArray { "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups" }
                                                : juce::StringArray {};

    /** Hands a file to the user the renderer runs as. */
    inline void giveToUser (const juce::File& file)
    {
        if (runsAsRoot)
        {
            ASSERT_EQ (::lchown (file.getFullPathName().toRawUTF8(), 65534, 65534), 0);
        }
    }

    inline mode_t modeOf (const juce::File& file)
    {
        struct stat info {};
        ::stat (file.getFullPathName().toRawUTF8(), &info);
        return info.st_mode & 07777;
    }

    /** Each test's own folder, removed with everything in it afterwards. A
        TemporaryFile lends it a fresh name in the system's temporary folder;
        it never makes a file of that name itself.
    */
    struct RenderTests : public testing::Test
    {
        juce::TemporaryFile folderName;
        juce::File folder { folderName.getFile() };

        RenderTests()         { folder.createDirectory(); }
        ~RenderTests() override { folder.deleteRecursively(); }
    };
}

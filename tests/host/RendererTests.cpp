// SPDX-License-Identifier: AGPL-3.0-or-later
// aurelle-render, run as a user runs it, on files the tests write.

#include "HostChecks.h"
#include "InputFile.h"
#include "RenderRuns.h"
#include "TestAudioFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <pty.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace HostChecks;
using namespace RenderRuns;
using namespace TestAudioFiles;

//==============================================================================
TEST_F (RenderTests, SettingsReachThePluginAsItsSavedState)
{
    // Float WAV in and out, so the output can be compared bit for bit with the engine.
    constexpr double rate = 48000.0;
    // The fixture's own folder is writable and is removed with everything in it after the test, so
    // the input and output files need no cleanup here.
    const auto input = folder.getChildFile ("dry.wav");
    // A burst of 24000 frames is half a second at 48 kHz: a decaying quarter (6000 frames) and
    // then silence. With 32 bits per sample the input and output stay floats, so the output can be
    // compared bit for bit.
    write (input, { burst (2, 24000), rate, 32 });
    // The reference starts from the samples read back from the file, exactly as the renderer
    // decodes them, and not from the in-memory burst.
    const auto dry = read (input).buffer;

    // Each case pairs the renderer's options with the Settings the reference engine must get. An
    // empty Settings stands for the defaults, and the case with no options is checked against it.
    const struct { juce::StringArray args; Settings settings; } cases[] = {
        { {},                                                                          {} },
        { { "--room-size", "0.9", "--width", "0.8", "--damping", "0.2", "--wet", "0.3", "--dry", "0.6" },
                                      { { Setting::roomSize, 0.9f }, { Setting::width, 0.8f }, { Setting::damping, 0.2f },
                                        { Setting::wetLevel, 0.3f }, { Setting::dryLevel, 0.6f } } },
        { { "--wet", "0", "--dry", "0.25" },  { { Setting::wetLevel, 0.0f }, { Setting::dryLevel, 0.25f } } },
        { { "--off", "--room-size", "1" },    { { Setting::reverbOn, 0.0f }, { Setting::roomSize, 1.0f } } },
    };

    // All cases share one input and one output name. Each render replaces the previous case's
    // output, so every read sees only the current case.
    for (const auto& c : cases)
    {
        // The trace shows the options of a failing case, for example "--wet 0 --dry 0.25".
        SCOPED_TRACE (c.args.joinIntoString (" ").toStdString());
        // The name is the same in every case. The renderer writes over the file, as another test
        // checks, so no deletion is needed between cases.
        const auto outputFile = folder.getChildFile ("wet.wav");

        // The two file names come first and the options follow them. A GNU-style command line
        // takes options after operands too.
        juce::StringArray args { input.getFullPathName(), outputFile.getFullPathName() };
        args.addArray (c.args);
        // render adds "--plugin" with the built bundle, because none of these option lists names
        // one.
        const auto run = render (args);
        // run gathers standard output and standard error together, so a failed render prints the
        // renderer's own reason.
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto wet = read (outputFile);
        // The input is stereo, so the output must be stereo. The rate and the 32-bit sample size
        // are kept from the input.
        ASSERT_EQ (wet.buffer.getNumChannels(), 2);
        EXPECT_EQ (wet.sampleRate, rate);
        EXPECT_EQ (wet.bitsPerSample, 32);

        // What the engine gives for the same settings, with room to ring out.
        juce::Reverb reference;
        // engineParameters turns the test's Settings into juce::Reverb parameters. The renderer
        // must match the framework engine fed the same values.
        reference.setParameters (TestSignals::engineParameters (c.settings));
        // The engine's filters depend on the sample rate, so it must be the input's 48 kHz or the
        // two outputs would differ.
        reference.setSampleRate (rate);
        // The reference gets exactly the wet output's length. It rings out for as many samples as
        // the renderer did, and both buffers can then be compared sample for sample.
        juce::AudioBuffer<float> expected (2, wet.buffer.getNumSamples());
        // Clearing leaves silence after the copied input, and the reference tail rings out into
        // that silence.
        expected.clear();
        // The input is copied channel by channel, up to whichever buffer is shorter. A
        // switched-off render has the input's length, so then nothing is dropped.
        for (int ch = 0; ch < 2; ++ch)
            expected.copyFrom (ch, 0, dry, ch, 0, std::min (dry.getNumSamples(), expected.getNumSamples()));
        // With the foot switch off the expected output is the input itself, padded to the wet
        // length. That length equals the input's, as checked below, so the comparison is exact.
        if (c.settings.isOn())
            reference.processStereo (expected.getWritePointer (0), expected.getWritePointer (1), expected.getNumSamples());

        // identicalChannel compares bits, not levels within a tolerance. Any difference in
        // parameter mapping or block processing shows up here.
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_TRUE (identicalChannel (wet.buffer, expected, ch)) << "channel " << ch;

        // Switched off, the output has the input's length. Else the reverb rings
        // out after the input, and stops a tenth of a second after it has gone quiet.
        const auto maxLength = dry.getNumSamples() + (int) std::ceil (longestRingOutSeconds * rate);
        // The ceiling is the input plus the renderer's ring-out limit: 24000 + ceil(34.5 × 48000)
        // = 24000 + 1656000 = 1680000 frames.
        EXPECT_LE (wet.buffer.getNumSamples(), maxLength);
        // Switched on, the output ends 4800 frames (a tenth of a second) after its last sample at
        // or above -90 dBFS, but never before the input ends. With wet 0 the burst's audible part
        // ends near frame 6000, and 6000 + 4800 < 24000, so the output has the input's 24000
        // frames.
        EXPECT_EQ (wet.buffer.getNumSamples(), c.settings.isOn() ? std::max (dry.getNumSamples(), endOfSound (wet.buffer) + (int) (rate / 10))
                                                             : dry.getNumSamples())
            << "quiet for " << wet.buffer.getNumSamples() - endOfSound (wet.buffer) << " samples at the end";

        // The tail check applies only when reverb is on and heard. With wet at 0 the output is the
        // dry signal alone, and it goes quiet inside the input.
        if (c.settings.isOn() && c.settings[Setting::wetLevel] > 0.0f)
        {
            // With reverb heard, the sound must last past 24000 + 24000 = 48000 frames, half a
            // second beyond the end of the input.
            EXPECT_GT (endOfSound (wet.buffer), dry.getNumSamples() + (int) rate / 2);
        }
    }
}

// Each case uses a different container, channel count, rate and bit depth. The output's extension
// matches the input's, so the format is chosen from the output name.
TEST_F (RenderTests, KeepsTheChannelsRateAndTypeOfTheInput)
{
    // FLAC is covered at 16 and 24 bits, mono and stereo. WAV and AIFF are covered once each.
    const struct { const char* name; int channels; double rate; int bits; } cases[] = {
        { "mono.wav",    1, 44100.0, 16 },
        { "stereo.aiff", 2, 96000.0, 24 },
        { "mono.flac",   1, 22050.0, 16 },
        { "stereo.flac", 2, 48000.0, 24 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = folder.getChildFile (c.name);
        const auto output = folder.getChildFile (juce::String ("wet-") + c.name);
        // The rate is cast before the division: for 44100 Hz the file holds 44100 / 4 = 11025
        // frames, and for 22050 Hz it holds 5512.
        const auto numSamples = (int) c.rate / 4;
        // The bits field sets the sample size written, and the output must report the same number
        // of bits.
        write (input, { burst (c.channels, numSamples), c.rate, c.bits });

        // A small room keeps each render short. The lower bound below still needs a tail and the
        // trailing tenth of a second.
        const auto run = render ({ input.getFullPathName(), output.getFullPathName(), "--room-size", "0.3" });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        // The renderer's report names the output path, so the user can see where it wrote.
        EXPECT_TRUE (run.output.contains (output.getFullPathName()));

        const auto wet = read (output);
        EXPECT_EQ (wet.buffer.getNumChannels(), c.channels);
        EXPECT_EQ (wet.sampleRate, c.rate);
        EXPECT_EQ (wet.bitsPerSample, c.bits);
        // The output is longer than the input by more than a tenth of a second, the quiet stretch
        // kept after the tail.
        EXPECT_GT (wet.buffer.getNumSamples(), numSamples + (int) c.rate / 10);
        // For room size 0.3 the tail stays well under 13 s past the input, far below the general
        // ring-out limit.
        EXPECT_LT (wet.buffer.getNumSamples(), numSamples + (int) (13.0 * c.rate));
        // &c - cases is the index of the case. After case k, the folder holds k + 1 inputs and k +
        // 1 outputs, so 2k + 2 files. For the third case that is 6, which leaves no temporary file
        // behind.
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), 2 * (int) (&c - cases) + 2)
            << "only inputs and outputs in the folder";
    }
}

// Every refused command is checked for its exit status and message. The whole folder is compared
// byte for byte after each run, so a failure must leave no partial output or temporary file and
// must not touch any input.
TEST_F (RenderTests, FailsClearlyAndLeavesEveryFileAsItWas)
{
    // A valid 0.1 s stereo file serves as the input of the command-line cases and as the target of
    // the links.
    const auto good = folder.getChildFile ("good.wav");
    write (good, { burst (2, 4800), 48000.0, 16 });

    // Text in a file with a .wav name: the extension must not make the renderer take it for audio.
    const auto text = folder.getChildFile ("text.wav");
    text.replaceWithText ("not audio");

    // Six channels of valid audio, refused because only mono and stereo can be rendered.
    const auto surround = folder.getChildFile ("surround.wav");
    write (surround, { noise (6, 4800), 48000.0, 16 });

    // A stereo file with zero frames: its header is valid but it holds no audio.
    const auto empty = folder.getChildFile ("empty.wav");
    writeIntegers (empty, { {}, {} }, 16, 48000.0);

    // The same file under other names, and a folder where the output would go.
    const auto symbolicLink = folder.getChildFile ("link.wav");
    // A symbolic link to the input: used as the output, it would overwrite the input through
    // another name.
    ASSERT_TRUE (good.createSymbolicLink (symbolicLink, true));
    const auto hardLink = folder.getChildFile ("hard.wav");
    // A hard link shares the input's file on disk under a second name. The expected message shows
    // the renderer recognises it as the input even though the path differs.
    ASSERT_EQ (::link (good.getFullPathName().toRawUTF8(), hardLink.getFullPathName().toRawUTF8()), 0);
    // A folder with an audio file's name, used as an input and as an output.
    const auto outputFolder = folder.getChildFile ("folder.wav");
    ASSERT_TRUE (outputFolder.createDirectory());
    const auto pipe = folder.getChildFile ("pipe.wav");
    // A FIFO named like a WAV file. Opening it for reading would wait for a writer, and the
    // expected messages show it is refused as a pipe instead.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0);

    // Headers that give sample rates the plug-in cannot serve.
    const auto withRate = [this] (juce::uint32 rate)
    {
        // Each rate gets its own file name, so files made for different cases do not overwrite one
        // another before the snapshot.
        const auto file = folder.getChildFile ("rate-" + juce::String (rate) + ".wav");
        // A valid mono 16-bit file at 48 kHz. Only its rate field is changed afterwards.
        writeIntegers (file, { testIntegers (16, 4800, 1) }, 16, 48000.0);
        // In a WAV format chunk the sample rate sits 12 bytes after the "fmt " id: 4 for the id, 4
        // for the size, 2 for the format tag and 2 for the channel count.
        overwrite (file, find (file, "fmt ") + 12, littleEndian32 (rate));
        return file.getFullPathName();
    };

    // Encodings the renderer names but does not read, as sox writes them, and odd headers.
    const auto converted = [&] (const char* name, const char* soxEncoding)
    {
        // This helper runs when the cases table is built, before the snapshot, so the converted
        // files count as existing inputs.
        const auto file = folder.getChildFile (name);
        // sox must be on the PATH. The shell helper runs the command line as given, with the paths
        // quoted.
        shell ("sox " + quoted (good) + " -e " + soxEncoding + " " + quoted (file));
        return file.getFullPathName();
    };

    // Writes the given bytes as they are and returns the path, for headers made by hand.
    const auto built = [this] (const char* name, const Bytes& bytes)
    {
        const auto file = folder.getChildFile (name);
        save (file, bytes);
        return file.getFullPathName();
    };

    // A mono AIFF of 4 frames at 16 bits whose 10-byte rate field is given. The 8 zero bytes of
    // sound data are 4 frames of 2 bytes each.
    const auto aiffWithRate = [&] (const char* name, const Bytes& rate)
    {
        return built (name, aiffFile (1, rate, 16, 4, Bytes (8, 0)));
    };

    // A copy of the stereo input whose channel-count field is then set to its largest value.
    const auto manyChannels = folder.getChildFile ("65535-channels.wav");
    ASSERT_TRUE (good.copyFileTo (manyChannels));
    // The channel count follows "fmt " at 10 bytes: id, size and format tag. 0xffff gives the
    // 65535 channels named in the message.
    overwrite (manyChannels, find (manyChannels, "fmt ") + 10, { 0xff, 0xff });

    // 100000 random bytes with a fixed seed, so every run sees the same noise under an .mp3 name,
    // which must not decode as audio.
    const auto noiseFile = folder.getChildFile ("noise.mp3");
    {
        juce::MemoryBlock bytes (100000);
        juce::Random (7).fillBitsRandomly (bytes.getData(), bytes.getSize());
        ASSERT_TRUE (noiseFile.replaceWithData (bytes.getData(), bytes.getSize()));
    }

    // A file of zero bytes: it has no header at all, yet it is reported as holding no audio.
    const auto zeroBytes = folder.getChildFile ("zero-bytes.wav");
    ASSERT_TRUE (zeroBytes.create());

    // A folder laid out as a Linux VST3 bundle, whose module is text and not a library.
    const auto fakeBundle = folder.getChildFile ("Fake.vst3");
    fakeBundle.getChildFile ("Contents/x86_64-linux").createDirectory();
    fakeBundle.getChildFile ("Contents/x86_64-linux/Fake.so").replaceWithText ("not a library");
    // A .so file outside any bundle, to check that "--plugin" asks for the bundle.
    const auto looseModule = folder.getChildFile ("Loose.so");
    looseModule.replaceWithText ("not in a bundle");

    // Command-line cases share one valid input and one output path that is never expected to be
    // created.
    const auto in = good.getFullPathName();
    const auto out = folder.getChildFile ("out.wav").getFullPathName();
    const auto missing = folder.getChildFile ("missing.wav").getFullPathName();
    // Exit status 1 is a render that could not be done. Status 2 is a command line that could not
    // be parsed.
    constexpr int failed = 1, badCommandLine = 2;

    // Messages are matched as parts of the output, so a case may give only the distinctive part.
    // Rates 195 and 1000001 sit one step outside the range of 196 to 1000000 Hz. 0xffffffff must
    // print unsigned, as 4294967295. The negative rate sets the top bit of the first byte of
    // 44100's extended float, which the message shows as -44100. The second "--plugin" case puts
    // it first, so render adds no other.
    const struct { juce::StringArray args; int exitCode; juce::String message; } cases[] = {
        { { missing, out },                                                 failed, "no such file" },
        { { text.getFullPathName(), out },                                  failed, "cannot read " + text.getFullPathName() + ": not a WAV, AIFF, FLAC, Ogg Vorbis or MP3 file that can be decoded" },
        { { noiseFile.getFullPathName(), out },                             failed, "not a WAV, AIFF, FLAC, Ogg Vorbis or MP3 file that can be decoded" },
        { { outputFolder.getFullPathName(), out },                          failed, "cannot read " + outputFolder.getFullPathName() + ": it is a folder" },
        { { surround.getFullPathName(), out },                              failed, "has 6 channels: only mono and stereo files can be rendered" },
        { { manyChannels.getFullPathName(), out },                          failed, "has 65535 channels: only mono and stereo" },
        { { empty.getFullPathName(), out },                                 failed, "holds no audio: there is nothing to render" },
        { { zeroBytes.getFullPathName(), out },                             failed, zeroBytes.getFullPathName() + " holds no audio: there is nothing to render" },
        { { converted ("mu-law.wav", "mu-law"), out },                      failed, "mu-law.wav: it uses mu-law encoding; convert it to PCM first" },
        { { converted ("a-law.wav", "a-law"), out },                        failed, "a-law.wav: it uses A-law encoding; convert it to PCM first" },
        { { converted ("ms-adpcm.wav", "ms-adpcm"), out },                  failed, "it uses Microsoft ADPCM encoding; convert it to PCM first" },
        { { converted ("ima-adpcm.wav", "ima-adpcm"), out },                failed, "it uses IMA ADPCM encoding; convert it to PCM first" },
        { { built ("mu-law.aifc", aiffFile (1, extendedFloat (8000), 8, 8, Bytes (8, 0), "ulaw")), out },
                                                                            failed, "mu-law.aifc: it uses mu-law encoding; convert it to PCM first" },
        { { built ("12-bit.wav", waveFile (1, 1, 48000, 12, Bytes (8, 0))), out },
                                                                            failed, "it uses 12-bit samples; convert it to 16- or 24-bit PCM first" },
        { { withRate (0), out },                                            failed, "its sample rate of 0 Hz is outside the plug-in's range, 196 Hz to 1000000 Hz" },
        { { withRate (100), out },                                          failed, "its sample rate of 100 Hz is outside" },
        { { withRate (195), out },                                          failed, "its sample rate of 195 Hz is outside" },
        { { withRate (1000001), out },                                      failed, "its sample rate of 1000001 Hz is outside" },
        { { withRate (0xffffffff), out },                                   failed, "its sample rate of 4294967295 Hz is outside" },
        { { aiffWithRate ("nan-rate.aiff", { 0x7f, 0xff, 0xc0, 0, 0, 0, 0, 0, 0, 0 }), out },
                                                                            failed, "its sample rate is not a number; the plug-in's range is 196 Hz to 1000000 Hz" },
        { { aiffWithRate ("infinite-rate.aiff", { 0x7f, 0xff, 0x80, 0, 0, 0, 0, 0, 0, 0 }), out },
                                                                            failed, "its sample rate is infinite; the plug-in's range" },
        { { aiffWithRate ("negative-rate.aiff", [] { auto rate = extendedFloat (44100); rate[0] |= 0x80; return rate; }()), out },
                                                                            failed, "its sample rate of -44100 Hz is outside" },
        { { aiffWithRate ("fractional-rate.aiff", extendedFloat (195.5)), out },
                                                                            failed, "its sample rate of 195.5 Hz is outside" },
        { { in, out, "--wet", "1.5" },                                      badCommandLine, "--wet needs a value from 0 to 1, not '1.5'" },
        { { in, out, "--room-size", "big" },                                badCommandLine, "--room-size needs a value from 0 to 1" },
        { { in, out, "--damping", "-0.1" },                                 badCommandLine, "--damping needs a value from 0 to 1" },
        { { in, out, "--wet", "." },                                        badCommandLine, "--wet needs a value from 0 to 1, not '.'" },
        { { in, out, "--dry=1e-1" },                                        badCommandLine, "--dry needs a value from 0 to 1, not '1e-1'" },
        { { "--plugin", PluginHost::bundlePath(), in, out, "--width" },    badCommandLine, "aurelle-render: option '--width' requires an argument" },
        { { in, out, "--off=1" },                                           badCommandLine, "option '--off' doesn't allow an argument" },
        { { in, out, "--shimmer" },                                         badCommandLine, "aurelle-render: unrecognized option '--shimmer'\nTry 'aurelle-render --help' for more information." },
        { { in, out, "--f" },                                               badCommandLine, "option '--f' is ambiguous" },
        { { in },                                                           badCommandLine, "expected an input and an output file" },
        { { in, out, folder.getChildFile ("third.wav").getFullPathName() }, badCommandLine, "unexpected argument '" + folder.getChildFile ("third.wav").getFullPathName() + "': give one input and one output file" },
        { { "-", out },                                                     badCommandLine, "cannot use '-': the renderer reads and writes files" },
        { { in, folder.getChildFile ("out.mp4").getFullPathName() },        failed, "must be a .wav, .aiff or .flac" },
        { { in, folder.getChildFile ("out.mp3").getFullPathName() },        failed, "must be a .wav, .aiff or .flac" },
        { { in, folder.getChildFile ("out.flac").getFullPathName(), "--float" }, failed, "--float needs a .wav output" },
        { { in, folder.getChildFile ("no/such/folder/out.wav").getFullPathName() }, failed, "cannot write " + folder.getFullPathName() + "/no/such/folder/out.wav: No such file or directory" },
        { { in, in },                                                       failed, "it is the input file; choose another name for the output" },
        { { in, symbolicLink.getFullPathName() },                           failed, "it is the input file" },
        { { in, hardLink.getFullPathName() },                               failed, "it is the input file" },
        { { in, outputFolder.getFullPathName() },                           failed, "cannot write " + outputFolder.getFullPathName() + ": it is a folder" },
        { { pipe.getFullPathName(), out },                                  failed, "cannot read " + pipe.getFullPathName() + ": it is a pipe or a device, not a file" },
        { { in, pipe.getFullPathName() },                                   failed, "cannot write " + pipe.getFullPathName() + ": it is a pipe or a device" },
        { { in, out, "--plugin", folder.getChildFile ("Nothing.vst3").getFullPathName() }, failed, "cannot load the plug-in: " + folder.getFullPathName() + "/Nothing.vst3 does not exist" },
        { { in, out, "--plugin", fakeBundle.getFullPathName() },            failed, "no VST3 plug-in found in " + fakeBundle.getFullPathName() },
        { { in, out, "--plugin", looseModule.getFullPathName() },           failed, looseModule.getFullPathName() + " is not inside a VST3 bundle; give the bundle" },
    };

    // Every file and folder with its bytes: nothing may appear, vanish or change.
    const auto snapshot = [this]
    {
        // The snapshot maps each path to its bytes. Paths that are not regular files map to an
        // empty block, which records only that they exist.
        std::map<juce::String, juce::MemoryBlock> files;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
        {
            // Only regular files are read: a folder or a pipe is there or not.
            struct stat info {};
            // lstat does not follow links, so the symbolic link is recorded as present and not
            // read through. Skipping the FIFO also keeps the snapshot from waiting on it.
            if (::lstat (f.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode))
                f.loadFileAsData (files[f.getFullPathName()]);
            else
                files[f.getFullPathName()];
        }
        return files;
    };

    // The cases table has already run its helpers, so every input, including the sox-converted and
    // hand-built files, is in this snapshot.
    const auto before = snapshot();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" ").toStdString());

        // render adds the built bundle unless the case names "--plugin" itself.
        const auto result = render (c.args);
        EXPECT_EQ (result.exitCode, c.exitCode);
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
        // Comparing whole maps finds any file that appeared (an output or temporary file),
        // vanished, or changed in its bytes.
        EXPECT_TRUE (snapshot() == before) << "files left behind, removed or changed";
    }
}

// Permission errors must carry the system's own wording, "Permission denied". The test runs the
// renderer as an unprivileged user when it is itself root.
TEST_F (RenderTests, NamesTheSystemsReasonWhenItMayNotReadOrWrite)
{
    // A valid file whose mode is then set to 0, so that no one but root may read it.
    const auto locked = folder.getChildFile ("locked.wav");
    write (locked, { burst (1, 4800), 48000.0, 16 });
    ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0), 0);

    const auto good = folder.getChildFile ("good.wav");
    write (good, { burst (1, 4800), 48000.0, 16 });
    // A folder with mode 0555: it may be listed and entered but not written.
    const auto readOnlyFolder = folder.getChildFile ("read-only");
    ASSERT_TRUE (readOnlyFolder.createDirectory());
    ASSERT_EQ (::chmod (readOnlyFolder.getFullPathName().toRawUTF8(), 0555), 0);

    // asUser is empty unless the test runs as root. Then the renderer runs as uid 65534 from the
    // copies any user may read, because root is not bound by these permissions.
    const auto unreadable = render ({ locked.getFullPathName(), folder.getChildFile ("out.wav").getFullPathName() }, asUser);
    EXPECT_EQ (unreadable.exitCode, 1);
    // The message names the path and the system's reason for refusing the read.
    EXPECT_TRUE (unreadable.output.contains ("cannot read " + locked.getFullPathName() + ": Permission denied")) << unreadable.output;

    // The output path lies inside the read-only folder, so creating any file there must fail.
    const auto out = readOnlyFolder.getChildFile ("out.wav").getFullPathName();
    const auto unwritable = render ({ good.getFullPathName(), out }, asUser);
    EXPECT_EQ (unwritable.exitCode, 1);
    // The write failure is reported with the system's reason, as the read failure was.
    EXPECT_TRUE (unwritable.output.contains ("cannot write " + out + ": Permission denied")) << unwritable.output;
    // Nothing may appear in the folder: no partial output and no temporary file.
    EXPECT_EQ (readOnlyFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    ::chmod (readOnlyFolder.getFullPathName().toRawUTF8(), 0755);
    ::chmod (locked.getFullPathName().toRawUTF8(), 0644);
}

// Each input has a header whose sizes disagree with the data that follows. The output must be
// exactly the frames really present, with a warning only when the header promised more.
TEST_F (RenderTests, ReadsOnlyTheAudioAFileReallyHolds)
{
    // Files written by programs that stream to a pipe (sizes they could not
    // know) and files cut short (the header promises more than is there).
    // With the reverb off, what is there comes out unchanged, and no more.
    constexpr int held = 4800;
    // At 48 kHz the 4800 held frames are the 0.100 s in the warnings, and twice that is 0.200 s.
    constexpr double rate = 48000.0;
    // twice holds 9600 frames a channel. Files cut short are made from it, so what remains is its
    // first part.
    const Integers twice { testIntegers (16, 2 * held, 1), testIntegers (16, 2 * held, 2) };
    // once is the first 4800 frames of each channel of twice. Files of it hold exactly what the
    // whole-file cases should return.
    const Integers once { { twice[0].begin(), twice[0].begin() + held }, { twice[1].begin(), twice[1].begin() + held } };
    // A frame of two 16-bit channels is 4 bytes, so 4800 frames are 19200 data bytes.
    constexpr int bytesPerFrame = 4;

    // A WAV of the held part, with its RIFF and data sizes replaced.
    const auto waveClaiming = [&] (juce::uint32 riffSize, juce::uint32 dataSize)
    {
        // Returns a maker for the case table. The sizes are copied into it because the outer
        // lambda's arguments end with its call.
        return [&, riffSize, dataSize] (const juce::File& f)
        {
            // A correct file first, then only the two size fields are changed.
            writeIntegers (f, once, 16, rate);
            // The RIFF size is the 32-bit little-endian field at offset 4, just after "RIFF".
            overwrite (f, 4, littleEndian32 (riffSize));
            // The data size is the 4 bytes after the "data" id.
            overwrite (f, find (f, "data") + 4, littleEndian32 (dataSize));
        };
    };

    // An RF64 file (the 64-bit WAV) of the held part, claiming these sizes.
    const auto rf64Claiming = [&] (juce::int64 riffSize, juce::int64 dataSize)
    {
        // Builds an RF64 file by hand: "RF64", a placeholder of -1 for the 32-bit size, then a
        // 28-byte ds64 chunk carrying the 64-bit sizes.
        return [&, riffSize, dataSize] (const juce::File& f)
        {
            // The stream's writeInt, writeShort and writeInt64 write little-endian, as WAV and
            // RF64 need.
            juce::MemoryOutputStream out;
            out.write ("RF64", 4);  out.writeInt (-1);  out.write ("WAVE", 4);
            // The ds64 body is the RIFF size, data size and sample count (8 bytes each) and a
            // table length of 0, which makes the 28 bytes.
            out.write ("ds64", 4);  out.writeInt (28);  out.writeInt64 (riffSize);  out.writeInt64 (dataSize);
            // The sample count always says 4800 frames, whatever the two sizes claim.
            out.writeInt64 (held);  out.writeInt (0);
            // A 16-byte PCM format chunk: tag 1, two channels.
            out.write ("fmt ", 4);  out.writeInt (16);  out.writeShort (1);  out.writeShort (2);
            // The byte rate is 48000 × 4 = 192000 bytes a second, the block align is 4 bytes, and
            // there are 16 bits a sample.
            out.writeInt ((int) rate);  out.writeInt ((int) rate * bytesPerFrame);  out.writeShort (bytesPerFrame);  out.writeShort (16);
            // The data chunk's 32-bit size is -1, so only the ds64 sizes can give the data length.
            out.write ("data", 4);  out.writeInt (-1);
            // Frames are interleaved: for each frame, one sample of each channel in turn.
            for (int i = 0; i < held; ++i)
                for (const auto& channel : once)
                    out.writeShort ((short) channel[(size_t) i]);
            // The maker's ASSERT returns from the maker only. A failure there still fails the
            // test, and the case then checks whatever file exists.
            ASSERT_TRUE (f.replaceWithData (out.getData(), out.getDataSize()));
        };
    };

    // What sox writes to a pipe, as in "sox in.wav -t wav - | ...".
    const auto soxThroughAPipe = [&] (const char* type)
    {
        // A maker that lets sox read a WAV from a pipe and write the given type to another pipe.
        // Writing to a pipe, sox cannot go back to set the header sizes.
        return [&, type] (const juce::File& f)
        {
            // The WAV source is made beside the case's file and read through cat, so sox sees a
            // pipe and not a file.
            const auto source = f.getSiblingFile ("source.wav");
            writeIntegers (source, once, 16, rate);
            shell ("cat " + quoted (source) + " | sox -t wav - -t " + type + " - | cat > " + quoted (f));
            // The source is only a step in making the case's file, so it is removed once that file
            // exists.
            source.deleteFile();
        };
    };

    // Each case pairs a file maker with the frames expected back and, when the header
    // over-promises, the end of the expected warning.
    const struct
    {
        const char* name;
        std::function<void (const juce::File&)> make;
        int expectedFrames;         // -1: some whole FLAC frames, fewer than promised
        const char* warning;        // nullptr: none
    } cases[] = {
        { "streamed.wav, sizes 0xffffffff",         waveClaiming (0xffffffff, 0xffffffff), held, nullptr },
        { "streamed.wav, sizes 0",                  waveClaiming (0, 0),                   held, nullptr },
        { "piped.wav, placeholder sizes near 2 GB", waveClaiming (0x7ffff024, 0x7ffff000), held, nullptr },
        { "unsized.wav, RIFF size 0",               waveClaiming (0, held * bytesPerFrame), held, nullptr },
        { "streamed.rf64.wav, sizes -1",            rf64Claiming (-1, -1),                 held, nullptr },
        { "cut.rf64.wav",                           rf64Claiming (100 + 2 * held * bytesPerFrame, 2 * held * bytesPerFrame), held,
          "promises 9600 samples (0.200 s) but the file holds 4800 samples (0.100 s)" },
        { "promises-more.wav", [&] (const juce::File& f)
          {
              // A correct file of 4800 frames.
              writeIntegers (f, once, 16, rate);
              // The data size now claims 38400 bytes, which is 9600 frames.
              overwrite (f, find (f, "data") + 4, littleEndian32 (2 * held * bytesPerFrame));
          }, held, "promises 9600 samples (0.200 s) but the file holds 4800 samples (0.100 s)" },
        { "cut.wav", [&] (const juce::File& f)
          {
              // All 9600 frames are written, so the header promises them.
              writeIntegers (f, twice, 16, rate);
              // The file keeps the header, 4800 frames and 3 more bytes. Three bytes are less than
              // a 4-byte frame, so the partial frame must be dropped and 4800 frames come back.
              keepFirstBytes (f, find (f, "data") + 8 + held * bytesPerFrame + 3);
          }, held, "promises 9600 samples (0.200 s) but the file holds 4800 samples (0.100 s)" },
        { "cut.aiff", [&] (const juce::File& f)
          {
              // An AIFF holding all 9600 frames, so its COMM chunk promises them.
              writeIntegers (f, twice, 16, rate);
              // The SSND chunk has 16 bytes before its samples (id, size, offset and block size),
              // so the cut keeps exactly 4800 frames.
              keepFirstBytes (f, find (f, "SSND") + 16 + held * bytesPerFrame);
          }, held, "promises 9600 samples (0.200 s) but the file holds 4800 samples (0.100 s)" },
        { "piped.aiff, placeholder sizes", [&] (const juce::File& f)
          {
              // AIFF fields are big-endian. The three overwrites give placeholder sizes far larger
              // than the file.
              writeIntegers (f, once, 16, rate);
              // The FORM size at offset 4.
              overwrite (f, 4, bigEndian32 (0x7f000050));
              // The COMM frame count, 10 bytes after "COMM": id, size and channel count.
              overwrite (f, find (f, "COMM") + 10, bigEndian32 (0x1fc00000));
              // The SSND size, 4 bytes after its id.
              overwrite (f, find (f, "SSND") + 4, bigEndian32 (0x7f000008));
          }, held, nullptr },
        { "cut.flac", [&] (const juce::File& f)
          {
              // A FLAC file whose stream information promises 9600 frames.
              writeIntegers (f, twice, 16, rate);
              // Cut in half, it ends inside a frame. Only whole frames can be decoded, so the
              // exact count is not known in advance and the case expects -1.
              keepFirstBytes (f, f.getSize() / 2);
          }, -1, "promises 9600 samples (0.200 s) but the file holds " },
        { "streamed.flac, no sample count", [&] (const juce::File& f)
          {
              // A correct FLAC file of 4800 frames.
              writeIntegers (f, once, 16, rate);
              // The file is loaded to keep the upper half of byte 21, which belongs to the field
              // before the sample count.
              juce::MemoryBlock data;
              f.loadFileAsData (data);
              // In FLAC stream information the 36-bit total sample count starts in the lower half
              // of byte 21 and fills the next four bytes. Zero there means the count is unknown.
              overwrite (f, 21, { (juce::uint8) (data[21] & 0xf0), 0, 0, 0, 0 });
          }, held, nullptr },
        { "sox-piped.wav", soxThroughAPipe ("wav"), held, nullptr },
        { "sox-piped.aiff", soxThroughAPipe ("aiff"), held, nullptr },
        { "sox-piped.flac", soxThroughAPipe ("flac"), held, nullptr },
    };

    // Each case writes its input, renders it switched off, and checks the warning, the frame count
    // and the samples.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The file name is the case name up to its first comma, so "streamed.wav, sizes 0" writes
        // streamed.wav. The extension chooses how the file is read.
        const auto input = folder.getChildFile (juce::String (c.name).upToFirstOccurrenceOf (",", false, false));
        // The maker writes the input file for this case.
        c.make (input);
        const auto output = folder.getChildFile ("out.wav");

        // Switched off, the renderer passes the frames through unchanged, so the output shows
        // exactly what was read.
        const auto run = render ({ input.getFullPathName(), output.getFullPathName(), "--off" });
        // Every case here must render: a header that claims too much, or too little, is not a
        // reason to refuse.
        ASSERT_EQ (run.exitCode, 0) << run.output;

        if (c.warning != nullptr)
        {
            // The warning names the input path and quotes the header's promise against what the
            // file holds.
            EXPECT_TRUE (run.output.contains (juce::String ("warning: ") + input.getFullPathName() + " is cut short: its header " + c.warning)) << run.output;
        }
        else
        {
            // Files whose sizes are placeholders, and files read in full, must give no warning at
            // all.
            EXPECT_FALSE (run.output.contains ("warning")) << run.output;
        }

        // Reading back as integers compares 16-bit samples exactly, with no float conversion in
        // the way.
        const auto result = readIntegers (output);
        ASSERT_EQ (result.size(), 2u);
        // The output's length in frames, taken from channel 0.
        const auto frames = (int) result[0].size();

        // Cases with an exact expected count check it directly.
        if (c.expectedFrames >= 0)
        {
            EXPECT_EQ (frames, c.expectedFrames);
        }
        else
        {
            // For the cut FLAC file, the frames read must be some but fewer than 9600, and the
            // warning must report that same count.
            EXPECT_TRUE (frames > 0 && frames < 2 * held && run.output.contains ("holds " + juce::String (frames) + " samples")) << frames;
        }

        // Each channel of the output must equal the start of twice. That start is also once, so
        // the check holds for both kinds of file.
        for (size_t ch = 0; ch < 2; ++ch)
        {
            // The three-iterator std::equal compares only as many samples as the output holds.
            EXPECT_TRUE (std::equal (result[ch].begin(), result[ch].end(), twice[ch].begin())) << "channel " << ch;
        }
    }
}

// Inputs made to be bad, run with a time limit. Each must either be refused, with no output file,
// or be rendered at the length it really holds.
TEST_F (RenderTests, DamagedFilesAreRefusedOrReadForWhatTheyHold)
{
    // Files made to be bad, each rendered with the reverb off under a time
    // limit: refused with the reason, or rendered at the length the file
    // really holds. None may crash, hang or write more than that.
    constexpr double rate = 44100.0;
    // 441 frames is 10 ms at 44.1 kHz.
    const Integers held { testIntegers (16, 441, 1), testIntegers (16, 441, 2) };
    // The last argument chooses the byte order. It is false here for WAV's little-endian samples
    // and true below for AIFF's big-endian ones.
    const auto stereo16 = pcmBytes (held, 16, false);

    // A WAV of the held frames with these chunks after its format chunk (and its data), and these format fields.
    const auto wave = [&] (const Bytes& before, const Bytes& after, int bits = 16, int blockAlign = 4, const Bytes& samples = {})
    {
        // An empty samples argument means the 441 stereo 16-bit frames. Explicit samples let a
        // case give data of another size.
        const auto audio = samples.empty() ? stereo16 : samples;
        // The format tag is 3 (float) for 64 bits and 1 (PCM) otherwise. The byte rate always
        // assumes 4 bytes a frame. blockAlign and bits come from the caller, so they can
        // contradict each other.
        const auto body = join ({ id ("WAVE"), id ("fmt "), littleEndian32 (16), littleEndian (bits == 64 ? 3u : 1u, 2), littleEndian (2, 2),
                                  littleEndian32 ((juce::uint32) rate), littleEndian32 ((juce::uint32) rate * 4), littleEndian ((juce::uint64) blockAlign, 2),
                                  littleEndian ((juce::uint64) bits, 2), before, id ("data"), littleEndian32 ((juce::uint32) audio.size()), audio, after });
        // The RIFF size is the body's true size, so only the fields chosen by the case are wrong.
        return join ({ id ("RIFF"), littleEndian32 ((juce::uint32) body.size()), body });
    };

    // An AIFF of the held frames, then more chunks.
    const auto aiff = [&] (const Bytes& after)
    {
        // A valid stereo AIFF of the 441 frames, with big-endian samples.
        auto bytes = aiffFile (2, extendedFloat (rate), 16, 441, pcmBytes (held, 16, true));
        // The extra chunks are appended after all of aiffFile's bytes.
        bytes.insert (bytes.end(), after.begin(), after.end());
        return bytes;
    };

    const auto comm = [] (juce::uint32 frames, int bits)
    {
        // An 18-byte COMM chunk: 2 channels, the frame count, bits a sample and the 10-byte
        // extended rate.
        return join ({ id ("COMM"), bigEndian32 (18), bigEndian (2, 2), bigEndian32 (frames), bigEndian ((juce::uint64) bits, 2), extendedFloat (rate) });
    };

    // MPEG frames of silence: a header, then zeros (no bits allocated).
    const auto mpegFrames = [] (const Bytes& header, int frameBytes, int count, const Bytes& first = {})
    {
        // An optional first frame, such as a Xing frame, comes before the repeated ones.
        Bytes bytes = first;
        for (int i = 0; i < count; ++i)
        {
            bytes.insert (bytes.end(), header.begin(), header.end());
            // Each frame is its 4-byte header followed by zeros up to its length.
            bytes.insert (bytes.end(), (size_t) (frameBytes - 4), 0);
        }
        return bytes;
    };

    // MPEG 1 layer III at 32 kbit/s, 44.1 kHz, mono: 104 bytes; a Xing frame first, counting 1000 frames.
    const Bytes layer3 { 0xff, 0xfb, 0x10, 0xc0 };
    // A layer III frame whose Xing tag claims 1000 frames: 4 header bytes, 17 zero bytes, "Xing",
    // a flags word of 1, the count, and zeros to 104 bytes (104 - 33 = 71). 1000 × 1152 gives the
    // 1152000 samples in the warning.
    const auto xing = join ({ layer3, Bytes (17, 0), id ("Xing"), bigEndian32 (1), bigEndian32 (1000), Bytes (104 - 33, 0) });

    // A FLAC file (by sox) whose header says 8 bits a sample, where the frames hold 16.
    const auto lowered = folder.getChildFile ("lowered-bits.flac");
    // A correct 16-bit FLAC file, whose bits field is then lowered.
    writeIntegers (lowered, held, 16, rate);
    {
        juce::MemoryBlock data;
        lowered.loadFileAsData (data);
        const auto* b = static_cast<const juce::uint8*> (data.getData());
        // Bits a sample, minus one, is a 5-bit field: the lowest bit of byte 20 and the top half
        // of byte 21. Writing 0 and 0x7 stores 7, that is 8 bits, while the frames still hold 16.
        overwrite (lowered, 20, { (juce::uint8) ((b[20] & 0xfe) | 0), (juce::uint8) ((b[21] & 0x0f) | 0x70) });
    }

    // A FLAC file of a few frames with one byte in the middle changed: that
    // frame renders as silence, the others as they are.
    const auto changedByte = folder.getChildFile ("changed-byte.flac");
    // 20000 frames, so several FLAC frames exist and one damaged in the middle leaves the rest
    // intact.
    writeIntegers (changedByte, { testIntegers (16, 20000, 3), testIntegers (16, 20000, 4) }, 16, rate);
    // One byte in the middle of the file is replaced. The case expects all 20000 frames and an MD5
    // mismatch warning.
    overwrite (changedByte, changedByte.getSize() / 2, { 0x55 });

    // Builds the reason after "it is damaged:", so each case states only its own detail.
    const auto damaged = [] (const char* what) { return juce::String ("it is damaged: ") + what; };
    // A correct WAV whose first 36 bytes, the RIFF header (12) and format chunk (24), make the
    // no-data case.
    const auto plainWave = wave ({}, {});

    // A case's message is either the reason for a refusal or a warning on a render that succeeds.
    const struct
    {
        const char* name;
        Bytes bytes;            // empty: the file is made above
        int expectedFrames;     // 0: refused
        juce::String message;   // in the output: the reason for a refusal, or a warning
    } cases[] = {
        { "second-comm.aiff",        aiff (comm (441, 0)),                                      0,   damaged ("it has two COMM chunks") },
        { "huge-second-comm.aiff",   aiff (comm (0x7fffffff, 16)),                              0,   damaged ("it has two COMM chunks") },
        { "no-ssnd.aiff",            join ({ id ("FORM"), bigEndian32 (30), id ("AIFF"), comm (44100, 16) }),
                                                                                                0,   damaged ("it has no SSND chunk, so no sound data") },
        { "block-align-0.wav",       wave ({}, {}, 16, 0),                                      0,   damaged ("its format chunk gives 0 bytes a frame for 2 channels of 16 bits, not 4") },
        { "float64-block-align.wav", wave ({}, {}, 64, 2, Bytes (441 * 16, 0)),                 0,   damaged ("its format chunk gives 2 bytes a frame for 2 channels of 64 bits, not 16") },
        { "huge-cue-chunk.wav",      wave (join ({ id ("cue "), littleEndian32 (0x7fffffff), Bytes (4, 0) }), {}),
                                                                                                0,   damaged ("its 'cue' chunk runs past the end of the file") },
        { "no-data.wav",             Bytes (plainWave.begin(), plainWave.begin() + 36), 0,   damaged ("it has no data chunk, so no sound data") },
        { "cut-in-list.wav",         wave ({}, join ({ id ("LIST"), littleEndian32 (100), id ("adtl") })),
                                                                                                441, {} },
        { "huge-smpl-after.wav",     wave ({}, join ({ id ("smpl"), littleEndian32 (0x7fffffff), Bytes (36, 0) })),
                                                                                                441, {} },
        { "xing-claims-more.mp3",    mpegFrames (layer3, 104, 21, xing),                        21 * 1152,
          "is cut short: its header promises 1152000 samples (26.122 s) but the file holds 24192 samples (0.549 s)" },
        { "layer1.mp3",              mpegFrames ({ 0xff, 0xff, 0x10, 0xc0 }, 32, 30),           30 * 384, {} },
        { "mpeg2-layer3.mp3",        mpegFrames ({ 0xff, 0xf3, 0x10, 0xc0 }, 26, 40),           40 * 576, {} },
        { "lowered-bits.flac",       {},                                                        441,
          "lowered-bits.flac is damaged: its stream information gives 8-bit samples, its frames hold 16-bit ones" },
        { "changed-byte.flac",       {},                                                        20000,
          "changed-byte.flac does not match its own MD5 signature: its audio is damaged" },
    };

    // Each case writes its file unless it was made above, renders it, and checks the status, the
    // message and the output.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = folder.getChildFile (c.name);

        // An empty byte list marks the FLAC files made earlier, which must not be overwritten.
        if (! c.bytes.empty())
            save (input, c.bytes);

        const auto output = folder.getChildFile ("out.wav");
        // The output from the previous case is removed, so that a refused case cannot pass on a
        // file another case wrote.
        output.deleteFile();

        // timeout kills a renderer that hangs after 60 s. The exit status it then gives matches
        // neither 0 nor 1, so a hang fails the case.
        const auto result = run ({ "timeout", "--signal=KILL", "60", AURELLE_RENDER, input.getFullPathName(), output.getFullPathName(),
                                   "--off", "--plugin", PluginHost::bundlePath() });
        // Rendered cases exit 0. Refused ones exit 1, like every failed render.
        EXPECT_EQ (result.exitCode, c.expectedFrames > 0 ? 0 : 1) << result.output;
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;

        if (c.expectedFrames > 0)
        {
            EXPECT_EQ (read (output).buffer.getNumSamples(), c.expectedFrames);
        }
        else
        {
            // A refusal names the input after "cannot read", ahead of the reason checked above.
            EXPECT_TRUE (result.output.contains ("cannot read " + input.getFullPathName() + ": ")) << result.output;
            // A refused input leaves no output file.
            EXPECT_FALSE (output.exists());
        }
    }
}

// The reader is opened in-process and only its last frame is read, so 4.4 GB are never decoded.
TEST_F (RenderTests, ReadsAStreamedWaveBeyond4GBInFull)
{
    // Sparse files: a header, then 4.4 GB of which only the last frame is
    // written. A WAV written to a pipe (both sizes 0xffffffff) reads in full,
    // as the same audio in RF64 does.
    constexpr juce::int64 frames = 550000000;
    // Two 32-bit channels make 8 bytes a frame. 550000000 frames are 4.4 GB, more than a 32-bit
    // size can hold.
    constexpr int bytesPerFrame = 8;
    // A PCM format chunk at 48 kHz for those 8-byte frames.
    const Bytes format = join ({ id ("fmt "), littleEndian32 (16), littleEndian (1, 2), littleEndian (2, 2), littleEndian32 (48000),
                                 littleEndian32 (48000 * bytesPerFrame), littleEndian (bytesPerFrame, 2), littleEndian (32, 2) });
    // The data length as 64 bits: 550000000 × 8 = 4400000000 bytes.
    const auto dataBytes = (juce::uint64) frames * bytesPerFrame;

    // Both headers leave the 32-bit sizes at 0xffffffff. In RF64 the ds64 RIFF size is the data
    // plus 72 header bytes: "WAVE" (4), ds64 (36), fmt (24) and the data chunk header (8).
    const struct { const char* name; Bytes header; } cases[] = {
        { "streamed.wav", join ({ id ("RIFF"), littleEndian32 (0xffffffff), id ("WAVE"), format, id ("data"), littleEndian32 (0xffffffff) }) },
        { "rf64.wav",     join ({ id ("RF64"), littleEndian32 (0xffffffff), id ("WAVE"), id ("ds64"), littleEndian32 (28),
                                  littleEndian (dataBytes + 72, 8), littleEndian (dataBytes, 8), littleEndian ((juce::uint64) frames, 8), littleEndian32 (0),
                                  format, id ("data"), littleEndian32 (0xffffffff) }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile (c.name);
        // Only the header is written here; the rest of the file is made by seeking.
        save (file, c.header);
        {
            // The stream opens the existing file. Moving past its end leaves a hole the file
            // system need not store.
            juce::FileOutputStream out (file);
            // The position of the last frame: the header's size plus 549999999 × 8 bytes.
            ASSERT_TRUE (out.setPosition ((juce::int64) c.header.size() + (frames - 1) * bytesPerFrame));
            // The last frame's left and right samples, written little-endian, so the read below
            // can check the exact values.
            out.writeInt (0x12345678);
            out.writeInt (-0x12345678);
        }

        std::unique_ptr<juce::AudioFormatReader> reader;
        juce::StringArray warnings;
        // The file name given to InputFile::open carries the extension. The stream factory can be
        // called more than once, so each call opens a fresh stream.
        const auto opened = InputFile::open (c.name, [&file] { return std::make_unique<juce::FileInputStream> (file); }, reader, warnings);
        ASSERT_TRUE (opened.wasOk()) << opened.getErrorMessage();
        // The length must be every frame: 550000000, not a count wrapped by a 32-bit size.
        EXPECT_EQ (reader->lengthInSamples, frames);
        // Both headers are the normal form of such files, so no warning may be given.
        EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("\n");

        int left = 0, right = 0;
        int* channels[] = { &left, &right };
        // Reads one frame at index 549999999 into int destinations, which take the 32-bit samples
        // as they are.
        ASSERT_TRUE (reader->read (channels, 2, frames - 1, 1, false));
        EXPECT_EQ (left, 0x12345678);
        EXPECT_EQ (right, -0x12345678);
        // Each sparse file is deleted before the next case is made.
        file.deleteFile();
    }
}

// Checks WAV, AIFF and FLAC on a full disk and under a file-size limit. The error must be the
// system's and no file, not even a temporary one, may be left.
TEST_F (RenderTests, AFullDiskOrAFileSizeLimitIsReportedForEveryOutputType)
{
    // A file system of 256 kB, filled before the render starts (mounted as
    // root, as CI runs), and a file-size limit, which ends a write with
    // SIGXFSZ unless the program stands it.
    const auto input = folder.getChildFile ("in.wav");
    // One second of stereo 16-bit audio, 192000 bytes of samples: too much for both the full disk
    // and a 64 kB limit.
    writeIntegers (input, { testIntegers (16, 48000, 1), testIntegers (16, 48000, 2) }, 16, 48000.0);
    const auto disk = folder.getChildFile ("disk");
    ASSERT_TRUE (disk.createDirectory());

    // Mounting needs root. Without it the whole test is skipped rather than failed.
    if (! runsAsRoot || run ({ "mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", disk.getFullPathName() }).exitCode != 0)
        GTEST_SKIP() << "mounting a small file system needs root";

    {
        // Filler data goes onto the small file system until a write fails. The 1 MB cap stops the
        // loop if the mount ever holds more.
        juce::FileOutputStream filler (disk.getChildFile ("filler"));
        const std::vector<char> block (4096, 1);
        // Flushing after each block makes a full disk show as a failed write within this loop.
        while (filler.write (block.data(), block.size()) && filler.getPosition() < (1 << 20))
            filler.flush();
    }

    // The three output types the renderer writes, each with its own writer.
    for (const auto* type : { "wav", "aiff", "flac" })
    {
        // Each type runs on the full disk and against the size limit.
        for (const auto fullDisk : { true, false })
        {
            SCOPED_TRACE (juce::String (type) + (fullDisk ? " on a full disk" : " beyond a file-size limit"));
            // On the full disk the output goes onto the mount; under the limit it goes into the
            // ordinary folder.
            const auto output = (fullDisk ? disk : folder).getChildFile (juce::String ("out.") + type);
            juce::StringArray command;

            // prlimit starts the renderer with a 65536-byte file-size limit. A write past that
            // raises SIGXFSZ, which ends the process unless it is handled.
            if (! fullDisk)
                command.addArray ({ "prlimit", "--fsize=65536" });

            // The renderer is run directly, with the built bundle named, after prlimit when there
            // is one.
            command.addArray ({ AURELLE_RENDER, input.getFullPathName(), output.getFullPathName(), "--plugin", PluginHost::bundlePath() });
            const auto result = run (command);
            // Exit status 1 shows the renderer ended normally, not killed by SIGXFSZ.
            EXPECT_EQ (result.exitCode, 1) << result.output;
            // The message carries the system's text for each cause.
            EXPECT_TRUE (result.output.contains ("cannot write " + output.getFullPathName() + ": "
                                                 + (fullDisk ? "No space left on device" : "File too large"))) << result.output;
            // The output must not exist, not even partly written.
            EXPECT_FALSE (output.exists());
            // Temporary files are named ".aurelle-render-*" beside the output. None may be left in
            // that folder.
            EXPECT_TRUE (output.getParentDirectory().findChildFiles (juce::File::findFiles, false, ".aurelle-render-*").isEmpty());
        }
    }

    // The mount is removed so the fixture can delete the folder.
    EXPECT_EQ (run ({ "umount", disk.getFullPathName() }).exitCode, 0);
}

// Two ways to unity gain, over each sample size and container. The integer samples must come back
// unchanged, or shifted left when FLAC raises 8 bits to 16.
TEST_F (RenderTests, IntegerOutputGivesBackTheInputAtUnityGain)
{
    // Off, and dry at unity (0.5 is a gain of 1) with no wet signal. FLAC
    // output holds 16 or 24 bits: 8-bit samples come back as 16-bit ones.
    const juce::StringArray unityGain[] = { { "--off" }, { "--wet", "0", "--dry", "0.5" } };
    // outputBits is the size written. It differs from the input only for 8-bit FLAC, since FLAC
    // output holds 16 or 24 bits.
    const struct { const char* name; int bits, outputBits; } cases[] = {
        { "in8.wav", 8, 8 },   { "in16.wav", 16, 16 },  { "in24.wav", 24, 24 },  { "in32.wav", 32, 32 },
        { "in8.aiff", 8, 8 },  { "in16.aiff", 16, 16 }, { "in24.aiff", 24, 24 }, { "in32.aiff", 32, 32 },
        { "in8.flac", 8, 16 }, { "in16.flac", 16, 16 }, { "in24.flac", 24, 24 },
    };

    for (const auto& c : cases)
    {
        const auto input = folder.getChildFile (c.name);
        // 9000 frames of test integers a channel at the case's sample size, with a different seed
        // for each channel.
        const Integers samples { testIntegers (c.bits, 9000, 3), testIntegers (c.bits, 9000, 4) };
        writeIntegers (input, samples, c.bits, 44100.0);

        // Each input is rendered with the switch off and with dry at 0.5 and wet at 0.
        for (const auto& args : unityGain)
        {
            SCOPED_TRACE (juce::String (c.name) + " " + args.joinIntoString (" "));
            // The output keeps the input's extension, so the container is unchanged.
            const auto output = folder.getChildFile (juce::String ("out-") + c.name);
            juce::StringArray command { input.getFullPathName(), output.getFullPathName() };
            command.addArray (args);

            const auto result = render (command);
            ASSERT_EQ (result.exitCode, 0) << result.output;
            // At unity gain no sample can go beyond full scale.
            EXPECT_FALSE (result.output.contains ("clipped")) << result.output;
            EXPECT_EQ (read (output).bitsPerSample, c.outputBits);

            const auto written = readIntegers (output);
            ASSERT_EQ (written.size(), 2u);
            for (size_t ch = 0; ch < 2; ++ch)
            {
                // Only the switched-off render keeps exactly the input's length. With wet at 0 the
                // output may run longer, so only a lower bound is checked below.
                if (args.contains ("--off"))
                {
                    EXPECT_EQ (written[ch].size(), samples[ch].size());
                }

                // ASSERT stops the channel before std::equal could read past the output's end.
                ASSERT_GE (written[ch].size(), samples[ch].size());
                // The factor is 1 << (outputBits - bits): 1 for most cases, and 256 for 8-bit
                // FLAC, where an input of 100 must come back as 25600. The multiplication is done
                // in 64 bits.
                EXPECT_TRUE (std::equal (samples[ch].begin(), samples[ch].end(), written[ch].begin(),
                                         [&c] (int in, int out) { return (juce::int64) in * (1 << (c.outputBits - c.bits)) == out; }))
                    << "channel " << ch;
            }
        }
    }
}

TEST_F (RenderTests, SaysWhenIntegerOutputClipsAndFloatOutputDoesNot)
{
    // Full-scale noise at the default settings: the dry gain alone is 1.5.
    const auto input = folder.getChildFile ("loud.wav");
    // 12000 frames of 16-bit test integers a channel. These are the full-scale noise that the
    // default dry gain of 1.5 pushes past full scale.
    writeIntegers (input, { testIntegers (16, 12000, 5), testIntegers (16, 12000, 6) }, 16, 48000.0);
    const auto integerOutput = folder.getChildFile ("loud-out.wav");
    const auto floatOutput = folder.getChildFile ("loud-out-float.wav");

    // Default settings and a 16-bit WAV output, whose samples must be clipped.
    const auto clipped = render ({ input.getFullPathName(), integerOutput.getFullPathName() });
    EXPECT_EQ (clipped.exitCode, 0) << clipped.output;
    // The clipping warning gives the peak in dBFS.
    EXPECT_TRUE (clipped.output.contains ("samples went beyond full scale and were clipped (peak +")) << clipped.output;
    // The warning names both remedies: float output, or lower levels.
    EXPECT_TRUE (clipped.output.contains ("use --float for a 32-bit float WAV, or lower --dry and --wet")) << clipped.output;
    // The output keeps the input's 16 bits even though it clipped.
    EXPECT_EQ (read (integerOutput).bitsPerSample, 16);

    // "--float" writes a 32-bit float WAV, which keeps samples beyond full scale.
    const auto unclipped = render ({ input.getFullPathName(), floatOutput.getFullPathName(), "--float" });
    EXPECT_EQ (unclipped.exitCode, 0) << unclipped.output;
    EXPECT_FALSE (unclipped.output.contains ("clipped")) << unclipped.output;
    const auto wet = read (floatOutput);
    EXPECT_EQ (wet.bitsPerSample, 32);
    // A peak above 1.0 shows the samples were kept and not clipped.
    EXPECT_GT (TestSignals::peak (wet.buffer), 1.0f);

    // One sample at 0.75, at twice unity gain.
    const auto single = folder.getChildFile ("single.wav");
    // A single mono 16-bit sample, at frame 100 of 4800.
    std::vector<int> one (4800, 0);
    // 24576 / 32768 = 0.75 of full scale.
    one[100] = 24576;
    writeIntegers (single, { one }, 16, 48000.0);
    // Dry at 1 is twice the unity value of 0.5, so the sample becomes 1.5, and 20 log10 1.5 = +3.5
    // dBFS.
    const auto once = render ({ single.getFullPathName(), folder.getChildFile ("single-out.wav").getFullPathName(), "--wet", "0", "--dry", "1" });
    // The warning is in the singular for a count of one.
    EXPECT_TRUE (once.output.contains ("warning: 1 sample went beyond full scale and was clipped (peak +3.5 dBFS)")) << once.output;
}

TEST_F (RenderTests, RingsOutToMinus90dBFSFromTheLoudestSettings)
{
    // Full-scale noise at room size 1, no damping: far longer than the 60 dB
    // tail the plug-in reports, yet within the renderer's limit.
    constexpr double rate = 48000.0;
    // Half a second of noise in a 32-bit file.
    const auto input = folder.getChildFile ("noise.wav");
    write (input, { noise (2, 24000), rate, 32 });
    const auto output = folder.getChildFile ("wet.wav");

    // The loudest, longest settings: largest room, no damping, full wet, dry and width.
    const auto run = render ({ input.getFullPathName(), output.getFullPathName(),
                               "--room-size", "1", "--damping", "0", "--wet", "1", "--dry", "1", "--width", "1" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto wet = read (output).buffer;
    // The output is longer than the input plus the tail length the loaded plug-in reports.
    EXPECT_GT (wet.getNumSamples(), 24000 + (int) (PluginHost::load()->getTailLengthSeconds() * rate));
    // It stays within the limit: 24000 + ceil(34.5 × 48000) = 1680000 frames.
    EXPECT_LE (wet.getNumSamples(), 24000 + (int) std::ceil (longestRingOutSeconds * rate));
    // The output still ends exactly 4800 frames after its last sample at or above -90 dBFS.
    EXPECT_EQ (wet.getNumSamples(), endOfSound (wet) + (int) (rate / 10));
}

TEST_F (RenderTests, AnInterruptedRenderLeavesNothingAndEndsByItsSignal)
{
    // Twenty minutes of silence: a small file that takes a while to render.
    const auto input = folder.getChildFile ("long.flac");
    {
        // One block of 65536 silent frames, written again and again.
        juce::AudioBuffer<float> silence (1, 1 << 16);
        silence.clear();
        // The writer comes from the test helpers. It is destroyed at the end of the block, which
        // finishes the file before it is read.
        auto writer = createWriter (input, 48000.0, 1, 16);
        ASSERT_NE (writer, nullptr);
        // Writing stops at the first block boundary past 48000 × 1200 = 57600000 frames, which is
        // 879 blocks or 57606144 frames.
        for (int written = 0; written < 48000 * 1200; written += silence.getNumSamples())
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (silence, 0, silence.getNumSamples()));
    }

    // The renderer's standard error goes here, so its last words can be read after the signal.
    const auto log = folder.getChildFile ("log.txt");

    // Ctrl-C, kill, a closed terminal, Ctrl-\, and a crash (SIGILL, which the
    // sanitizers leave alone: they report SIGSEGV, SIGBUS and SIGFPE themselves).
    // SIGQUIT and SIGILL would leave a core file: none is made.
    const int signals[] = { SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGILL };
    // A limit of zero stops core files from this process. The spawned renderer inherits it.
    const rlimit noCore {};
    ASSERT_EQ (::setrlimit (RLIMIT_CORE, &noCore), 0);

    // One renderer is spawned and signalled for each signal in turn.
    for (const auto signal : signals)
    {
        // strsignal gives a readable name for the trace, such as "Interrupt".
        SCOPED_TRACE (strsignal (signal));

        const std::string program = AURELLE_RENDER, in = input.getFullPathName().toStdString(),
                          out = folder.getChildFile ("out.wav").getFullPathName().toStdString(),
                          flag = "--plugin", bundle = PluginHost::bundlePath().toStdString();
        // posix_spawn takes a null-terminated argv of non-const strings. The std::strings outlive
        // the spawn.
        char* argv[] = { const_cast<char*> (program.c_str()), const_cast<char*> (in.c_str()), const_cast<char*> (out.c_str()),
                         const_cast<char*> (flag.c_str()), const_cast<char*> (bundle.c_str()), nullptr };

        // The signals' default actions in the renderer, whatever this test inherited.
        posix_spawnattr_t attributes;
        // The spawn attributes reset the listed signals to their default actions in the child. A
        // signal ignored by whatever started the test would otherwise stay ignored across exec.
        posix_spawnattr_init (&attributes);
        sigset_t defaults;
        sigemptyset (&defaults);
        for (auto s : signals)
            sigaddset (&defaults, s);
        posix_spawnattr_setsigdefault (&attributes, &defaults);
        // Without this flag the default set above would not be applied.
        posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF);

        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init (&files);
        // The child's standard error is opened on the log file, truncated for each signal.
        posix_spawn_file_actions_addopen (&files, STDERR_FILENO, log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

        pid_t pid = 0;
        // The child gets this process's environment. Its standard output stays this process's.
        ASSERT_EQ (posix_spawn (&pid, program.c_str(), &files, &attributes, argv, environ), 0);
        posix_spawn_file_actions_destroy (&files);
        // The attribute and file-action objects are only needed for the spawn.
        posix_spawnattr_destroy (&attributes);

        // Interrupted once the output is on its way: the renderer's temporary
        // file, ".aurelle-render-<random>.tmp" beside the output, has appeared.
        const auto started = juce::Time::getMillisecondCounter();
        // The test waits, for up to 60 s, for the temporary file to appear in the output's folder,
        // so the signal arrives mid-render.
        while (folder.findChildFiles (juce::File::findFiles, false, ".aurelle-render-*").isEmpty()
               && juce::Time::getMillisecondCounter() - started < 60000)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        // The extra 100 ms let the render write into the temporary file.
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        // Sends this case's signal to the renderer.
        ASSERT_EQ (::kill (pid, signal), 0);

        int status = 0;
        ASSERT_EQ (::waitpid (pid, &status, 0), pid);
        // The renderer must end by the very signal it received, not by an exit code, so the
        // process that started it sees the interruption.
        EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == signal) << "status " << status;
        // Every signal but SIGILL must print the message. For SIGILL only the cleanup and the
        // status are checked.
        EXPECT_EQ (log.loadFileAsString().contains ("interrupted: no output written"), signal != SIGILL) << log.loadFileAsString();

        // Everything left in the folder, by name.
        juce::StringArray left;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            left.add (f.getFileName());
        // The sort is case-sensitive, so the order is fixed.
        left.sort (false);
        // Only the log and the input remain: no output and no temporary file.
        EXPECT_EQ (left.joinIntoString (" "), "log.txt long.flac");
    }
}

TEST_F (RenderTests, WritesTheInputsSampleFormatWhereTheOutputTypeHoldsIt)
{
    // Integers keep their size where the type holds it; floating-point input
    // (decoded MP3 and Ogg Vorbis too) stays floats in WAV and takes 24 bits
    // elsewhere. No chunk beyond those that describe the audio, and sox reads
    // every output without a warning.
    const auto source = folder.getChildFile ("source.wav");
    // A 16-bit stereo source from which sox makes the other inputs.
    write (source, { burst (2, 9600), 48000.0, 16 });
    // sox writes the named file with the given options; with none, the extension chooses the type.
    const auto made = [&] (const char* name, const juce::String& soxOptions)
    {
        shell ("sox " + quoted (source) + " " + soxOptions + " " + quoted (folder.getChildFile (name)));
    };

    // 32-bit integer samples, a size sox is not used for here.
    writeIntegers (folder.getChildFile ("int32.wav"), { testIntegers (32, 9600, 1), testIntegers (32, 9600, 2) }, 32, 48000.0);
    // A mono 8-bit FLAC file.
    writeIntegers (folder.getChildFile ("int8.flac"), { testIntegers (8, 9600, 1) }, 8, 48000.0);
    // A 32-bit float WAV.
    write (folder.getChildFile ("float32.wav"), { burst (2, 9600), 48000.0, 32 });
    made ("sox24.wav", "-b 24");
    made ("float64.wav", "-e floating-point -b 64");
    made ("clip.mp3", {});
    made ("clip.ogg", {});

    // chunks lists the chunk ids expected in order, or nullptr for FLAC, which has no such chunks.
    // Float WAV adds a fact chunk. FLAC takes 24 bits for 32-bit or float input and 16 for 8-bit
    // input.
    const struct { const char* input; const char* output; int bits; bool floatingPoint; const char* chunks; } cases[] = {
        { "int32.wav",   "wav",  32, false, "fmt data" },
        { "int32.wav",   "aiff", 32, false, "COMM SSND" },
        { "int32.wav",   "flac", 24, false, nullptr },
        { "sox24.wav",   "wav",  24, false, "fmt data" },
        { "float32.wav", "wav",  32, true,  "fmt fact data" },
        { "float32.wav", "aiff", 24, false, "COMM SSND" },
        { "float64.wav", "wav",  32, true,  "fmt fact data" },
        { "int8.flac",   "flac", 16, false, nullptr },
        { "int8.flac",   "wav",  8,  false, "fmt data" },
        { "clip.mp3",    "wav",  32, true,  "fmt fact data" },
        { "clip.mp3",    "flac", 24, false, nullptr },
        { "clip.ogg",    "aiff", 24, false, "COMM SSND" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.input) + " to ." + c.output);
        // The output's extension picks the type. The same name is reused per type, and each render
        // replaces it.
        const auto output = folder.getChildFile ("out." + juce::String (c.output));

        // Switched off, so only the sample format and container matter.
        const auto result = render ({ folder.getChildFile (c.input).getFullPathName(), output.getFullPathName(), "--off" });
        ASSERT_EQ (result.exitCode, 0) << result.output;

        const auto written = read (output);
        EXPECT_EQ (written.bitsPerSample, c.bits);
        EXPECT_EQ (written.floatingPoint, c.floatingPoint);

        if (c.chunks != nullptr)
        {
            // chunkIds joins the ids with spaces, as in "fmt fact data".
            EXPECT_EQ (chunkIds (output), c.chunks);
        }

        // sox reads the output to the null output "-n" and reports any problem it finds in the
        // header.
        const auto soxReading = run ({ "sox", output.getFullPathName(), "-n" });
        EXPECT_EQ (soxReading.exitCode, 0);
        // A warning from sox shows "WARN" in its output.
        EXPECT_FALSE (soxReading.output.contains ("WARN")) << soxReading.output;
    }
}

TEST_F (RenderTests, WritesOverAFileAsCpDoes)
{
    // In a folder that the renderer's user may write, whoever owns the files.
    const auto shared = folder.getChildFile ("shared");
    // A folder that any user may write, so the renderer, perhaps running as another user, can
    // create files there.
    ASSERT_TRUE (shared.createDirectory());
    ASSERT_EQ (::chmod (shared.getFullPathName().toRawUTF8(), 0777), 0);
    // The input sits in the shared folder too, readable by the renderer's user.
    const auto input = shared.getChildFile ("in.wav");
    write (input, { burst (2, 4800), 48000.0, 16 });

    // umask can only be read by setting it, so it is set to 0 and then restored at once.
    const auto umask = ::umask (0);
    ::umask (umask);
    // A new file gets 0666 with the umask's bits removed. With umask 022 that is 0644.
    const auto newFileMode = (mode_t) (0666 & ~umask);
    // 251 letters and ".wav" make 255 bytes, the longest name Linux file systems take. One more
    // letter makes 256.
    const auto name255 = juce::String::repeatedString ("n", 251) + ".wav";

    // Each case states the existing file's mode, a possible link, extra options, and the expected
    // status and message.
    const struct
    {
        const char* what;
        juce::String output;
        mode_t mode;            // of the file there before, 0 for none
        const char* linkTo;     // the file the output's path links to, if any
        juce::StringArray args;
        int exitCode;
        const char* message;
    } cases[] = {
        { "a private file stays private",                "private.wav",   0600, nullptr,      {},            0, nullptr },
        { "a shared file stays shared",                  "shared.wav",    0664, nullptr,      {},            0, nullptr },
        { "a write-protected file is left alone",        "protected.wav", 0444, nullptr,      {},            1, ": it is write-protected; --force replaces it" },
        { "--force replaces it, and it stays protected", "forced.wav",    0444, nullptr,      { "--force" }, 0, nullptr },
        { "a link's file is replaced, the link stays",   "link.wav",      0640, "linked.wav", {},            0, nullptr },
        { "a dangling link's file is made",              "dangling.wav",  0,    "made.wav",   {},            0, nullptr },
        { "a name of 255 bytes",                         name255,         0,    nullptr,      {},            0, nullptr },
        { "a name of 256 bytes",                         "n" + name255,   0,    nullptr,      {},            1, ": File name too long" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // target is the path given as output.
        const auto target = shared.getChildFile (c.output);
        // file is what the output path names: the link's target when there is a link, otherwise
        // the path itself.
        const auto file = c.linkTo != nullptr ? shared.getChildFile (c.linkTo) : target;

        if (c.linkTo != nullptr)
        {
            // The link is relative, so it resolves inside the shared folder. For the dangling
            // case, its target does not exist yet.
            ASSERT_EQ (::symlink (c.linkTo, target.getFullPathName().toRawUTF8()), 0);
        }

        if (c.mode != 0)
        {
            // The file there before, with known text, so a refused write can be shown to leave it
            // unchanged.
            ASSERT_TRUE (file.replaceWithText ("the file before"));
            ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), c.mode), 0);
            // When the test runs as root, the file goes to the unprivileged user, so the renderer
            // running as that user owns it. A write-protected file is then refused only by its
            // mode.
            giveToUser (file);
        }

        juce::StringArray args { input.getFullPathName(), target.getFullPathName() };
        args.addArray (c.args);
        // asUser makes the renderer run as the unprivileged user when the test is root.
        const auto result = render (args, asUser);
        EXPECT_EQ (result.exitCode, c.exitCode) << result.output;

        if (c.exitCode == 0)
        {
            // More than the 4800 input frames shows the output holds the rendered audio with its
            // tail.
            EXPECT_GT (read (file).buffer.getNumSamples(), 4800);
            // An existing file keeps its mode. A new file gets the mode the umask gives, since the
            // renderer inherits this process's umask.
            EXPECT_EQ (modeOf (file), c.mode != 0 ? c.mode : newFileMode);
        }
        else
        {
            // The message gives the output path as typed, followed by the case's reason.
            EXPECT_TRUE (result.output.contains ("cannot write " + target.getFullPathName() + c.message)) << result.output;
            // After a failure, a file exists only where one was there before.
            EXPECT_EQ (file.existsAsFile(), c.mode != 0);
        }

        if (c.mode != 0 && c.exitCode != 0)
        {
            // A refused write leaves the existing file's content unchanged.
            EXPECT_EQ (file.loadFileAsString(), "the file before");
        }

        if (c.linkTo != nullptr)
        {
            std::error_code error;
            // The link still points to the same name: the renderer wrote through it and did not
            // replace it.
            EXPECT_EQ (std::filesystem::read_symlink (target.getFullPathName().toStdString(), error), c.linkTo);
        }

        // No temporary file may be left in the shared folder.
        EXPECT_TRUE (shared.findChildFiles (juce::File::findFiles, false, ".aurelle-render-*").isEmpty());
    }
}

TEST_F (RenderTests, FindsThePluginBesideItselfThenInTheStandardFolders)
{
    // Copies of the renderer laid out as the archive and an installation lay
    // it out, each with its own home folder; the bundles are links to the built one.
    const juce::File built (PluginHost::bundlePath());
    // The bundle's file name, which the renderer looks for in each place.
    const auto bundleName = built.getFileName();
    // The bundle's name without ".vst3" is the product name used for the archive's folder and in
    // the version output.
    const auto product = built.getFileNameWithoutExtension();
    // The version the bundle reports, which the renderer's "--version" must print.
    const auto version = PluginHost::describeBundle().version;

    // runThrough gives a link to the program placed elsewhere. The program must find its bundle
    // relative to where the link leads.
    const struct
    {
        const char* layout;
        juce::String program;
        juce::StringArray bundles;
        juce::String expected;
        const char* runThrough;     // a link to the program, run instead of it
    } cases[] = {
        { "an archive unpacked anywhere", product + "/aurelle-render", { bundleName, "home/.vst3/" + bundleName }, bundleName, nullptr },
        { "an installation under a prefix", "usr/bin/aurelle-render", { "usr/lib/vst3/" + bundleName, "home/.vst3/" + bundleName },
          "usr/lib/vst3/" + bundleName, nullptr },
        { "a link to it on the PATH", "opt/bin/aurelle-render", { "opt/lib/vst3/" + bundleName }, "opt/lib/vst3/" + bundleName,
          "home/.local/bin/aurelle-render" },
        { "the user's VST3 folder", "tools/aurelle-render", { "home/.vst3/" + bundleName }, "home/.vst3/" + bundleName, nullptr },
        { "nowhere", "tools/aurelle-render", {}, {}, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.layout);
        // Each layout gets its own root, layout-0, layout-1 and so on, so no case sees another's
        // files.
        const auto root = folder.getChildFile ("layout-" + juce::String ((int) (&c - cases)));
        // Each layout has its own home folder, so the user's ~/.vst3 is under the test's control.
        const auto home = root.getChildFile ("home");
        ASSERT_TRUE (home.createDirectory());

        // The renderer is copied, not linked, so that its own location is the layout's.
        const auto program = root.getChildFile (c.program);
        ASSERT_TRUE (program.getParentDirectory().createDirectory());
        ASSERT_TRUE (juce::File (AURELLE_RENDER).copyFileTo (program));
        ASSERT_TRUE (program.setExecutePermission (true));

        // Each listed bundle is a link to the built one at the path the layout uses.
        for (const auto& bundle : c.bundles)
        {
            ASSERT_TRUE (root.getChildFile (bundle).getParentDirectory().createDirectory());
            ASSERT_TRUE (built.createSymbolicLink (root.getChildFile (bundle), true));
        }

        auto command = program.getFullPathName();

        // When there is a link, the command is the link itself. The renderer must resolve it to
        // the real program's folder and find opt/lib/vst3 from there.
        if (c.runThrough != nullptr)
        {
            ASSERT_TRUE (root.getChildFile (c.runThrough).getParentDirectory().createDirectory());
            ASSERT_TRUE (program.createSymbolicLink (root.getChildFile (c.runThrough), true));
            command = root.getChildFile (c.runThrough).getFullPathName();
        }

        // HOME is replaced through env, so the user's folder is the layout's home.
        const auto result = run ({ "env", "HOME=" + home.getFullPathName(), command, "--version" });
        EXPECT_EQ (result.exitCode, 0);

        // The help names a bundle beside the renderer's folder only in the archive's layout (not /usr/Aurelle Reverb.vst3).
        const auto help = run ({ "env", "HOME=" + home.getFullPathName(), command, "--help" }, true).output;
        // Only a program in a folder named for the product, as in the archive, lists the bundle
        // beside that folder in its help, for example <root>/<product>/aurelle-render naming
        // <root>/<bundle>.
        EXPECT_EQ (help.contains ("  " + program.getParentDirectory().getSiblingFile (bundleName).getFullPathName() + "\n"),
                   program.getParentDirectory().getFileName() == product) << help;
        // The first line of "--version" is the renderer's name and version.
        EXPECT_TRUE (result.output.startsWith ("aurelle-render " + version + "\n")) << result.output;

        if (c.expected.isNotEmpty())
        {
            // The next part names the plug-in, its version and the path it was loaded from. In the
            // first layouts that path is the first place searched, though home/.vst3 also holds a
            // bundle.
            EXPECT_TRUE (result.output.contains (product + " " + version + " (" + root.getChildFile (c.expected).getFullPathName() + ")\n"))
                << result.output;
        }
        else if (! juce::File ("/usr/local/lib/vst3").getChildFile (bundleName).exists()
                 && ! juce::File ("/usr/lib/vst3").getChildFile (bundleName).exists())
        {
            // A renderer in a folder that is neither the archive's nor a bin folder looks in the standard ones only.
            EXPECT_TRUE (result.output.contains ("aurelle-render: cannot find the plug-in " + bundleName + "; looked at:\n"
                                                 "  " + home.getChildFile (".vst3/" + bundleName).getFullPathName() + "\n"
                                                 "  /usr/local/lib/vst3/" + bundleName + "\n"
                                                 "  /usr/lib/vst3/" + bundleName + "\n"
                                                 "name it with --plugin PATH")) << result.output;
        }
    }

    // --plugin also takes the module inside a bundle.
    const auto modules = built.getChildFile ("Contents/x86_64-linux").findChildFiles (juce::File::findFiles, false, "*.so");
    // The built bundle holds exactly one module.
    ASSERT_EQ (modules.size(), 1);
    // A module path given to "--plugin" must resolve to the bundle around it.
    const auto byModule = run ({ AURELLE_RENDER, "--version", "--plugin", modules[0].getFullPathName() });
    // The path reported is the bundle's, not the module's.
    EXPECT_TRUE (byModule.output.contains (" (" + built.getFullPathName() + ")\n")) << byModule.output;
}

TEST_F (RenderTests, ReadsFloatWavMp3AndOggVorbisAsTheFrameworkDecodesThem)
{
    // Switched off, the output is the decoded input itself. 64-bit floats,
    // made by sox from 16-bit samples, come back as those samples.
    const auto source = folder.getChildFile ("source.wav");
    // A 16-bit stereo source from which sox makes the float64, MP3 and Ogg Vorbis files.
    write (source, { burst (2, 9600), 48000.0, 16 });
    // The source's integer samples, from which the expected float64 result is computed.
    const auto sourceSamples = readIntegers (source);

    // Makes a file from the source with sox and returns it, for use in the cases table.
    const auto made = [&] (const char* name, const juce::String& soxOptions)
    {
        const auto file = folder.getChildFile (name);
        shell ("sox " + quoted (source) + " " + soxOptions + " " + quoted (file));
        return file;
    };

    // The expected result for 64-bit floats is each 16-bit sample divided by 32768.
    juce::AudioBuffer<float> fromSixteenBits (2, 9600);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 9600; ++i)
            fromSixteenBits.setSample (c, i, (float) sourceSamples[(size_t) c][(size_t) i] / 32768.0f);

    // An MP3 file as tagging programs leave it: an ID3v2 tag of 30 bytes before the frames.
    const auto mp3 = made ("clip.mp3", {});
    // An ID3v2 tag of 30 bytes goes before the MP3 frames: a 10-byte header whose size field says
    // 20, then 20 zero bytes.
    const auto tagged = folder.getChildFile ("tagged.mp3");
    {
        juce::MemoryBlock frames;
        ASSERT_TRUE (mp3.loadFileAsData (frames));
        // "ID3" with version byte 3 makes the first 4 bytes, then the revision, the flags and the
        // 4-byte size of 20.
        auto bytes = join ({ id ("ID3\3"), { 0, 0, 0, 0, 0, 20 }, Bytes (20, 0) });
        bytes.insert (bytes.end(), static_cast<const juce::uint8*> (frames.getData()),
                      static_cast<const juce::uint8*> (frames.getData()) + frames.getSize());
        save (tagged, bytes);
    }

    // For MP3 and Ogg the expected buffer is the framework's own decoding of the file. The tagged
    // file must decode exactly like the untagged one.
    const struct { juce::File input; juce::AudioBuffer<float> expected; } cases[] = {
        { made ("float64.wav", "-e floating-point -b 64"), fromSixteenBits },
        { mp3,                                             read (mp3).buffer },
        { tagged,                                          read (mp3).buffer },
        { made ("clip.ogg", {}),                           read (folder.getChildFile ("clip.ogg")).buffer },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input.getFileName());
        const auto output = folder.getChildFile ("out.wav");

        // Switched off, with float output, so the decoded samples come out exactly.
        const auto result = render ({ c.input.getFullPathName(), output.getFullPathName(), "--off", "--float" });
        ASSERT_EQ (result.exitCode, 0) << result.output;

        const auto decoded = read (output).buffer;
        ASSERT_EQ (decoded.getNumChannels(), 2);
        // A near-empty expected buffer would make the comparison meaningless.
        ASSERT_GT (c.expected.getNumSamples(), 9000);
        // The output has exactly the decoded length: no frames added and none dropped.
        ASSERT_EQ (decoded.getNumSamples(), c.expected.getNumSamples());
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_TRUE (identicalChannel (decoded, c.expected, ch)) << "channel " << ch;
    }
}

TEST_F (RenderTests, NonFiniteInputIsReportedAndRenderedAsSilence)
{
    constexpr double rate = 48000.0;
    // Half-scale noise, so valid samples stay within range.
    auto samples = noise (2, 24000);
    samples.applyGain (0.5f);
    // Three non-finite samples: NaN and +infinity at frame 12000, and -infinity at frame 20000.
    samples.setSample (0, 12000, std::numeric_limits<float>::quiet_NaN());
    samples.setSample (1, 12000, std::numeric_limits<float>::infinity());
    samples.setSample (1, 20000, -std::numeric_limits<float>::infinity());
    const auto input = folder.getChildFile ("nan.wav");
    write (input, { samples, rate, 32 });

    // The expected output is the same noise with the three samples replaced by 0.
    auto silenced = samples;
    silenced.setSample (0, 12000, 0.0f);
    silenced.setSample (1, 12000, 0.0f);
    silenced.setSample (1, 20000, 0.0f);

    // 12000 / 48000 = 0.250 s, the first non-finite frame, in the warning.
    const auto message = "warning: " + input.getFullPathName() + " holds 3 samples that are not finite numbers (NaN or infinity), "
                         "the first at 0.250 s (frame 12000); rendered as silence";
    const auto output = folder.getChildFile ("out.wav");

    // Switched off, the output must be the input with only those samples silenced.
    const auto off = render ({ input.getFullPathName(), output.getFullPathName(), "--off" });
    EXPECT_EQ (off.exitCode, 0);
    EXPECT_TRUE (off.output.contains (message)) << off.output;
    const auto passed = read (output).buffer;
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_TRUE (identicalChannel (passed, silenced, ch)) << "channel " << ch;

    // The reverb on: every sample of the tail is a number, as after silence.
    const auto on = render ({ input.getFullPathName(), output.getFullPathName(), "--room-size", "1", "--wet", "1" });
    // The warning is also given with the reverb on.
    EXPECT_TRUE (on.output.contains (message)) << on.output;
    // The stats count non-finite samples and track the peak over the whole output.
    OutputStats stats;
    stats.add (read (output).buffer);
    // A NaN reaching the reverb could stay in its feedback. None may appear anywhere in the tail.
    EXPECT_EQ (stats.nonFinite, 0);
    // outputBound is the test helpers' ceiling for any output peak.
    EXPECT_LT (stats.peak, outputBound);
}

TEST_F (RenderTests, IntegerOutputRingsOutUntilItRoundsToSilence)
{
    // 8 bits hold nothing below -48 dBFS: the tail ends a tenth of a second
    // after its last sample that does not round to 0, not at -90 dBFS.
    constexpr double rate = 48000.0;
    const auto input = folder.getChildFile ("in8.wav");
    // 4800 frames of an 8-bit mono burst.
    write (input, { burst (1, 4800), rate, 8 });
    const auto output = folder.getChildFile ("out8.wav");

    // A large room, so the tail lasts well past the input.
    const auto result = render ({ input.getFullPathName(), output.getFullPathName(), "--room-size", "0.9" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto written = readIntegers (output)[0];
    // Searches from the end for the last non-zero 8-bit sample.
    const auto lastSound = std::find_if (written.rbegin(), written.rend(), [] (int x) { return x != 0; });
    // The output holds some sound.
    ASSERT_NE (lastSound, written.rend());
    // The last non-zero sample comes after the input's 4800 frames, so part of the tail survived
    // rounding.
    EXPECT_GT ((int) (written.rend() - lastSound), 4800);
    // The output ends exactly 4800 frames after that sample, not after the point where the float
    // tail reaches -90 dBFS.
    EXPECT_EQ ((int) written.size(), (int) (written.rend() - lastSound) + (int) rate / 10);
}

TEST_F (RenderTests, StereoRendersAMonoInputThroughTheStereoPath)
{
    constexpr double rate = 44100.0;
    const auto input = folder.getChildFile ("mono.wav");
    // A mono 32-bit input of 8820 frames, 0.2 s at 44.1 kHz.
    write (input, { burst (1, 8820), rate, 32 });
    const auto dry = read (input).buffer;
    const auto output = folder.getChildFile ("out.wav");

    // Without "--stereo" a mono input gives a mono output.
    const auto mono = render ({ input.getFullPathName(), output.getFullPathName(), "--width", "1" });
    ASSERT_EQ (mono.exitCode, 0) << mono.output;
    EXPECT_EQ (read (output).buffer.getNumChannels(), 1);

    // "--stereo" makes two channels from the mono input.
    const auto stereo = render ({ input.getFullPathName(), output.getFullPathName(), "--width", "1", "--stereo" });
    ASSERT_EQ (stereo.exitCode, 0) << stereo.output;
    const auto wet = read (output).buffer;
    ASSERT_EQ (wet.getNumChannels(), 2);
    // With width 1 the two channels must differ.
    EXPECT_FALSE (std::equal (wet.getReadPointer (0), wet.getReadPointer (0) + wet.getNumSamples(), wet.getReadPointer (1)))
        << "the two channels are the same";

    // What the engine gives for the input on both channels.
    const TestSignals::Settings settings { { Setting::width, 1.0f } };
    // A reference engine at width 1, other settings at their defaults.
    juce::Reverb reference;
    reference.setParameters (TestSignals::engineParameters (settings));
    reference.setSampleRate (rate);
    juce::AudioBuffer<float> expected (2, wet.getNumSamples());
    expected.clear();
    for (int ch = 0; ch < 2; ++ch)
        expected.copyFrom (ch, 0, dry, 0, 0, dry.getNumSamples());
    // The engine's stereo path, which "--stereo" must match bit for bit.
    reference.processStereo (expected.getWritePointer (0), expected.getWritePointer (1), expected.getNumSamples());

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_TRUE (identicalChannel (wet, expected, ch)) << "channel " << ch;
}

TEST_F (RenderTests, WidthSetsAMonoOutputsReverbLevelAndStereoAddsReverb)
{
    // A mono output has no stereo image, but its reverb is scaled by
    // (1 + width) / 2. Through the stereo path both channels feed the reverb:
    // each channel carries about 7 dB more of it (6.5 to 8 dB, as the material goes). The reverb alone (--dry 0),
    // after enough silence for the settings' 10 ms ramp.
    constexpr double rate = 44100.0;
    // A 0.2 s mono burst, delayed below by 1000 frames.
    auto dry = burst (1, 8820);
    // The 1000 silent frames exceed the 10 ms ramp, 441 frames at 44.1 kHz, so every render starts
    // from settled settings.
    juce::AudioBuffer<float> delayed (1, 10000);
    delayed.clear();
    delayed.copyFrom (0, 1000, dry, 0, 0, 8820);
    const auto input = folder.getChildFile ("mono.wav");
    write (input, { delayed, rate, 32 });

    // Renders with dry at 0 and float output, so only the reverb is heard and nothing is clipped.
    const auto reverb = [&] (const juce::StringArray& options)
    {
        const auto output = folder.getChildFile ("out.wav");
        juce::StringArray args { input.getFullPathName(), output.getFullPathName(), "--dry", "0", "--float" };
        args.addArray (options);
        const auto result = render (args);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        return read (output).buffer;
    };

    // The quieter tail ends sooner, where it falls below -90 dBFS.
    const auto narrow = reverb ({ "--width", "0" }), wide = reverb ({ "--width", "1" });
    // The narrow render is quieter, so it falls below -90 dBFS sooner and ends earlier.
    ASSERT_LT (narrow.getNumSamples(), wide.getNumSamples());
    // Width 0 gives (1 + 0) / 2 = 0.5 and width 1 gives (1 + 1) / 2 = 1. Doubling a float is
    // exact, so the wide output is the narrow one times 2 in every frame the narrow one has.
    for (int i = 0; i < narrow.getNumSamples(); ++i)
        ASSERT_EQ (2.0f * narrow.getSample (0, i), wide.getSample (0, i)) << "at " << i;

    // The default width, mono against stereo output.
    const auto mono = reverb ({}), stereo = reverb ({ "--stereo" });
    ASSERT_EQ (stereo.getNumChannels(), 2);
    // Energies: the outputs end where each has gone quiet.
    const auto energy = [] (const juce::AudioBuffer<float>& b) { return std::pow (b.getRMSLevel (0, 0, b.getNumSamples()), 2.0) * b.getNumSamples(); };
    // Energy is the mean square times the length, that is, the sum of squares of channel 0. The
    // ratio is in decibels, expected near 7 dB.
    const auto decibels = 10.0 * std::log10 (energy (stereo) / energy (mono));
    EXPECT_NEAR (decibels, 7.0, 1.0);
}

TEST_F (RenderTests, TakesItsArgumentsTheGnuWay)
{
    // Run in the folder, on file names as typed; each at unity gain gives the input back.
    const Integers samples { testIntegers (16, 4800, 1), testIntegers (16, 4800, 2) };
    // The same samples under a name that starts with a dash.
    writeIntegers (folder.getChildFile ("in.wav"), samples, 16, 48000.0);
    // Only "--" lets this name be taken as a file rather than an option.
    writeIntegers (folder.getChildFile ("-in.wav"), samples, 16, 48000.0);

    // The cases cover "=" and separate values, options among the files, abbreviated long options,
    // "--" before dashed names, and options after the files with POSIXLY_CORRECT set. Each is at
    // unity gain. ".5" is taken as 0.5 here, while "." alone is refused in another test.
    const struct { juce::StringArray environment, args; const char* output; } cases[] = {
        { {},                       { "--wet=0", "--dry=0.5", "in.wav", "a.wav" },            "a.wav" },
        { {},                       { "in.wav", "--wet", "0", "b.wav", "--dry", ".5" },       "b.wav" },
        { {},                       { "--we=0", "--dr=0.5", "in.wav", "c.wav" },              "c.wav" },
        { {},                       { "--off", "--", "-in.wav", "-d.wav" },                   "-d.wav" },
        { { "POSIXLY_CORRECT=1" },  { "in.wav", "e.wav", "--off" },                           "e.wav" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        // env -C runs the renderer in the folder, so the relative file names resolve there.
        juce::StringArray command { "env", "-C", folder.getFullPathName() };
        command.addArray (c.environment);
        // The bundle is named first; the case's arguments follow.
        command.addArray ({ AURELLE_RENDER, "--plugin", PluginHost::bundlePath() });
        command.addArray (c.args);

        const auto result = run (command);
        ASSERT_EQ (result.exitCode, 0) << result.output;
        const auto written = readIntegers (folder.getChildFile (c.output));
        ASSERT_EQ (written.size(), 2u);
        for (size_t ch = 0; ch < 2; ++ch)
            EXPECT_TRUE (written[ch].size() >= samples[ch].size() && std::equal (samples[ch].begin(), samples[ch].end(), written[ch].begin()))
                << "channel " << ch;
    }

    // Help and version, on standard output, whatever else the command line holds.
    for (const auto& args : { juce::StringArray { "-h" }, juce::StringArray { "in.wav", "--help", "--wet=7" } })
    {
        // Help must win over everything else on the command line, even an invalid "--wet=7".
        juce::StringArray command { AURELLE_RENDER };
        command.addArray (args);
        // Only standard output is captured, so help printed to standard error would fail.
        const auto help = run (command, true);
        EXPECT_EQ (help.exitCode, 0);
        // The usage line comes first.
        EXPECT_TRUE (help.output.startsWith ("Usage: aurelle-render [OPTION]... INPUT OUTPUT\n")) << help.output;

        // Lines the help must contain exactly, including the unity-gain note and the exit status.
        for (const auto* line : { "      --room-size=X    size of the room (default 0.5)\n",
                                  "      --dry=X          level of the input, 0.5 being unity gain (default 0.75)\n",
                                  "      --off            foot switch off: the input passes through unchanged,\n",
                                  "  -f, --force          replace an output file that is write-protected\n",
                                  "196 Hz to 1000000 Hz.\n",
                                  "Exit status: 0 when the output is written; 1 when the render fails, which\n" })
            EXPECT_TRUE (help.output.contains (line)) << line;
    }

    // "--version" prints to standard output alone.
    const auto version = run ({ AURELLE_RENDER, "--version" }, true);
    EXPECT_EQ (version.exitCode, 0);
    // The version is the one the bundle itself reports.
    EXPECT_TRUE (version.output.startsWith ("aurelle-render " + PluginHost::describeBundle().version + "\n")) << version.output;
}

TEST_F (RenderTests, TheProgressBarFitsTheTerminalOnOneLine)
{
    // Long enough for a bar, quick to render: 25 s of silence at 8 kHz.
    const auto input = folder.getChildFile ("long.wav");
    // 200000 frames at 8 kHz is 25 s of silence: long enough for many redraws, quick to render.
    writeIntegers (input, { std::vector<int> (200000, 0) }, 16, 8000.0);
    const auto output = folder.getChildFile ("out.wav");
    const std::string program = AURELLE_RENDER, in = input.getFullPathName().toStdString(),
                      out = output.getFullPathName().toStdString(), bundle = PluginHost::bundlePath().toStdString();

    // Widths of 80 and 24 columns, and 6, where the bar has very little room.
    for (const unsigned short columns : { 80, 24, 6 })
    {
        SCOPED_TRACE (columns);
        // The terminal size is passed to forkpty, so the renderer reads that width.
        winsize size {};
        size.ws_col = columns;
        size.ws_row = 24;
        int terminal = -1;
        // forkpty forks a child whose standard streams are a new pseudo-terminal; the parent reads
        // it through terminal.
        const auto pid = ::forkpty (&terminal, nullptr, nullptr, &size);
        ASSERT_GE (pid, 0);

        // The child runs the renderer. If exec fails it ends with _exit(127), without running this
        // process's exit handlers.
        if (pid == 0)
        {
            ::execl (program.c_str(), program.c_str(), in.c_str(), out.c_str(), "--plugin", bundle.c_str(), (char*) nullptr);
            ::_exit (127);
        }

        // Everything the renderer writes to the terminal, read until the child closes it.
        std::string text;
        char chunk[4096];
        for (ssize_t n; (n = ::read (terminal, chunk, sizeof (chunk))) > 0;)
            text.append (chunk, (size_t) n);
        ::close (terminal);
        int status = 0;
        // The child is reaped, and its status gives the render's result.
        ASSERT_EQ (::waitpid (pid, &status, 0), pid);
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << text;

        // Each drawing starts with a carriage return; one line ends the bar.
        const juce::String bar = juce::String (text).upToFirstOccurrenceOf ("Wrote", false, false);
        // The bar ends with a carriage return and a newline, before the "Wrote" report.
        EXPECT_TRUE (bar.endsWith ("\r\n")) << bar;
        // Only that final newline: every redraw stays on one line.
        EXPECT_EQ (bar.indexOfChar ('\n'), bar.length() - 1) << bar;
        // Each redraw starts with a carriage return, so splitting on it gives the redraws.
        const auto drawings = juce::StringArray::fromTokens (bar.trimEnd(), "\r", {});
        // More than ten redraws over 25 s of audio.
        EXPECT_GT (drawings.size(), 10);
        for (const auto& drawing : drawings)
            EXPECT_LT (drawing.length(), (int) columns) << drawing;
        // The last redraw shows completion: "100%", or at 6 columns only the "10" the test
        // accepts.
        EXPECT_TRUE (drawings[drawings.size() - 1].contains (columns > 5 ? "100%" : "10")) << bar;
    }

    // Not on a terminal: no bar.
    const auto piped = render ({ input.getFullPathName(), output.getFullPathName() });
    // Through a pipe, rendering still succeeds.
    EXPECT_EQ (piped.exitCode, 0);
    // No percentage at all: the bar is drawn only on a terminal.
    EXPECT_FALSE (piped.output.contains ("%")) << piped.output;
}

TEST_F (RenderTests, TheManPageDocumentsEveryOptionOfTheHelp)
{
    // Collects the long options in a text: words starting "--" and a letter, with trailing
    // punctuation trimmed, once each and sorted.
    const auto optionsIn = [] (const juce::String& text)
    {
        juce::StringArray options;
        for (const auto& word : juce::StringArray::fromTokens (text, " \n\t,=[()", {}))
            if (word.startsWith ("--") && word.length() > 2 && juce::CharacterFunctions::isLetter (word[2]))
                options.addIfNotAlreadyThere (word.trimCharactersAtEnd (".;:"));
        // A case-sensitive sort, so the man page and the help compare in the same order.
        options.sort (false);
        return options;
    };

    // The man page installed with the renderer.
    const auto manPage = juce::File (AURELLE_MAN_PAGE).loadFileAsString();
    const auto help = run ({ AURELLE_RENDER, "--help" }, true).output;
    // The man page's escaped hyphens become "-" and its font escapes become spaces, so its options
    // read like the help's.
    EXPECT_EQ (optionsIn (manPage.replace ("\\-", "-").replace ("\\fB", " ").replace ("\\fR", " ").replace ("\\fI", " ")),
               optionsIn (help));
    // At least 12 options, so an empty or broken extraction cannot pass.
    EXPECT_GE (optionsIn (help).size(), 12);

    // Each setting's default as the plug-in has it.
    for (const auto& row : settingsTable)
    {
        // Switches take no value, so they have no default to check.
        if (row.isSwitch())
            continue;

        // The option's entry runs from "\-\-name=" to the next ".TP" paragraph.
        const auto entry = manPage.fromFirstOccurrenceOf ("\\-\\-" + juce::String (row.renderOption).replace ("-", "\\-") + "=", false, false)
                                  .upToFirstOccurrenceOf (".TP", false, false);
        // The default is written as juce::String prints the float, for example "(default 0.5".
        EXPECT_TRUE (entry.contains ("(default " + juce::String (row.defaultValue))) << row.renderOption << ": " << entry;
    }

    // Without a warning from the formatter.
    const auto formatted = run ({ "groff", "-man", "-ww", "-z", AURELLE_MAN_PAGE });
    // groff with -man formats the page, -ww turns on all warnings, and -z discards the output.
    EXPECT_EQ (formatted.exitCode, 0);
    // Any warning would appear in the captured output.
    EXPECT_TRUE (formatted.output.isEmpty()) << formatted.output;
}

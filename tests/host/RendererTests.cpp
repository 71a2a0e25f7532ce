// aurelle-render, run as a user runs it, on files the tests write.

#include "HostChecks.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace HostChecks;

namespace
{
    struct Run
    {
        int exitCode = -1;
        juce::String output;
    };

    /** Runs the renderer with these arguments, and the built bundle unless they name
        one, after the given command if any (to run it as another user).
    */
    Run render (const juce::StringArray& args, const juce::StringArray& runner = {})
    {
        auto command = runner;
        command.add (AURELLE_RENDER);
        command.addArray (args);

        if (! args.contains ("--plugin"))
            command.addArray ({ "--plugin", PluginHost::bundlePath() });

        juce::ChildProcess process;
        Run run;

        if (process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        {
            run.output = process.readAllProcessOutput();
            process.waitForProcessToFinish (60000);
            run.exitCode = (int) process.getExitCode();
        }

        return run;
    }

    struct Audio
    {
        juce::AudioBuffer<float> buffer;
        double sampleRate = 0.0;
        int bitsPerSample = 0;
    };

    /** A writer to a new file of the type its extension names, or nullptr. */
    std::unique_ptr<juce::AudioFormatWriter> createWriter (const juce::File& file, double sampleRate, int numChannels, int bitsPerSample)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        auto* format = formats.findFormatForFileExtension (file.getFileExtension());
        file.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), sampleRate,
                                                         (unsigned int) numChannels, bitsPerSample, {}, 0));
        if (writer != nullptr)
            stream.release(); // now the writer's

        return writer;
    }

    void write (const juce::File& file, const Audio& audio)
    {
        auto writer = createWriter (file, audio.sampleRate, audio.buffer.getNumChannels(), audio.bitsPerSample);
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (audio.buffer, 0, audio.buffer.getNumSamples());
    }

    Audio read (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        Audio audio;

        if (std::unique_ptr<juce::AudioFormatReader> reader { formats.createReaderFor (file) })
        {
            audio.buffer.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
            reader->read (&audio.buffer, 0, (int) reader->lengthInSamples, 0, true, true);
            audio.sampleRate = reader->sampleRate;
            audio.bitsPerSample = (int) reader->bitsPerSample;
        }

        return audio;
    }

    /** Integer samples as they lie in a file of the given depth, one vector a channel. */
    using Integers = std::vector<std::vector<int>>;

    /** Writes the integers exactly, left-aligned in 32 bits as the writers take them. */
    void writeIntegers (const juce::File& file, const Integers& channels, int bitsPerSample, double sampleRate)
    {
        auto writer = createWriter (file, sampleRate, (int) channels.size(), bitsPerSample);
        ASSERT_NE (writer, nullptr);

        Integers aligned = channels;
        std::vector<const int*> pointers;
        for (auto& channel : aligned)
        {
            for (auto& x : channel)
                x = (int) ((juce::uint32) x << (32 - bitsPerSample));
            pointers.push_back (channel.data());
        }
        pointers.push_back (nullptr);

        if (! channels[0].empty())
        {
            ASSERT_TRUE (writer->write (pointers.data(), (int) channels[0].size()));
        }
    }

    /** The file's samples as integers of its own depth. */
    Integers readIntegers (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader { formats.createReaderFor (file) };
        Integers channels;

        if (reader == nullptr)
            return channels;

        channels.assign (reader->numChannels, std::vector<int> ((size_t) reader->lengthInSamples));
        std::vector<int*> pointers;
        for (auto& channel : channels)
            pointers.push_back (channel.data());

        reader->read (pointers.data(), (int) pointers.size(), 0, (int) reader->lengthInSamples, false);

        for (auto& channel : channels)
            for (auto& x : channel)
                x >>= 32 - (int) reader->bitsPerSample;

        return channels;
    }

    /** Every value a sample of this depth can take at the extremes, small values around
        zero, and random ones between.
    */
    std::vector<int> testIntegers (int bitsPerSample, int numSamples, int seed)
    {
        const auto top = (1 << (bitsPerSample - 1)) - 1;
        std::vector<int> values { -top - 1, -top, top - 1, top, -2, -1, 0, 1, 2, top / 2, top / 2 + 1, -top / 2 - 1 };
        juce::Random random (seed);

        while ((int) values.size() < numSamples)
            values.push_back (random.nextInt ({ -top - 1, top + 1 }));

        return values;
    }

    using Bytes = std::vector<juce::uint8>;

    Bytes littleEndian32 (juce::uint32 v)  { return { (juce::uint8) v, (juce::uint8) (v >> 8), (juce::uint8) (v >> 16), (juce::uint8) (v >> 24) }; }
    Bytes bigEndian32 (juce::uint32 v)     { return { (juce::uint8) (v >> 24), (juce::uint8) (v >> 16), (juce::uint8) (v >> 8), (juce::uint8) v }; }

    /** Overwrites bytes of a file in place. */
    void overwrite (const juce::File& file, juce::int64 offset, const Bytes& bytes)
    {
        juce::MemoryBlock data;
        ASSERT_TRUE (file.loadFileAsData (data));
        ASSERT_GE (offset, 0);
        ASSERT_LE (offset + (juce::int64) bytes.size(), (juce::int64) data.getSize());
        data.copyFrom (bytes.data(), (int) offset, bytes.size());
        ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
    }

    /** Where a four-character chunk ID first appears in a file, or -1. */
    juce::int64 find (const juce::File& file, const char* id)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        const auto* bytes = static_cast<const char*> (data.getData());
        const auto* end = bytes + data.getSize();
        const auto* at = std::search (bytes, end, id, id + 4);
        return at == end ? -1 : at - bytes;
    }

    void keepFirstBytes (const juce::File& file, juce::int64 numBytes)
    {
        juce::MemoryBlock data;
        ASSERT_TRUE (file.loadFileAsData (data));
        ASSERT_TRUE (file.replaceWithData (data.getData(), (size_t) numBytes));
    }

    /** A pluck-like burst: decaying noise, then silence. */
    juce::AudioBuffer<float> burst (int numChannels, int numSamples)
    {
        auto buffer = noise (numChannels, numSamples);
        for (int c = 0; c < numChannels; ++c)
            buffer.applyGainRamp (c, 0, numSamples / 4, 0.5f, 0.0f);
        buffer.clear (numSamples / 4, numSamples - numSamples / 4);
        return buffer;
    }

    /** The end of the tail: the index just past the last sample at or above -90 dBFS. */
    int endOfSound (const juce::AudioBuffer<float>& buffer)
    {
        for (int i = buffer.getNumSamples(); --i >= 0;)
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                if (std::abs (buffer.getSample (c, i)) >= 3.1622776e-5f)
                    return i + 1;

        return 0;
    }

    /** The renderer's limit on the ring-out, as its usage and the README give it. */
    constexpr double longestRingOutSeconds = 34.5;

    struct RenderTests : public testing::Test
    {
        juce::TemporaryFile folderName;
        juce::File folder { folderName.getFile() };

        RenderTests()         { folder.createDirectory(); }
        ~RenderTests() override { folder.deleteRecursively(); }
    };
}

//==============================================================================
TEST_F (RenderTests, SettingsReachThePluginAsItsSavedState)
{
    // Float WAV in and out, so the output can be compared bit for bit with the engine.
    constexpr double rate = 48000.0;
    const auto input = folder.getChildFile ("dry.wav");
    write (input, { burst (2, 24000), rate, 32 });
    const auto dry = read (input).buffer;

    const struct { juce::StringArray args; Settings settings; } cases[] = {
        { {},                                                                          {} },
        { { "--room-size", "0.9", "--width", "0.8", "--damping", "0.2", "--wet", "0.3", "--dry", "0.6" },
                                                                                       { 0.9f, 0.8f, 0.2f, 0.3f, 0.6f, true } },
        { { "--wet", "0", "--dry", "0.25" },                                           { 0.5f, 0.5f, 0.5f, 0.0f, 0.25f, true } },
        { { "--off", "--room-size", "1" },                                             { 1.0f, 0.5f, 0.5f, 0.5f, 0.75f, false } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" ").toStdString());
        const auto outputFile = folder.getChildFile ("wet.wav");

        juce::StringArray args { input.getFullPathName(), outputFile.getFullPathName() };
        args.addArray (c.args);
        const auto run = render (args);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto wet = read (outputFile);
        ASSERT_EQ (wet.buffer.getNumChannels(), 2);
        EXPECT_EQ (wet.sampleRate, rate);
        EXPECT_EQ (wet.bitsPerSample, 32);

        // What the engine gives for the same settings, with room to ring out.
        juce::Reverb reference;
        reference.setParameters (TestSignals::engineParameters (c.settings));
        reference.setSampleRate (rate);
        juce::AudioBuffer<float> expected (2, wet.buffer.getNumSamples());
        expected.clear();
        for (int ch = 0; ch < 2; ++ch)
            expected.copyFrom (ch, 0, dry, ch, 0, std::min (dry.getNumSamples(), expected.getNumSamples()));
        if (c.settings.reverbOn)
            reference.processStereo (expected.getWritePointer (0), expected.getWritePointer (1), expected.getNumSamples());

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_TRUE (identicalChannel (wet.buffer, expected, ch)) << "channel " << ch;

        // The reverb rings out after the input, and stops a tenth of a second after it has gone quiet.
        const auto maxLength = dry.getNumSamples() + (int) std::ceil (longestRingOutSeconds * rate);
        EXPECT_LE (wet.buffer.getNumSamples(), maxLength);
        EXPECT_EQ (wet.buffer.getNumSamples(), std::max (dry.getNumSamples(), endOfSound (wet.buffer) + (int) (rate / 10)))
            << "quiet for " << wet.buffer.getNumSamples() - endOfSound (wet.buffer) << " samples at the end";

        if (c.settings.reverbOn && c.settings.wetLevel > 0.0f)
        {
            EXPECT_GT (endOfSound (wet.buffer), dry.getNumSamples() + (int) rate / 2);
        }
    }
}

TEST_F (RenderTests, KeepsTheChannelsRateAndTypeOfTheInput)
{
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
        const auto numSamples = (int) c.rate / 4;
        write (input, { burst (c.channels, numSamples), c.rate, c.bits });

        const auto run = render ({ input.getFullPathName(), output.getFullPathName(), "--room-size", "0.3" });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains (output.getFullPathName()));

        const auto wet = read (output);
        EXPECT_EQ (wet.buffer.getNumChannels(), c.channels);
        EXPECT_EQ (wet.sampleRate, c.rate);
        EXPECT_EQ (wet.bitsPerSample, c.bits);
        EXPECT_GT (wet.buffer.getNumSamples(), numSamples + (int) c.rate / 10);
        EXPECT_LT (wet.buffer.getNumSamples(), numSamples + (int) (13.0 * c.rate));
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), 2 * (int) (&c - cases) + 2)
            << "only inputs and outputs in the folder";
    }
}

TEST_F (RenderTests, FailsClearlyAndLeavesEveryFileAsItWas)
{
    const auto good = folder.getChildFile ("good.wav");
    write (good, { burst (2, 4800), 48000.0, 16 });

    const auto text = folder.getChildFile ("text.wav");
    text.replaceWithText ("not audio");

    const auto surround = folder.getChildFile ("surround.wav");
    write (surround, { noise (6, 4800), 48000.0, 16 });

    const auto empty = folder.getChildFile ("empty.wav");
    writeIntegers (empty, { {}, {} }, 16, 48000.0);

    // The same file under other names, and a folder where the output would go.
    const auto symbolicLink = folder.getChildFile ("link.wav");
    ASSERT_TRUE (good.createSymbolicLink (symbolicLink, true));
    const auto hardLink = folder.getChildFile ("hard.wav");
    ASSERT_EQ (::link (good.getFullPathName().toRawUTF8(), hardLink.getFullPathName().toRawUTF8()), 0);
    const auto outputFolder = folder.getChildFile ("folder.wav");
    ASSERT_TRUE (outputFolder.createDirectory());
    const auto pipe = folder.getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0);

    // Headers that give sample rates the plug-in cannot serve.
    const auto withRate = [this] (juce::uint32 rate)
    {
        const auto file = folder.getChildFile ("rate-" + juce::String (rate) + ".wav");
        writeIntegers (file, { testIntegers (16, 4800, 1) }, 16, 48000.0);
        overwrite (file, find (file, "fmt ") + 12, littleEndian32 (rate));
        return file.getFullPathName();
    };

    const auto fakeBundle = folder.getChildFile ("Fake.vst3");
    fakeBundle.getChildFile ("Contents/x86_64-linux").createDirectory();
    fakeBundle.getChildFile ("Contents/x86_64-linux/Fake.so").replaceWithText ("not a library");

    const auto in = good.getFullPathName();
    const auto out = folder.getChildFile ("out.wav").getFullPathName();
    const auto missing = folder.getChildFile ("missing.wav").getFullPathName();

    const struct { juce::StringArray args; juce::String message; } cases[] = {
        { { missing, out },                                                 "no such file" },
        { { text.getFullPathName(), out },                                  "cannot read" },
        { { outputFolder.getFullPathName(), out },                          "cannot read " + outputFolder.getFullPathName() + ": it is a folder" },
        { { surround.getFullPathName(), out },                              "only mono and stereo" },
        { { empty.getFullPathName(), out },                                 "holds no audio: there is nothing to render" },
        { { withRate (0), out },                                            "its sample rate of 0 Hz is outside the plug-in's range, 196 Hz to 1000000 Hz" },
        { { withRate (100), out },                                          "its sample rate of 100 Hz is outside" },
        { { withRate (195), out },                                          "its sample rate of 195 Hz is outside" },
        { { withRate (1000001), out },                                      "its sample rate of 1000001 Hz is outside" },
        { { withRate (0xffffffff), out },                                   "its sample rate of 4294967295 Hz is outside" },
        { { in, out, "--wet", "1.5" },                                      "--wet needs a value from 0 to 1" },
        { { in, out, "--room-size", "big" },                                "--room-size needs a value from 0 to 1" },
        { { in, out, "--damping", "-0.1" },                                 "--damping needs a value from 0 to 1" },
        { { in, out, "--wet", "." },                                        "--wet needs a value from 0 to 1, not '.'" },
        { { in, out, "--width" },                                           "--width needs a value" },
        { { in, out, "--shimmer" },                                         "unknown option --shimmer" },
        { { in },                                                           "expected an input and an output file" },
        { { in, folder.getChildFile ("out.mp4").getFullPathName() },        "must be a .wav, .aiff or .flac" },
        { { in, folder.getChildFile ("out.flac").getFullPathName(), "--float" }, "--float needs a .wav output" },
        { { in, folder.getChildFile ("no/such/folder/out.wav").getFullPathName() }, "cannot write " + folder.getFullPathName() + "/no/such/folder/out.wav: No such file or directory" },
        { { in, in },                                                       "it is the input file; choose another name for the output" },
        { { in, symbolicLink.getFullPathName() },                           "it is the input file" },
        { { in, hardLink.getFullPathName() },                               "it is the input file" },
        { { in, outputFolder.getFullPathName() },                           "cannot write " + outputFolder.getFullPathName() + ": it is a folder" },
        { { pipe.getFullPathName(), out },                                  "cannot read " + pipe.getFullPathName() + ": it is a pipe or a device, not a file" },
        { { in, pipe.getFullPathName() },                                   "cannot write " + pipe.getFullPathName() + ": it is a pipe or a device" },
        { { in, out, "--plugin", folder.getChildFile ("Nothing.vst3").getFullPathName() }, "cannot load the plug-in" },
        { { in, out, "--plugin", fakeBundle.getFullPathName() },            "cannot load the plug-in" },
    };

    // Every file and folder with its bytes: nothing may appear, vanish or change.
    const auto snapshot = [this]
    {
        std::map<juce::String, juce::MemoryBlock> files;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
        {
            // Only regular files are read: a folder or a pipe is there or not.
            struct stat info {};
            if (::lstat (f.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode))
                f.loadFileAsData (files[f.getFullPathName()]);
            else
                files[f.getFullPathName()];
        }
        return files;
    };

    const auto before = snapshot();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" ").toStdString());

        const auto run = render (c.args);
        EXPECT_NE (run.exitCode, 0);
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        EXPECT_TRUE (snapshot() == before) << "files left behind, removed or changed";
    }
}

TEST_F (RenderTests, NamesTheSystemsReasonWhenItMayNotReadOrWrite)
{
    const auto locked = folder.getChildFile ("locked.wav");
    write (locked, { burst (1, 4800), 48000.0, 16 });
    ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0), 0);

    const auto good = folder.getChildFile ("good.wav");
    write (good, { burst (1, 4800), 48000.0, 16 });
    const auto readOnlyFolder = folder.getChildFile ("read-only");
    ASSERT_TRUE (readOnlyFolder.createDirectory());
    ASSERT_EQ (::chmod (readOnlyFolder.getFullPathName().toRawUTF8(), 0555), 0);

    // Permissions do not bind root: then the renderer runs as nobody.
    const auto asUser = ::geteuid() == 0 ? juce::StringArray { "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups" }
                                         : juce::StringArray {};

    const auto unreadable = render ({ locked.getFullPathName(), folder.getChildFile ("out.wav").getFullPathName() }, asUser);
    EXPECT_EQ (unreadable.exitCode, 1);
    EXPECT_TRUE (unreadable.output.contains ("cannot read " + locked.getFullPathName() + ": Permission denied")) << unreadable.output;

    const auto out = readOnlyFolder.getChildFile ("out.wav").getFullPathName();
    const auto unwritable = render ({ good.getFullPathName(), out }, asUser);
    EXPECT_EQ (unwritable.exitCode, 1);
    EXPECT_TRUE (unwritable.output.contains ("cannot write " + out + ": Permission denied")) << unwritable.output;
    EXPECT_EQ (readOnlyFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    ::chmod (readOnlyFolder.getFullPathName().toRawUTF8(), 0755);
    ::chmod (locked.getFullPathName().toRawUTF8(), 0644);
}

TEST_F (RenderTests, ReadsOnlyTheAudioAFileReallyHolds)
{
    // Files written by programs that stream to a pipe (sizes they could not
    // know) and files cut short (the header promises more than is there).
    // With the reverb off, what is there comes out unchanged, then a tenth of
    // a second of silence ends the ring-out.
    constexpr int held = 4800;
    constexpr double rate = 48000.0;
    const Integers twice { testIntegers (16, 2 * held, 1), testIntegers (16, 2 * held, 2) };
    const Integers once { { twice[0].begin(), twice[0].begin() + held }, { twice[1].begin(), twice[1].begin() + held } };
    constexpr int bytesPerFrame = 4;

    // A WAV of the held part, with its RIFF and data sizes replaced.
    const auto waveClaiming = [&] (juce::uint32 riffSize, juce::uint32 dataSize)
    {
        return [&, riffSize, dataSize] (const juce::File& f)
        {
            writeIntegers (f, once, 16, rate);
            overwrite (f, 4, littleEndian32 (riffSize));
            overwrite (f, find (f, "data") + 4, littleEndian32 (dataSize));
        };
    };

    // An RF64 file (the 64-bit WAV) of the held part, claiming these sizes.
    const auto rf64Claiming = [&] (juce::int64 riffSize, juce::int64 dataSize)
    {
        return [&, riffSize, dataSize] (const juce::File& f)
        {
            juce::MemoryOutputStream out;
            out.write ("RF64", 4);  out.writeInt (-1);  out.write ("WAVE", 4);
            out.write ("ds64", 4);  out.writeInt (28);  out.writeInt64 (riffSize);  out.writeInt64 (dataSize);
            out.writeInt64 (held);  out.writeInt (0);
            out.write ("fmt ", 4);  out.writeInt (16);  out.writeShort (1);  out.writeShort (2);
            out.writeInt ((int) rate);  out.writeInt ((int) rate * bytesPerFrame);  out.writeShort (bytesPerFrame);  out.writeShort (16);
            out.write ("data", 4);  out.writeInt (-1);
            for (int i = 0; i < held; ++i)
                for (const auto& channel : once)
                    out.writeShort ((short) channel[(size_t) i]);
            ASSERT_TRUE (f.replaceWithData (out.getData(), out.getDataSize()));
        };
    };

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
              writeIntegers (f, once, 16, rate);
              overwrite (f, find (f, "data") + 4, littleEndian32 (2 * held * bytesPerFrame));
          }, held, "promises 9600 samples (0.200 s) but the file holds 4800 samples (0.100 s)" },
        { "cut.wav", [&] (const juce::File& f)
          {
              writeIntegers (f, twice, 16, rate);
              keepFirstBytes (f, find (f, "data") + 8 + held * bytesPerFrame + 3);
          }, held, "promises 9600 samples (0.200 s) but the file holds 4800 samples (0.100 s)" },
        { "cut.aiff", [&] (const juce::File& f)
          {
              writeIntegers (f, twice, 16, rate);
              keepFirstBytes (f, find (f, "SSND") + 16 + held * bytesPerFrame);
          }, held, "promises 9600 samples (0.200 s) but the file holds 4800 samples (0.100 s)" },
        { "piped.aiff, placeholder sizes", [&] (const juce::File& f)
          {
              writeIntegers (f, once, 16, rate);
              overwrite (f, 4, bigEndian32 (0x7f000050));
              overwrite (f, find (f, "COMM") + 10, bigEndian32 (0x1fc00000));
              overwrite (f, find (f, "SSND") + 4, bigEndian32 (0x7f000008));
          }, held, nullptr },
        { "cut.flac", [&] (const juce::File& f)
          {
              writeIntegers (f, twice, 16, rate);
              keepFirstBytes (f, f.getSize() / 2);
          }, -1, "promises 9600 samples (0.200 s) but the file holds " },
        { "streamed.flac, no sample count", [&] (const juce::File& f)
          {
              writeIntegers (f, once, 16, rate);
              juce::MemoryBlock data;
              f.loadFileAsData (data);
              overwrite (f, 21, { (juce::uint8) (data[21] & 0xf0), 0, 0, 0, 0 });
          }, held, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = folder.getChildFile (juce::String (c.name).upToFirstOccurrenceOf (",", false, false));
        c.make (input);
        const auto output = folder.getChildFile ("out.wav");

        const auto run = render ({ input.getFullPathName(), output.getFullPathName(), "--off" });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        if (c.warning != nullptr)
        {
            EXPECT_TRUE (run.output.contains (juce::String ("warning: ") + input.getFullPathName() + " is cut short: its header " + c.warning)) << run.output;
        }
        else
        {
            EXPECT_FALSE (run.output.contains ("warning")) << run.output;
        }

        const auto result = readIntegers (output);
        ASSERT_EQ (result.size(), 2u);
        const auto frames = (int) result[0].size() - (int) rate / 10;

        if (c.expectedFrames >= 0)
        {
            EXPECT_EQ (frames, c.expectedFrames);
        }
        else
        {
            EXPECT_TRUE (frames > 0 && frames < 2 * held && run.output.contains ("holds " + juce::String (frames) + " samples")) << frames;
        }

        for (size_t ch = 0; ch < 2; ++ch)
        {
            ASSERT_GE (frames, 0);
            EXPECT_TRUE (std::equal (result[ch].begin(), result[ch].begin() + frames, twice[ch].begin())) << "channel " << ch;
            EXPECT_TRUE (std::all_of (result[ch].begin() + frames, result[ch].end(), [] (int x) { return x == 0; })) << "channel " << ch;
        }
    }
}

TEST_F (RenderTests, IntegerOutputGivesBackTheInputAtUnityGain)
{
    // Off, and dry at unity (0.5 is a gain of 1) with no wet signal.
    const juce::StringArray unityGain[] = { { "--off" }, { "--wet", "0", "--dry", "0.5" } };
    const struct { const char* name; int bits; } cases[] = {
        { "in16.wav", 16 }, { "in24.wav", 24 }, { "in8.wav", 8 }, { "in24.aiff", 24 }, { "in16.flac", 16 }, { "in24.flac", 24 },
    };

    for (const auto& c : cases)
    {
        const auto input = folder.getChildFile (c.name);
        const Integers samples { testIntegers (c.bits, 9000, 3), testIntegers (c.bits, 9000, 4) };
        writeIntegers (input, samples, c.bits, 44100.0);

        for (const auto& args : unityGain)
        {
            SCOPED_TRACE (juce::String (c.name) + " " + args.joinIntoString (" "));
            const auto output = folder.getChildFile (juce::String ("out-") + c.name);
            juce::StringArray command { input.getFullPathName(), output.getFullPathName() };
            command.addArray (args);

            const auto run = render (command);
            ASSERT_EQ (run.exitCode, 0) << run.output;
            EXPECT_FALSE (run.output.contains ("clipped")) << run.output;
            EXPECT_EQ (read (output).bitsPerSample, c.bits);

            const auto result = readIntegers (output);
            ASSERT_EQ (result.size(), 2u);
            for (size_t ch = 0; ch < 2; ++ch)
            {
                ASSERT_GE (result[ch].size(), samples[ch].size());
                EXPECT_TRUE (std::equal (samples[ch].begin(), samples[ch].end(), result[ch].begin())) << "channel " << ch;
            }
        }
    }
}

TEST_F (RenderTests, SaysWhenIntegerOutputClipsAndFloatOutputDoesNot)
{
    // Full-scale noise at the default settings: the dry gain alone is 1.5.
    const auto input = folder.getChildFile ("loud.wav");
    writeIntegers (input, { testIntegers (16, 12000, 5), testIntegers (16, 12000, 6) }, 16, 48000.0);
    const auto integerOutput = folder.getChildFile ("loud-out.wav");
    const auto floatOutput = folder.getChildFile ("loud-out-float.wav");

    const auto clipped = render ({ input.getFullPathName(), integerOutput.getFullPathName() });
    EXPECT_EQ (clipped.exitCode, 0) << clipped.output;
    EXPECT_TRUE (clipped.output.contains ("samples went beyond full scale and were clipped (peak +")) << clipped.output;
    EXPECT_TRUE (clipped.output.contains ("use --float for a 32-bit float WAV, or lower --dry and --wet")) << clipped.output;
    EXPECT_EQ (read (integerOutput).bitsPerSample, 16);

    const auto unclipped = render ({ input.getFullPathName(), floatOutput.getFullPathName(), "--float" });
    EXPECT_EQ (unclipped.exitCode, 0) << unclipped.output;
    EXPECT_FALSE (unclipped.output.contains ("clipped")) << unclipped.output;
    const auto wet = read (floatOutput);
    EXPECT_EQ (wet.bitsPerSample, 32);
    EXPECT_GT (TestSignals::peak (wet.buffer), 1.0f);
}

TEST_F (RenderTests, RingsOutToMinus90dBFSFromTheLoudestSettings)
{
    // Full-scale noise at room size 1, no damping: far longer than the 60 dB
    // tail the plug-in reports, yet within the renderer's limit.
    constexpr double rate = 48000.0;
    const auto input = folder.getChildFile ("noise.wav");
    write (input, { noise (2, 24000), rate, 32 });
    const auto output = folder.getChildFile ("wet.wav");

    const auto run = render ({ input.getFullPathName(), output.getFullPathName(),
                               "--room-size", "1", "--damping", "0", "--wet", "1", "--dry", "1", "--width", "1" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto wet = read (output).buffer;
    EXPECT_GT (wet.getNumSamples(), 24000 + (int) (PluginHost::load()->getTailLengthSeconds() * rate));
    EXPECT_LE (wet.getNumSamples(), 24000 + (int) std::ceil (longestRingOutSeconds * rate));
    EXPECT_EQ (wet.getNumSamples(), endOfSound (wet) + (int) (rate / 10));
}

TEST_F (RenderTests, AnInterruptedRenderLeavesNothingAndEndsByItsSignal)
{
    // Twenty minutes of silence: a small file that takes a while to render.
    const auto input = folder.getChildFile ("long.flac");
    {
        juce::AudioBuffer<float> silence (1, 1 << 16);
        silence.clear();
        auto writer = createWriter (input, 48000.0, 1, 16);
        ASSERT_NE (writer, nullptr);
        for (int written = 0; written < 48000 * 1200; written += silence.getNumSamples())
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (silence, 0, silence.getNumSamples()));
    }

    const auto log = folder.getChildFile ("log.txt");

    for (const auto signal : { SIGINT, SIGTERM, SIGHUP })
    {
        SCOPED_TRACE (strsignal (signal));

        const std::string program = AURELLE_RENDER, in = input.getFullPathName().toStdString(),
                          out = folder.getChildFile ("out.wav").getFullPathName().toStdString(),
                          flag = "--plugin", bundle = PluginHost::bundlePath().toStdString();
        char* argv[] = { const_cast<char*> (program.c_str()), const_cast<char*> (in.c_str()), const_cast<char*> (out.c_str()),
                         const_cast<char*> (flag.c_str()), const_cast<char*> (bundle.c_str()), nullptr };

        // The signals' default actions in the renderer, whatever this test inherited.
        posix_spawnattr_t attributes;
        posix_spawnattr_init (&attributes);
        sigset_t defaults;
        sigemptyset (&defaults);
        for (auto s : { SIGINT, SIGTERM, SIGHUP })
            sigaddset (&defaults, s);
        posix_spawnattr_setsigdefault (&attributes, &defaults);
        posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF);

        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init (&files);
        posix_spawn_file_actions_addopen (&files, STDERR_FILENO, log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

        pid_t pid = 0;
        ASSERT_EQ (posix_spawn (&pid, program.c_str(), &files, &attributes, argv, environ), 0);
        posix_spawn_file_actions_destroy (&files);
        posix_spawnattr_destroy (&attributes);

        // Interrupted once the output is on its way.
        const auto started = juce::Time::getMillisecondCounter();
        while (folder.findChildFiles (juce::File::findFiles, false, "out_temp*").isEmpty()
               && juce::Time::getMillisecondCounter() - started < 60000)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        ASSERT_EQ (::kill (pid, signal), 0);

        int status = 0;
        ASSERT_EQ (::waitpid (pid, &status, 0), pid);
        EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == signal) << "status " << status;
        EXPECT_TRUE (log.loadFileAsString().contains ("interrupted: no output written")) << log.loadFileAsString();

        juce::StringArray left;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            left.add (f.getFileName());
        left.sort (false);
        EXPECT_EQ (left.joinIntoString (" "), "log.txt long.flac");
    }
}

// aurelle-render, run as a user runs it, on files the tests write.

#include "HostChecks.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

using namespace HostChecks;

namespace
{
    struct Run
    {
        int exitCode = -1;
        juce::String output;
    };

    Run render (const juce::StringArray& args)
    {
        juce::StringArray command { AURELLE_RENDER };
        command.addArray (args);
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

    void write (const juce::File& file, const Audio& audio)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        auto* format = formats.findFormatForFileExtension (file.getFileExtension());
        file.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), audio.sampleRate,
                                                         (unsigned int) audio.buffer.getNumChannels(), audio.bitsPerSample, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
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
        juce::Reverb::Parameters p;
        p.roomSize = c.settings.roomSize;
        p.width = c.settings.width;
        p.damping = c.settings.damping;
        p.wetLevel = c.settings.wetLevel;
        p.dryLevel = c.settings.dryLevel;
        p.freezeMode = 0.25f;
        reference.setParameters (p);
        reference.setSampleRate (rate);
        juce::AudioBuffer<float> expected (2, wet.buffer.getNumSamples());
        expected.clear();
        for (int ch = 0; ch < 2; ++ch)
            expected.copyFrom (ch, 0, dry, ch, 0, std::min (dry.getNumSamples(), expected.getNumSamples()));
        if (c.settings.on)
            reference.processStereo (expected.getWritePointer (0), expected.getWritePointer (1), expected.getNumSamples());

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (std::memcmp (wet.buffer.getReadPointer (ch), expected.getReadPointer (ch),
                                    sizeof (float) * (size_t) expected.getNumSamples()), 0) << "channel " << ch;

        // The reverb rings out after the input, and stops a tenth of a second after it has gone quiet.
        const auto maxLength = dry.getNumSamples() + (int) std::ceil (PluginHost::load()->getTailLengthSeconds() * rate);
        EXPECT_LE (wet.buffer.getNumSamples(), maxLength);
        EXPECT_EQ (wet.buffer.getNumSamples(), std::max (dry.getNumSamples(), endOfSound (wet.buffer) + (int) (rate / 10)))
            << "quiet for " << wet.buffer.getNumSamples() - endOfSound (wet.buffer) << " samples at the end";

        if (c.settings.on && c.settings.wetLevel > 0.0f)
            EXPECT_GT (endOfSound (wet.buffer), dry.getNumSamples() + (int) rate / 2);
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

TEST_F (RenderTests, FailsClearlyAndLeavesNoOutput)
{
    const auto good = folder.getChildFile ("good.wav");
    write (good, { burst (2, 4800), 48000.0, 16 });

    const auto text = folder.getChildFile ("text.wav");
    text.replaceWithText ("not audio");

    const auto surround = folder.getChildFile ("surround.wav");
    write (surround, { noise (6, 4800), 48000.0, 16 });

    const auto fakeBundle = folder.getChildFile ("Fake.vst3");
    fakeBundle.getChildFile ("Contents/x86_64-linux").createDirectory();
    fakeBundle.getChildFile ("Contents/x86_64-linux/Fake.so").replaceWithText ("not a library");

    const auto out = folder.getChildFile ("out.wav").getFullPathName();
    const auto missing = folder.getChildFile ("missing.wav").getFullPathName();

    const struct { juce::StringArray args; const char* message; } cases[] = {
        { { missing, out },                                                 "no such file" },
        { { text.getFullPathName(), out },                                  "cannot read" },
        { { surround.getFullPathName(), out },                              "only mono and stereo" },
        { { good.getFullPathName(), out, "--wet", "1.5" },                  "--wet needs a value from 0 to 1" },
        { { good.getFullPathName(), out, "--room-size", "big" },            "--room-size needs a value from 0 to 1" },
        { { good.getFullPathName(), out, "--damping", "-0.1" },             "--damping needs a value from 0 to 1" },
        { { good.getFullPathName(), out, "--width" },                       "--width needs a value" },
        { { good.getFullPathName(), out, "--shimmer" },                     "unknown option --shimmer" },
        { { good.getFullPathName() },                                       "expected an input and an output file" },
        { { good.getFullPathName(), folder.getChildFile ("out.mp4").getFullPathName() }, "must be a .wav, .aiff or .flac" },
        { { good.getFullPathName(), folder.getChildFile ("no/such/folder/out.wav").getFullPathName() }, "cannot write" },
        { { good.getFullPathName(), out, "--plugin", folder.getChildFile ("Nothing.vst3").getFullPathName() }, "cannot load the plug-in" },
        { { good.getFullPathName(), out, "--plugin", fakeBundle.getFullPathName() }, "cannot load the plug-in" },
    };

    const auto before = folder.findChildFiles (juce::File::findFilesAndDirectories, true).size();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" ").toStdString());

        // A --plugin given in the case comes last, so it wins over the built bundle.
        juce::StringArray command { AURELLE_RENDER };
        command.addArray (c.args);
        if (! c.args.contains ("--plugin"))
            command.addArray ({ "--plugin", PluginHost::bundlePath() });

        juce::ChildProcess process;
        ASSERT_TRUE (process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
        const auto output = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);

        EXPECT_NE (process.getExitCode(), 0u);
        EXPECT_TRUE (output.contains (c.message)) << output;
        EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, true).size(), before)
            << "files left behind";
    }
}

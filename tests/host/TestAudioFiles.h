// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <cmath>

/** Audio files for the renderer's tests: written and read through the
    framework, built byte by byte where a file must be exact or odd, and made
    by sox, as users make them.
*/
namespace TestAudioFiles
{
    using Bytes = std::vector<juce::uint8>;

    /** Integer samples as they lie in a file of the given depth, one vector a channel. */
    using Integers = std::vector<std::vector<int>>;

    struct Audio
    {
        juce::AudioBuffer<float> buffer;
        double sampleRate = 0.0;
        int bitsPerSample = 0;
        bool floatingPoint = false;
    };

    /** A writer to a new file of the type its extension names, or nullptr. */
    inline std::unique_ptr<juce::AudioFormatWriter> createWriter (const juce::File& file, double sampleRate, int numChannels, int bitsPerSample)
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

    /** Writes through the framework: 32 bits in a WAV are floats. */
    inline void write (const juce::File& file, const Audio& audio)
    {
        auto writer = createWriter (file, audio.sampleRate, audio.buffer.getNumChannels(), audio.bitsPerSample);
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (audio.buffer, 0, audio.buffer.getNumSamples());
    }

    /** The framework's decoding of a file (MP3 too). */
    inline Audio read (const juce::File& file)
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
            audio.floatingPoint = reader->usesFloatingPointData;
        }

        return audio;
    }

    /** The file's samples as integers of its own depth. */
    inline Integers readIntegers (const juce::File& file)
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
    inline std::vector<int> testIntegers (int bitsPerSample, int numSamples, int seed)
    {
        const auto top = (int) ((1u << (bitsPerSample - 1)) - 1);
        std::vector<int> values { -top - 1, -top, top - 1, top, -2, -1, 0, 1, 2, top / 2, top / 2 + 1, -top / 2 - 1 };
        juce::Random random (seed);

        while ((int) values.size() < numSamples)
            values.push_back ((int) random.nextInt64() >> (32 - bitsPerSample));

        return values;
    }

    //==============================================================================
    inline Bytes littleEndian (juce::uint64 v, int numBytes)
    {
        Bytes bytes;
        for (int i = 0; i < numBytes; ++i)
            bytes.push_back ((juce::uint8) (v >> (8 * i)));
        return bytes;
    }

    inline Bytes bigEndian (juce::uint64 v, int numBytes)
    {
        auto bytes = littleEndian (v, numBytes);
        std::reverse (bytes.begin(), bytes.end());
        return bytes;
    }

    inline Bytes littleEndian32 (juce::uint32 v)  { return littleEndian (v, 4); }
    inline Bytes bigEndian32 (juce::uint32 v)     { return bigEndian (v, 4); }

    /** Bytes joined: IDs as text, numbers already encoded. */
    inline Bytes join (std::initializer_list<Bytes> parts)
    {
        Bytes bytes;
        for (const auto& part : parts)
            bytes.insert (bytes.end(), part.begin(), part.end());
        return bytes;
    }

    inline Bytes id (const char* fourCharacters)
    {
        return Bytes (fourCharacters, fourCharacters + 4);
    }

    /** Integers interleaved as a file holds them: WAV little-endian with 8 bits
        unsigned, AIFF big-endian and signed.
    */
    inline Bytes pcmBytes (const Integers& channels, int bits, bool aiff)
    {
        Bytes bytes;
        for (size_t i = 0; i < (channels.empty() ? 0 : channels[0].size()); ++i)
        {
            for (const auto& channel : channels)
            {
                const auto value = (juce::uint32) channel[i] ^ (! aiff && bits == 8 ? 0x80u : 0u);
                const auto sample = aiff ? bigEndian (value, bits / 8) : littleEndian (value, bits / 8);
                bytes.insert (bytes.end(), sample.begin(), sample.end());
            }
        }
        return bytes;
    }

    /** A WAV file with a plain 16-byte format chunk of the given format code. */
    inline Bytes waveFile (int formatCode, int numChannels, juce::uint32 sampleRate, int bits, const Bytes& samples)
    {
        const auto bytesPerFrame = juce::jmax (1, numChannels * bits / 8);
        const auto pad = Bytes (samples.size() & 1, 0);
        return join ({ id ("RIFF"), littleEndian32 ((juce::uint32) (36 + samples.size() + pad.size())), id ("WAVE"),
                       id ("fmt "), littleEndian32 (16), littleEndian ((juce::uint64) formatCode, 2), littleEndian ((juce::uint64) numChannels, 2),
                       littleEndian32 (sampleRate), littleEndian32 (sampleRate * (juce::uint32) bytesPerFrame),
                       littleEndian ((juce::uint64) bytesPerFrame, 2), littleEndian ((juce::uint64) bits, 2),
                       id ("data"), littleEndian32 ((juce::uint32) samples.size()), samples, pad });
    }

    /** A sample rate as AIFF stores it: an 80-bit float, big-endian. */
    inline Bytes extendedFloat (double rate)
    {
        int exponent = 0;
        const auto fraction = std::frexp (rate, &exponent);
        return join ({ bigEndian ((juce::uint64) (exponent - 1 + 16383), 2), bigEndian ((juce::uint64) std::ldexp (fraction, 64), 8) });
    }

    /** An AIFF file, or an AIFF-C one when given a compression type; the rate as its ten stored bytes. */
    inline Bytes aiffFile (int numChannels, const Bytes& rate, int bits, juce::uint32 numFrames, const Bytes& samples,
                           const char* compression = nullptr)
    {
        const auto pad = Bytes (samples.size() & 1, 0);
        const auto comm = join ({ bigEndian ((juce::uint64) numChannels, 2), bigEndian32 (numFrames), bigEndian ((juce::uint64) bits, 2), rate,
                                  compression != nullptr ? join ({ id (compression), Bytes (2, 0) }) : Bytes() });
        const auto body = join ({ id (compression != nullptr ? "AIFC" : "AIFF"),
                                  id ("COMM"), bigEndian32 ((juce::uint32) comm.size()), comm,
                                  id ("SSND"), bigEndian32 ((juce::uint32) (8 + samples.size())), Bytes (8, 0), samples, pad });
        return join ({ id ("FORM"), bigEndian32 ((juce::uint32) body.size()), body });
    }

    inline void save (const juce::File& file, const Bytes& bytes)
    {
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    }

    /** A file name for a shell command line. */
    inline juce::String quoted (const juce::File& file)
    {
        return "'" + file.getFullPathName().replace ("'", "'\\''") + "'";
    }

    /** Runs a shell command line, such as sox writing to a pipe. */
    inline void shell (const juce::String& commandLine)
    {
        juce::ChildProcess process;
        ASSERT_TRUE (process.start (juce::StringArray { "sh", "-c", commandLine }, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
        const auto output = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        ASSERT_EQ (process.getExitCode(), 0u) << commandLine << "\n" << output;
    }

    /** Writes the integers exactly: WAV and AIFF byte by byte, FLAC by sox from such a WAV. */
    inline void writeIntegers (const juce::File& file, const Integers& channels, int bitsPerSample, double sampleRate)
    {
        const auto numChannels = (int) channels.size();
        const auto numFrames = (juce::uint32) channels[0].size();

        if (file.hasFileExtension ("aiff"))
            return save (file, aiffFile (numChannels, extendedFloat (sampleRate), bitsPerSample, numFrames,
                                         pcmBytes (channels, bitsPerSample, true)));

        const auto wave = file.hasFileExtension ("wav") ? file : file.withFileExtension ("source.wav");
        save (wave, waveFile (1, numChannels, (juce::uint32) sampleRate, bitsPerSample, pcmBytes (channels, bitsPerSample, false)));

        if (wave != file)
        {
            shell ("sox " + quoted (wave) + " " + quoted (file));
            wave.deleteFile();
        }
    }

    //==============================================================================
    /** Overwrites bytes of a file in place. */
    inline void overwrite (const juce::File& file, juce::int64 offset, const Bytes& bytes)
    {
        juce::MemoryBlock data;
        ASSERT_TRUE (file.loadFileAsData (data));
        ASSERT_GE (offset, 0);
        ASSERT_LE (offset + (juce::int64) bytes.size(), (juce::int64) data.getSize());
        data.copyFrom (bytes.data(), (int) offset, bytes.size());
        ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
    }

    /** Where a four-character chunk ID first appears in a file, or -1. */
    inline juce::int64 find (const juce::File& file, const char* chunkId)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        const auto* bytes = static_cast<const char*> (data.getData());
        const auto* end = bytes + data.getSize();
        const auto* at = std::search (bytes, end, chunkId, chunkId + 4);
        return at == end ? -1 : at - bytes;
    }

    inline void keepFirstBytes (const juce::File& file, juce::int64 numBytes)
    {
        juce::MemoryBlock data;
        ASSERT_TRUE (file.loadFileAsData (data));
        ASSERT_TRUE (file.replaceWithData (data.getData(), (size_t) numBytes));
    }

    /** The IDs of a WAV or AIFF file's chunks, in order, after the container's own. */
    inline juce::String chunkIds (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        const auto* bytes = static_cast<const juce::uint8*> (data.getData());
        const auto bigEndianSizes = data.getSize() >= 4 && std::memcmp (bytes, "FORM", 4) == 0;
        juce::StringArray ids;

        for (size_t at = 12; at + 8 <= data.getSize();)
        {
            ids.add (juce::String (reinterpret_cast<const char*> (bytes + at), 4).trimEnd());
            juce::uint32 size = 0;
            for (int i = 0; i < 4; ++i)
                size |= (juce::uint32) bytes[at + 4 + (size_t) (bigEndianSizes ? 3 - i : i)] << (8 * i);
            at += 8 + size + (size & 1);
        }

        return ids.joinIntoString (" ");
    }
}

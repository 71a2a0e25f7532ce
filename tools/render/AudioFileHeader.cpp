// SPDX-License-Identifier: AGPL-3.0-or-later
#include "AudioFileHeader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
    using Bytes = std::vector<juce::uint8>;

    juce::uint64 littleEndian (const juce::uint8* p, int numBytes)
    {
        juce::uint64 value = 0;
        for (int i = numBytes; --i >= 0;)
            value = (value << 8) | p[i];
        return value;
    }

    juce::uint64 bigEndian (const juce::uint8* p, int numBytes)
    {
        juce::uint64 value = 0;
        for (int i = 0; i < numBytes; ++i)
            value = (value << 8) | p[i];
        return value;
    }

    Bytes toLittleEndian (juce::uint64 value, int numBytes)
    {
        Bytes bytes ((size_t) numBytes);
        for (auto& b : bytes)
        {
            b = (juce::uint8) value;
            value >>= 8;
        }
        return bytes;
    }

    Bytes toBigEndian (juce::uint64 value, int numBytes)
    {
        auto bytes = toLittleEndian (value, numBytes);
        std::reverse (bytes.begin(), bytes.end());
        return bytes;
    }

    bool readAt (juce::InputStream& in, juce::int64 position, juce::uint8* dest, int numBytes)
    {
        return in.setPosition (position) && in.read (dest, numBytes) == numBytes;
    }

    bool isId (const juce::uint8* p, const char* id)
    {
        return std::memcmp (p, id, 4) == 0;
    }

    /** Sizes that programs writing to a pipe leave: nothing, or a placeholder of
        about 2 GB or more (sox writes 0x7ffff000 and 0x7f000000, others 0xffffffff).
    */
    bool isPlaceholderSize (juce::uint64 size)
    {
        return size == 0 || size >= 0x7f000000;
    }

    /** Whether an audio size was left by a streaming writer. A size of 0 may
        also be a truly empty file: then the container's size is a real one.
    */
    bool isStreamedSize (juce::uint64 audioSize, juce::uint64 containerSize)
    {
        return isPlaceholderSize (audioSize) && (audioSize != 0 || isPlaceholderSize (containerSize));
    }

    /** Frames the header promises and frames the file holds, for a file whose
        audio runs from dataStart to its end (or to where its size field says).
    */
    void measure (AudioFileHeader& header, juce::uint64 claimedBytes, juce::int64 dataStart,
                  juce::int64 fileLength, int bytesPerFrame)
    {
        header.claimedFrames = (juce::int64) (claimedBytes / (juce::uint64) bytesPerFrame);
        header.availableFrames = juce::jmax ((juce::int64) 0, fileLength - dataStart) / bytesPerFrame;
    }

    /** A streamed file's sizes are replaced by the real ones; a file cut short
        gets the sizes of what it holds.
    */
    bool needsRewrite (const AudioFileHeader& header)
    {
        return header.streamed ? header.claimedFrames != header.availableFrames
                               : header.claimedFrames > header.availableFrames;
    }

    juce::String bitsProblem (int bits, const char* kind)
    {
        return "uses " + juce::String (bits) + "-bit " + kind + "; convert it to 16- or 24-bit PCM first";
    }

    juce::String encodingProblem (const juce::String& name)
    {
        return "uses " + name + " encoding; convert it to PCM first";
    }

    bool isIntegerDepth (int bits)
    {
        return bits == 8 || bits == 16 || bits == 24 || bits == 32;
    }

    /** What stops a WAV with this format code and sample size from being read, or nothing. */
    juce::String waveEncodingProblem (int formatCode, int bits)
    {
        switch (formatCode)
        {
            case 0x0001: return isIntegerDepth (bits) ? juce::String() : bitsProblem (bits, "samples");
            case 0x0003: return bits == 32 || bits == 64 ? juce::String() : bitsProblem (bits, "floating-point samples");
            case 0x0002: return encodingProblem ("Microsoft ADPCM");
            case 0x0006: return encodingProblem ("A-law");
            case 0x0007: return encodingProblem ("mu-law");
            case 0x0011: return encodingProblem ("IMA ADPCM");
            case 0x0031: return encodingProblem ("GSM 6.10");
            case 0x0050: return encodingProblem ("MPEG");
            case 0x0055: return encodingProblem ("MP3");
            default:     return "uses an encoding with the format code 0x" + juce::String::toHexString (formatCode).paddedLeft ('0', 4)
                                + "; convert it to PCM first";
        }
    }

    /** What stops an AIFF or AIFF-C with this compression type and sample size from being read, or nothing. */
    juce::String aiffEncodingProblem (const juce::uint8* type, int bits)
    {
        if (isId (type, "NONE") || isId (type, "twos") || isId (type, "sowt"))
            return isIntegerDepth (bits) ? juce::String() : bitsProblem (bits, "samples");

        if (isId (type, "fl32") || isId (type, "FL32"))
            return bits == 32 ? juce::String() : bitsProblem (bits, "floating-point samples");

        const std::pair<const char*, const char*> names[] = {
            { "alaw", "A-law" }, { "ALAW", "A-law" }, { "ulaw", "mu-law" }, { "ULAW", "mu-law" },
            { "ima4", "IMA ADPCM" }, { "fl64", "64-bit floating-point" }, { "FL64", "64-bit floating-point" },
        };

        for (const auto& [code, name] : names)
            if (isId (type, code))
                return encodingProblem (name);

        juce::String printable;
        for (int i = 0; i < 4; ++i)
            printable << (type[i] >= 0x20 && type[i] < 0x7f ? (char) type[i] : '?');

        return "uses the compression type '" + printable + "'; convert it to PCM first";
    }

    /** An 80-bit IEEE extended float, big-endian: AIFF's sample rate. */
    long double extendedFloat (const juce::uint8* p)
    {
        const auto exponent = (int) (bigEndian (p, 2) & 0x7fff);
        const auto mantissa = bigEndian (p + 2, 8);
        long double value;

        if (exponent == 0x7fff)
            value = (mantissa << 1) == 0 ? std::numeric_limits<long double>::infinity()
                                         : std::numeric_limits<long double>::quiet_NaN();
        else
            value = std::ldexp ((long double) mantissa, exponent - 16383 - 63);

        return (p[0] & 0x80) != 0 ? -value : value;
    }

    //==============================================================================
    // RIFF WAVE and its 64-bit form RF64: chunks of a four-byte ID and a
    // little-endian size; "fmt " gives the rate and the frame size, "data"
    // holds the audio. In RF64 the sizes that do not fit are in "ds64".
    AudioFileHeader readWave (juce::InputStream& in, bool rf64, juce::uint64 riffSize)
    {
        AudioFileHeader header;
        header.container = AudioFileHeader::Container::wave;
        const auto fileLength = in.getTotalLength();
        juce::int64 ds64 = -1;
        int bytesPerFrame = 0;

        for (juce::int64 position = 12; position + 8 <= fileLength;)
        {
            juce::uint8 chunk[16];

            if (! readAt (in, position, chunk, 8))
                break;

            const auto size = littleEndian (chunk + 4, 4);
            const auto body = position + 8;

            if (rf64 && isId (chunk, "ds64"))
            {
                ds64 = body;
            }
            else if (isId (chunk, "fmt ") && readAt (in, body, chunk, 16))
            {
                auto formatCode = (int) littleEndian (chunk, 2);
                header.numChannels = (int) littleEndian (chunk + 2, 2);
                header.sampleRate = (long double) littleEndian (chunk + 4, 4);
                bytesPerFrame = (int) littleEndian (chunk + 12, 2);
                const auto bits = (int) littleEndian (chunk + 14, 2);

                // WAVE_FORMAT_EXTENSIBLE: the format code begins the sub-format's GUID.
                if (formatCode == 0xfffe && size >= 40 && readAt (in, body + 24, chunk, 2))
                    formatCode = (int) littleEndian (chunk, 2);

                header.unsupportedEncoding = waveEncodingProblem (formatCode, bits);
                header.float64 = formatCode == 0x0003 && bits == 64;
            }
            else if (isId (chunk, "data"))
            {
                if (bytesPerFrame <= 0)
                    break;

                auto claimedBytes = size;
                auto containerSize = riffSize;
                auto sizeField = position + 4;
                auto sizeFieldBytes = 4;
                auto containerSizeField = (juce::int64) 4;

                if (rf64 && ds64 >= 0 && readAt (in, ds64, chunk, 16))
                {
                    containerSize = littleEndian (chunk, 8);
                    claimedBytes = littleEndian (chunk + 8, 8);
                    sizeField = ds64 + 8;
                    sizeFieldBytes = 8;
                    containerSizeField = ds64;
                }

                measure (header, claimedBytes, body, fileLength, bytesPerFrame);
                header.streamed = isStreamedSize (claimedBytes, containerSize);
                header.audioStart = body;

                // The largest whole number of frames the size fields can hold.
                const auto fieldLimit = sizeFieldBytes == 4 ? (juce::uint64) 0xffffffff : ~(juce::uint64) 0;
                const auto honestBytes = std::min ((juce::uint64) header.availableFrames * (juce::uint64) bytesPerFrame,
                                                   fieldLimit / (juce::uint64) bytesPerFrame * (juce::uint64) bytesPerFrame);

                const auto rewrite = needsRewrite (header);

                if (rewrite)
                    header.rewrites.push_back ({ sizeField, toLittleEndian (honestBytes, sizeFieldBytes) });

                // A container too small to hold the audio would hide it from the reader.
                if (rewrite || containerSize + 8 < (juce::uint64) body + honestBytes)
                    header.rewrites.push_back ({ containerSizeField,
                                                 toLittleEndian (std::min ((juce::uint64) fileLength - 8, fieldLimit), sizeFieldBytes) });

                break;
            }

            position = body + (juce::int64) (size + (size & 1));
        }

        return header;
    }

    //==============================================================================
    // AIFF and AIFF-C: chunks with big-endian sizes; "COMM" gives the channels,
    // the frame count, the sample size and the rate (an 80-bit float), "SSND"
    // holds the audio after an offset.
    AudioFileHeader readAiff (juce::InputStream& in, juce::uint64 formSize)
    {
        AudioFileHeader header;
        header.container = AudioFileHeader::Container::aiff;
        const auto fileLength = in.getTotalLength();
        juce::int64 comm = -1, ssnd = -1, dataStart = 0;
        juce::uint64 claimedFrames = 0, ssndSize = 0, ssndOffset = 0;
        int bytesPerFrame = 0;

        for (juce::int64 position = 12; position + 8 <= fileLength && (comm < 0 || ssnd < 0);)
        {
            juce::uint8 chunk[22];

            if (! readAt (in, position, chunk, 8))
                break;

            const auto size = bigEndian (chunk + 4, 4);
            const auto body = position + 8;

            if (isId (chunk, "COMM") && readAt (in, body, chunk, 18))
            {
                comm = body;
                const auto numChannels = (int) bigEndian (chunk, 2);
                const auto bits = (int) bigEndian (chunk + 6, 2);
                header.numChannels = numChannels;
                claimedFrames = bigEndian (chunk + 2, 4);
                bytesPerFrame = numChannels * bits / 8;
                header.sampleRate = extendedFloat (chunk + 8);

                // AIFF-C names its encoding after the rate; plain AIFF holds big-endian integers.
                static constexpr juce::uint8 none[] = { 'N', 'O', 'N', 'E' };
                const auto hasType = size >= 22 && readAt (in, body + 18, chunk + 18, 4);
                header.unsupportedEncoding = aiffEncodingProblem (hasType ? chunk + 18 : none, bits);
            }
            else if (isId (chunk, "SSND") && readAt (in, body, chunk, 4))
            {
                ssnd = position;
                ssndSize = size;
                ssndOffset = bigEndian (chunk, 4);
                dataStart = body + 8 + (juce::int64) ssndOffset;

                // A size that may not be true leads nowhere: nothing after it can be found.
                if (isPlaceholderSize (size))
                    break;
            }

            position = body + (juce::int64) (size + (size & 1));
        }

        if (comm < 0 || ssnd < 0 || bytesPerFrame <= 0)
            return header;

        measure (header, claimedFrames * (juce::uint64) bytesPerFrame, dataStart, fileLength, bytesPerFrame);
        header.streamed = isStreamedSize (ssndSize, formSize);

        // The framework's reader takes these sizes as signed 32-bit numbers.
        constexpr juce::uint64 fieldLimit = 0x7fffffff;
        const auto frames = std::min ((juce::uint64) header.availableFrames, fieldLimit / (juce::uint64) bytesPerFrame);
        const auto ssndEnd = (juce::uint64) dataStart + frames * (juce::uint64) bytesPerFrame;

        const auto rewrite = needsRewrite (header);

        if (rewrite)
        {
            header.rewrites.push_back ({ comm + 2, toBigEndian (frames, 4) });
            header.rewrites.push_back ({ ssnd + 4, toBigEndian (ssndEnd - (juce::uint64) ssnd - 8, 4) });
        }

        // A container too small to hold the audio would hide it from the reader.
        if (rewrite || formSize > fieldLimit || formSize + 8 < ssndEnd)
            header.rewrites.push_back ({ 4, toBigEndian (std::min ((juce::uint64) fileLength - 8, fieldLimit), 4) });

        return header;
    }

    //==============================================================================
    // FLAC: "fLaC", then the STREAMINFO block, whose 36-bit sample count is 0
    // when the writer did not know it. Only decoding tells how many frames a
    // file really holds: with the count rewritten to 0, the framework's reader
    // decodes the file once to count them.
    AudioFileHeader readFlac (juce::InputStream& in)
    {
        AudioFileHeader header;
        header.container = AudioFileHeader::Container::flac;
        juce::uint8 info[26];

        if (! readAt (in, 0, info, 26) || (info[4] & 0x7f) != 0)
            return header;

        header.sampleRate = (long double) (bigEndian (info + 18, 3) >> 4);
        header.numChannels = ((info[20] >> 1) & 7) + 1;
        header.claimedFrames = (juce::int64) (((juce::uint64) (info[21] & 0x0f) << 32) | bigEndian (info + 22, 4));
        header.streamed = header.claimedFrames == 0;

        if (header.streamed)
            header.claimedFrames = -1;
        else
            header.rewrites.push_back ({ 21, { (juce::uint8) (info[21] & 0xf0), 0, 0, 0, 0 } });

        return header;
    }

    //==============================================================================
    // MPEG audio (MP3, and layers I and II), after an optional ID3v2 tag: a
    // stream of frames, each with a four-byte header starting with 11 set bits.
    // Two whole frames in a row, alike in version, layer and rate, tell it from
    // other bytes, in which a decoder searching for frames would find some.

    /** The length of the frame whose header this is, or 0 if it is no frame header (or one of free format). */
    int mpegFrameBytes (const juce::uint8* h)
    {
        const auto version = (h[1] >> 3) & 3;     // 3: MPEG 1, 2: MPEG 2, 0: MPEG 2.5
        const auto layer = 4 - ((h[1] >> 1) & 3); // 4: reserved
        const auto bitrateIndex = h[2] >> 4;
        const auto rateIndex = (h[2] >> 2) & 3;

        if (h[0] != 0xff || (h[1] & 0xe0) != 0xe0 || version == 1 || layer == 4
            || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
            return 0;

        static constexpr short kilobits[5][14] = {
            { 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 }, // MPEG 1, layer I
            { 32, 48, 56,  64,  80,  96, 112, 128, 160, 192, 224, 256, 320, 384 }, // MPEG 1, layer II
            { 32, 40, 48,  56,  64,  80,  96, 112, 128, 160, 192, 224, 256, 320 }, // MPEG 1, layer III
            { 32, 48, 56,  64,  80,  96, 112, 128, 144, 160, 176, 192, 224, 256 }, // MPEG 2 and 2.5, layer I
            {  8, 16, 24,  32,  40,  48,  56,  64,  80,  96, 112, 128, 144, 160 }, // MPEG 2 and 2.5, layers II and III
        };
        static constexpr int rates[] = { 44100, 48000, 32000 };

        const auto mpeg1 = version == 3;
        const auto rate = rates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
        const auto bitrate = 1000 * kilobits[mpeg1 ? layer - 1 : (layer == 1 ? 3 : 4)][bitrateIndex - 1];
        const auto padding = (h[2] >> 1) & 1;

        if (layer == 1)
            return (12 * bitrate / rate + padding) * 4;

        return (layer == 3 && ! mpeg1 ? 72 : 144) * bitrate / rate + padding;
    }

    bool isMpegAudio (juce::InputStream& in, const juce::uint8* start)
    {
        // An ID3v2 tag: ten bytes, its size in four 7-bit bytes, and ten more with a footer.
        const auto tagBytes = std::memcmp (start, "ID3", 3) == 0
                                ? 10 + (start[6] << 21 | start[7] << 14 | start[8] << 7 | start[9]) + ((start[5] & 0x10) != 0 ? 10 : 0)
                                : 0;
        juce::uint8 first[4], second[4];

        if (! readAt (in, tagBytes, first, 4))
            return false;

        const auto length = mpegFrameBytes (first);

        // The same version, layer and rate; the bitrate and the padding may change.
        return length > 0 && readAt (in, tagBytes + length, second, 4) && mpegFrameBytes (second) > 0
            && first[1] == second[1] && (first[2] & 0x0c) == (second[2] & 0x0c);
    }
}

juce::int64 AudioFileHeader::framesToRead() const
{
    return streamed ? availableFrames : juce::jmin (claimedFrames, availableFrames);
}

AudioFileHeader AudioFileHeader::read (juce::InputStream& in)
{
    juce::uint8 start[12];

    if (! readAt (in, 0, start, 12))
        return {};

    if ((isId (start, "RIFF") || isId (start, "RF64")) && isId (start + 8, "WAVE"))
        return readWave (in, isId (start, "RF64"), littleEndian (start + 4, 4));

    if (isId (start, "FORM") && (isId (start + 8, "AIFF") || isId (start + 8, "AIFC")))
        return readAiff (in, bigEndian (start + 4, 4));

    if (isId (start, "fLaC"))
        return readFlac (in);

    AudioFileHeader header;

    if (isId (start, "OggS"))
        header.container = Container::ogg;
    else if (isMpegAudio (in, start))
        header.container = Container::mpeg;

    return header;
}

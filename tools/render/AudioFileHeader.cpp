// SPDX-License-Identifier: AGPL-3.0-or-later
#include "AudioFileHeader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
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

    bool readAt (juce::InputStream& in, juce::int64 position, juce::uint8* dest, int numBytes)
    {
        return in.setPosition (position) && in.read (dest, numBytes) == numBytes;
    }

    bool isId (const juce::uint8* p, const char* id)
    {
        return std::memcmp (p, id, 4) == 0;
    }

    /** A chunk ID as text, with '?' for bytes that are not printable. */
    juce::String printableId (const juce::uint8* id)
    {
        juce::String text;
        for (int i = 0; i < 4; ++i)
            text << (id[i] >= 0x20 && id[i] < 0x7f ? (char) id[i] : '?');
        return text.trimEnd();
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

    juce::String damaged (const juce::String& what)
    {
        return "is damaged: " + what;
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

        return "uses the compression type '" + printableId (type) + "'; convert it to PCM first";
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

    /** The frames the header promises (from the bytes or frames it claims) and
        those the file holds, for audio from dataStart to the file's end.
    */
    void measure (AudioFileHeader& header, juce::int64 claimedFrames, juce::int64 fileLength)
    {
        const auto& pcm = *header.pcm;
        header.claimedFrames = claimedFrames;
        header.availableFrames = juce::jmax ((juce::int64) 0, fileLength - pcm.audioStart) / pcm.bytesPerFrame;
    }

    /** A chunk whose body runs past the end of the file: only the sound data may, in a file cut short. */
    juce::String runsPastTheEnd (const juce::uint8* id)
    {
        return damaged ("its '" + printableId (id) + "' chunk runs past the end of the file");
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
        std::optional<juce::uint64> ds64RiffSize, ds64DataSize;
        AudioFileHeader::PcmLayout layout;
        auto hasFormat = false;

        for (juce::int64 position = 12; position + 8 <= fileLength;)
        {
            juce::uint8 chunk[28];

            if (! readAt (in, position, chunk, 8))
                break;

            const auto size = littleEndian (chunk + 4, 4);
            const auto body = position + 8;
            const auto inside = size <= (juce::uint64) (fileLength - body);

            if (isId (chunk, "data"))
            {
                if (! hasFormat)
                {
                    header.problem = damaged ("its audio comes before its format chunk");
                    return header;
                }

                if (layout.bytesPerFrame <= 0)
                    return header; // no channels: refused as such

                // RF64 keeps the sizes in ds64; there, and in a file written to a
                // pipe, the audio runs to the end of the file.
                auto claimedBytes = size;
                auto containerSize = riffSize;

                if (rf64 && ds64DataSize.has_value())
                {
                    claimedBytes = *ds64DataSize;
                    containerSize = *ds64RiffSize;
                }

                layout.audioStart = body;
                header.pcm = layout;
                header.streamed = isStreamedSize (claimedBytes, containerSize) || (rf64 && ! ds64DataSize.has_value());
                measure (header, (juce::int64) juce::jmin (claimedBytes / (juce::uint64) layout.bytesPerFrame,
                                                           (juce::uint64) std::numeric_limits<juce::int64>::max()),
                         fileLength);

                if (header.streamed)
                    header.claimedFrames = -1;

                return header;
            }

            if (! inside)
            {
                header.problem = runsPastTheEnd (chunk);
                return header;
            }

            if (rf64 && isId (chunk, "ds64") && size >= 16 && readAt (in, body, chunk, 16))
            {
                ds64RiffSize = littleEndian (chunk, 8);
                ds64DataSize = littleEndian (chunk + 8, 8);
            }
            else if (isId (chunk, "fmt "))
            {
                if (hasFormat)
                {
                    header.problem = damaged ("it has two format chunks");
                    return header;
                }

                if (size < 16 || ! readAt (in, body, chunk, 16))
                {
                    header.problem = damaged ("its format chunk is too short");
                    return header;
                }

                hasFormat = true;
                auto formatCode = (int) littleEndian (chunk, 2);
                const auto channels = (int) littleEndian (chunk + 2, 2);
                header.numChannels = channels;
                header.sampleRate = (long double) littleEndian (chunk + 4, 4);
                const auto blockAlign = (int) littleEndian (chunk + 12, 2);
                const auto bits = (int) littleEndian (chunk + 14, 2);

                // WAVE_FORMAT_EXTENSIBLE: the format code begins the sub-format's GUID.
                if (formatCode == 0xfffe && size >= 40 && readAt (in, body + 24, chunk, 2))
                    formatCode = (int) littleEndian (chunk, 2);

                header.problem = waveEncodingProblem (formatCode, bits);

                if (header.problem.isNotEmpty())
                    return header;

                layout.bitsPerSample = bits;
                layout.floatingPoint = formatCode == 0x0003;
                layout.unsignedBytes = bits == 8;
                layout.bytesPerFrame = channels * bits / 8;

                // One rule for the frame size: the channels' samples side by side.
                // (Other than mono and stereo, the channels are refused as such.)
                if (channels >= 1 && channels <= 2 && blockAlign != layout.bytesPerFrame)
                {
                    header.problem = damaged ("its format chunk gives " + juce::String (blockAlign) + " bytes a frame for "
                                              + juce::String (channels) + " channels of " + juce::String (bits) + " bits, not "
                                              + juce::String (layout.bytesPerFrame));
                    return header;
                }
            }

            position = body + (juce::int64) (size + (size & 1));
        }

        header.problem = damaged (hasFormat ? "it has no data chunk, so no sound data" : "it has no format chunk");

        return header;
    }

    //==============================================================================
    // AIFF and AIFF-C: chunks with big-endian sizes; "COMM" gives the channels,
    // the frame count, the sample size and the rate (an 80-bit float), "SSND"
    // holds the audio after an offset. The chunks may come in any order.
    AudioFileHeader readAiff (juce::InputStream& in, juce::uint64 formSize)
    {
        AudioFileHeader header;
        header.container = AudioFileHeader::Container::aiff;
        const auto fileLength = in.getTotalLength();
        AudioFileHeader::PcmLayout layout;
        layout.bigEndian = true;
        auto hasComm = false, hasSsnd = false, ssndToTheEnd = false;
        juce::uint64 claimedFrames = 0, ssndSize = 0;
        juce::int64 ssndEnd = 0;

        for (juce::int64 position = 12; position + 8 <= fileLength;)
        {
            juce::uint8 chunk[22];

            if (! readAt (in, position, chunk, 8))
                break;

            const auto size = bigEndian (chunk + 4, 4);
            const auto body = position + 8;
            const auto inside = size <= (juce::uint64) (fileLength - body);

            if (isId (chunk, "SSND") && ! hasSsnd)
            {
                if (size < 8 || ! readAt (in, body, chunk, 4))
                {
                    header.problem = damaged ("its SSND chunk is too short");
                    return header;
                }

                hasSsnd = true;
                ssndSize = size;
                ssndEnd = body + (juce::int64) size;
                layout.audioStart = body + 8 + (juce::int64) bigEndian (chunk, 4);

                // A size that is a placeholder, or runs past the end, leads nowhere:
                // the sound data is the rest of the file.
                if (isPlaceholderSize (size) || ! inside)
                {
                    ssndToTheEnd = true;
                    break;
                }
            }
            else if (! inside)
            {
                header.problem = runsPastTheEnd (chunk);
                return header;
            }
            else if (isId (chunk, "COMM"))
            {
                if (hasComm)
                {
                    header.problem = damaged ("it has two COMM chunks");
                    return header;
                }

                if (size < 18 || ! readAt (in, body, chunk, 18))
                {
                    header.problem = damaged ("its COMM chunk is too short");
                    return header;
                }

                hasComm = true;
                const auto channels = (int) bigEndian (chunk, 2);
                const auto bits = (int) bigEndian (chunk + 6, 2);
                header.numChannels = channels;
                claimedFrames = bigEndian (chunk + 2, 4);
                header.sampleRate = extendedFloat (chunk + 8);

                // AIFF-C names its encoding after the rate; plain AIFF holds big-endian integers.
                static constexpr juce::uint8 none[] = { 'N', 'O', 'N', 'E' };
                const auto hasType = size >= 22 && readAt (in, body + 18, chunk + 18, 4);
                const auto* type = hasType ? chunk + 18 : none;
                header.problem = aiffEncodingProblem (type, bits);

                if (header.problem.isNotEmpty())
                    return header;

                layout.bitsPerSample = bits;
                layout.floatingPoint = isId (type, "fl32") || isId (type, "FL32");
                layout.bigEndian = ! isId (type, "sowt");
                layout.bytesPerFrame = channels * bits / 8;
            }

            position = body + (juce::int64) (size + (size & 1));
        }

        if (! hasComm)
        {
            header.problem = damaged ("it has no COMM chunk, which would describe its audio");
            return header;
        }

        if (! hasSsnd)
        {
            header.problem = damaged ("it has no SSND chunk, so no sound data");
            return header;
        }

        if (layout.bytesPerFrame <= 0)
            return header; // no channels: refused as such

        header.pcm = layout;
        measure (header, (juce::int64) claimedFrames, fileLength);
        header.streamed = ssndToTheEnd && isStreamedSize (ssndSize, formSize);

        if (! ssndToTheEnd)
            header.availableFrames = juce::jmin (header.availableFrames, juce::jmax ((juce::int64) 0, ssndEnd - layout.audioStart)
                                                                           / layout.bytesPerFrame);

        return header;
    }

    //==============================================================================
    // FLAC: "fLaC", then the STREAMINFO block, whose 36-bit sample count is 0
    // when the writer did not know it. Only decoding tells how many frames a
    // file really holds (FlacFileReader).
    AudioFileHeader readFlac (juce::InputStream& in)
    {
        AudioFileHeader header;
        header.container = AudioFileHeader::Container::flac;
        juce::uint8 info[42];

        if (! readAt (in, 0, info, 42) || (info[4] & 0x7f) != 0)
            return header;

        header.sampleRate = (long double) (bigEndian (info + 18, 3) >> 4);
        header.numChannels = ((info[20] >> 1) & 7) + 1;
        header.claimedFrames = (juce::int64) (((juce::uint64) (info[21] & 0x0f) << 32) | bigEndian (info + 22, 4));
        header.streamed = header.claimedFrames == 0;

        if (header.streamed)
            header.claimedFrames = -1;

        return header;
    }

    //==============================================================================
    // MPEG audio (MP3, and layers I and II), after an optional ID3v2 tag: a
    // stream of frames, each with a four-byte header starting with 11 set bits.
    // Two whole frames in a row, alike in version, layer and rate, tell it from
    // other bytes, in which a decoder searching for frames would find some.

    struct MpegFrame
    {
        int bytes = 0;              // 0: no frame header (or one of free format)
        int samples = 0;            // per channel: 384 (layer I), 1152, or 576 (layer III of MPEG 2 and 2.5)
    };

    MpegFrame mpegFrame (const juce::uint8* h)
    {
        const auto version = (h[1] >> 3) & 3;     // 3: MPEG 1, 2: MPEG 2, 0: MPEG 2.5
        const auto layer = 4 - ((h[1] >> 1) & 3); // 4: reserved
        const auto bitrateIndex = h[2] >> 4;
        const auto rateIndex = (h[2] >> 2) & 3;

        if (h[0] != 0xff || (h[1] & 0xe0) != 0xe0 || version == 1 || layer == 4
            || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
            return {};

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
            return { (12 * bitrate / rate + padding) * 4, 384 };

        const auto halfFrame = layer == 3 && ! mpeg1;
        return { (halfFrame ? 72 : 144) * bitrate / rate + padding, halfFrame ? 576 : 1152 };
    }

    /** Frames of one stream: the same version, layer and rate (the bitrate and the padding may change). */
    bool sameStream (const juce::uint8* a, const juce::uint8* b)
    {
        return a[1] == b[1] && (a[2] & 0x0c) == (b[2] & 0x0c);
    }

    juce::int64 id3v2Bytes (const juce::uint8* start)
    {
        // An ID3v2 tag: ten bytes, its size in four 7-bit bytes, and ten more with a footer.
        return std::memcmp (start, "ID3", 3) == 0
                 ? 10 + (start[6] << 21 | start[7] << 14 | start[8] << 7 | start[9]) + ((start[5] & 0x10) != 0 ? 10 : 0)
                 : 0;
    }

    bool isMpegAudio (juce::InputStream& in, const juce::uint8* start)
    {
        const auto tagBytes = id3v2Bytes (start);
        juce::uint8 first[4], second[4];

        if (! readAt (in, tagBytes, first, 4))
            return false;

        const auto frame = mpegFrame (first);
        return frame.bytes > 0 && readAt (in, tagBytes + frame.bytes, second, 4) && mpegFrame (second).bytes > 0
            && sameStream (first, second);
    }

    /** The frame count of a Xing or Info header in the stream's first frame
        (layer III, as encoders write it), or -1.
    */
    juce::int64 xingFrameCount (juce::InputStream& in, juce::int64 position, const juce::uint8* h)
    {
        const auto mpeg1 = ((h[1] >> 3) & 3) == 3;
        const auto mono = (h[3] >> 6) == 3;
        const auto sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
        juce::uint8 tag[12];

        if (((h[1] >> 1) & 3) != 1 || ! readAt (in, position + 4 + sideInfo, tag, 12)
            || ! (isId (tag, "Xing") || isId (tag, "Info")) || (tag[7] & 1) == 0)
            return -1;

        return (juce::int64) bigEndian (tag + 8, 4);
    }

    /** Where the next frame of the stream begins, searching a little past
        position for two frames in a row; -1 if none is found there.
    */
    juce::int64 resynchronise (juce::InputStream& in, juce::int64 position, const juce::uint8* first)
    {
        constexpr int searched = 8192;
        std::vector<juce::uint8> bytes (searched + 4);
        in.setPosition (position);
        const auto numRead = in.read (bytes.data(), (int) bytes.size());

        for (int i = 0; i + 4 <= numRead; ++i)
        {
            const auto frame = mpegFrame (bytes.data() + i);
            juce::uint8 next[4];

            if (frame.bytes > 0 && sameStream (first, bytes.data() + i)
                && readAt (in, position + i + frame.bytes, next, 4) && mpegFrame (next).bytes > 0 && sameStream (first, next))
                return position + i;
        }

        return -1;
    }

    /** The samples the stream's frames hold, one frame after another (a decoder
        skips damaged bytes between them too); a frame cut short by the end of
        the file holds none. A Xing or Info frame holds no audio but may count
        the frames, which is the header's claim.
    */
    AudioFileHeader readMpeg (juce::InputStream& in, const juce::uint8* start)
    {
        AudioFileHeader header;
        header.container = AudioFileHeader::Container::mpeg;
        const auto fileLength = in.getTotalLength();
        auto position = id3v2Bytes (start);
        juce::uint8 first[4], h[4];

        if (! readAt (in, position, first, 4))
            return header;

        const auto firstFrame = mpegFrame (first);
        const auto xingFrames = xingFrameCount (in, position, first);
        juce::int64 samples = 0;

        if (xingFrames >= 0)
        {
            header.claimedFrames = xingFrames * firstFrame.samples;
            position += firstFrame.bytes;
        }

        while (position + 4 <= fileLength)
        {
            const auto frame = readAt (in, position, h, 4) && sameStream (first, h) ? mpegFrame (h) : MpegFrame {};

            if (frame.bytes == 0)
            {
                position = resynchronise (in, position + 1, first);

                if (position < 0)
                    break;

                continue;
            }

            if (position + frame.bytes > fileLength)
                break;

            samples += frame.samples;
            position += frame.bytes;
        }

        header.availableFrames = samples;
        return header;
    }
}

juce::int64 AudioFileHeader::framesToRead() const
{
    if (availableFrames < 0 || claimedFrames < 0 || streamed)
        return availableFrames;

    return juce::jmin (claimedFrames, availableFrames);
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

    if (isId (start, "OggS"))
    {
        AudioFileHeader header;
        header.container = Container::ogg;
        return header;
    }

    if (isMpegAudio (in, start))
        return readMpeg (in, start);

    return {};
}

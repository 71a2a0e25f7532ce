#include "AudioFileHeader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

    //==============================================================================
    // RIFF WAVE and its 64-bit form RF64: chunks of a four-byte ID and a
    // little-endian size; "fmt " gives the rate and the frame size, "data"
    // holds the audio. In RF64 the sizes that do not fit are in "ds64".
    AudioFileHeader readWave (juce::InputStream& in, bool rf64, juce::uint64 riffSize)
    {
        AudioFileHeader header;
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
                header.sampleRate = (double) littleEndian (chunk + 4, 4);
                bytesPerFrame = (int) littleEndian (chunk + 12, 2);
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
        const auto fileLength = in.getTotalLength();
        juce::int64 comm = -1, ssnd = -1, dataStart = 0;
        juce::uint64 claimedFrames = 0, ssndSize = 0, ssndOffset = 0;
        int bytesPerFrame = 0;

        for (juce::int64 position = 12; position + 8 <= fileLength && (comm < 0 || ssnd < 0);)
        {
            juce::uint8 chunk[18];

            if (! readAt (in, position, chunk, 8))
                break;

            const auto size = bigEndian (chunk + 4, 4);
            const auto body = position + 8;

            if (isId (chunk, "COMM") && readAt (in, body, chunk, 18))
            {
                comm = body;
                const auto numChannels = (int) bigEndian (chunk, 2);
                claimedFrames = bigEndian (chunk + 2, 4);
                bytesPerFrame = numChannels * (int) bigEndian (chunk + 6, 2) / 8;

                const auto exponent = (int) (bigEndian (chunk + 8, 2) & 0x7fff);
                header.sampleRate = std::ldexp ((double) bigEndian (chunk + 10, 8), exponent - 16383 - 63);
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
        juce::uint8 info[26];

        if (! readAt (in, 0, info, 26) || (info[4] & 0x7f) != 0)
            return header;

        header.sampleRate = (double) (bigEndian (info + 18, 3) >> 4);
        header.claimedFrames = (juce::int64) (((juce::uint64) (info[21] & 0x0f) << 32) | bigEndian (info + 22, 4));
        header.streamed = header.claimedFrames == 0;

        if (header.streamed)
            header.claimedFrames = -1;
        else
            header.rewrites.push_back ({ 21, { (juce::uint8) (info[21] & 0xf0), 0, 0, 0, 0 } });

        return header;
    }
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

    return {};
}

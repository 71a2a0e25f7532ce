// SPDX-License-Identifier: AGPL-3.0-or-later
#include "PcmFileWriter.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
    constexpr juce::int64 waveSizeLimit = 0xffffffff; // a RIFF size field
    constexpr juce::int64 aiffSizeLimit = 0x7fffffff; // an IFF size field, signed

    // 24 bytes hold the three 64-bit sizes and 4 hold the table's entry count.
    constexpr int ds64Bytes = 28;                     // RF64 sizes, with an empty table
    constexpr int ieeeFloatFormat = 0x0003, pcmFormat = 0x0001;

    /** The fixed part of the header, before the audio. */
    juce::int64 headerBytes (PcmFileWriter::Container container, bool roomForRF64, bool floatingPoint)
    {
        // FORM id, size and type (12), COMM header (8) and body (18), SSND header (8), then its
        // offset and block size (8): 54 bytes.
        if (container == PcmFileWriter::Container::aiff)
            return 12 + 8 + 18 + 8 + 8;

        // RIFF id, size and type (12), the optional ds64 or JUNK chunk (8 + 28), the fmt header
        // (8), a body of 16 for PCM or 18 plus a 12-byte fact chunk for float, then the data
        // header (8). For example, 16-bit PCM without RF64 room takes 12 + 8 + 16 + 8 = 44 bytes.
        return 12 + (roomForRF64 ? 8 + ds64Bytes : 0) + 8 + (floatingPoint ? 18 + 12 : 16) + 8;
    }

    /** An 80-bit IEEE extended float, big-endian, as AIFF stores its sample rate (a positive one here). */
    void writeExtendedFloat (juce::OutputStream& out, double value)
    {
        int exponent = 0;
        const auto fraction = std::frexp (value, &exponent); // value = fraction * 2^exponent, fraction in [0.5, 1)
        // The extended format keeps an explicit integer bit, so its mantissa lies in [1, 2) and
        // its exponent is one less than frexp's, biased by 16383. For example, 44100 = 0.673 ×
        // 2^16 gives an exponent field of 16398.
        out.writeShortBigEndian ((short) (exponent - 1 + 16383));
        // Since the fraction is at least 0.5, scaling it by 2^64 yields an integer with its top
        // bit set. That integer exceeds int64, so it is converted through uint64.
        out.writeInt64BigEndian ((juce::int64) (juce::uint64) std::ldexp (fraction, 64));
    }
}

PcmFileWriter::PcmFileWriter (juce::OutputStream* destination, Container c, double rate, int channels,
                              int bits, bool floatingPoint, juce::int64 maxFrames, juce::Result& s)
    : AudioFormatWriter (destination, c == Container::wave ? "WAV file" : "AIFF file", rate, (unsigned int) channels, (unsigned int) bits),
      container (c), status (s), bytesPerSample (bits / 8)
{
    usesFloatingPointData = floatingPoint;
    // This is the RIFF size field for maxFrames: the header without RF64 room, plus the data, plus
    // a possible pad byte, minus the 8 bytes of id and size. If it could pass 0xffffffff, room for
    // ds64 must be reserved now, because nothing can be inserted before audio once that audio is
    // written.
    const auto largest = headerBytes (container, false, floatingPoint) + maxFrames * channels * bytesPerSample + 1 - 8;
    roomForRF64 = container == Container::wave && largest > waveSizeLimit;
    // The header is written now with zero sizes so that the audio starts at its final offset.
    writeHeader();
}

PcmFileWriter::~PcmFileWriter()
{
    // Chunks are padded to an even size.
    if ((dataBytes() & 1) != 0)
        output->writeByte (0);

    // The header is rewritten over the placeholders with the real sizes. A stream that cannot seek
    // keeps the first header's zero sizes.
    if (output->setPosition (0))
        writeHeader();
}

juce::int64 PcmFileWriter::dataBytes() const
{
    // Counted from the frames accepted, not from the stream position, so it excludes the header
    // and any pad byte.
    return numFrames * (juce::int64) numChannels * bytesPerSample;
}

void PcmFileWriter::writeHeader()
{
    if (container == Container::wave)
        writeWaveHeader();
    else
        writeAiffHeader();
}

void PcmFileWriter::writeWaveHeader()
{
    auto& out = *output;
    const auto data = dataBytes();
    // riffSize counts everything after the RIFF id and size field, pad byte included.
    const auto riffSize = headerBytes (container, roomForRF64, usesFloatingPointData) + data + (data & 1) - 8;
    // The file becomes RF64 only when the real size overflows 32 bits; otherwise the reserved room
    // stays a JUNK chunk that readers skip.
    const auto rf64 = riffSize > waveSizeLimit;
    // In RF64, the 32-bit size fields hold -1 (all ones), and readers take the real sizes from
    // ds64.
    const auto sizeField = [rf64] (juce::int64 size) { return (int) (rf64 ? -1 : size); };

    out.write (rf64 ? "RF64" : "RIFF", 4);
    out.writeInt (sizeField (riffSize));
    out.write ("WAVE", 4);

    // Room for RF64's sizes, a JUNK chunk as long as the file stays a RIFF one.
    if (roomForRF64)
    {
        out.write (rf64 ? "ds64" : "JUNK", 4);
        out.writeInt (ds64Bytes);
        // ds64 holds the RIFF size, the data size and the frame count as 64-bit numbers; all are
        // zero while the chunk is JUNK.
        out.writeInt64 (rf64 ? riffSize : 0);
        out.writeInt64 (rf64 ? data : 0);
        out.writeInt64 (rf64 ? numFrames : 0);
        out.writeInt (0);
    }

    const auto bytesPerFrame = (int) numChannels * bytesPerSample;
    out.write ("fmt ", 4);
    out.writeInt (usesFloatingPointData ? 18 : 16);
    out.writeShort ((short) (usesFloatingPointData ? ieeeFloatFormat : pcmFormat));
    out.writeShort ((short) numChannels);
    out.writeInt ((int) sampleRate);
    // Byte rate = rate × bytes per frame; for example, 48000 Hz stereo 24-bit gives 48000 × 6 =
    // 288000.
    out.writeInt ((int) sampleRate * bytesPerFrame);
    out.writeShort ((short) bytesPerFrame);
    out.writeShort ((short) bitsPerSample);

    if (usesFloatingPointData)
    {
        out.writeShort (0); // no extension
        out.write ("fact", 4);
        out.writeInt (4);
        out.writeInt (sizeField (numFrames));
    }

    out.write ("data", 4);
    out.writeInt (sizeField (data));
}

void PcmFileWriter::writeAiffHeader()
{
    auto& out = *output;
    const auto data = dataBytes();

    out.write ("FORM", 4);
    // This must match riffSize's reckoning, so it counts the pad byte and excludes the 8-byte FORM
    // id and size.
    out.writeIntBigEndian ((int) (headerBytes (container, false, false) + data + (data & 1) - 8));
    out.write ("AIFF", 4);

    out.write ("COMM", 4);
    out.writeIntBigEndian (18);
    out.writeShortBigEndian ((short) numChannels);
    out.writeIntBigEndian ((int) numFrames);
    out.writeShortBigEndian ((short) bitsPerSample);
    writeExtendedFloat (out, sampleRate);

    out.write ("SSND", 4);
    // The SSND size covers its offset and block size fields (8) plus the audio, but not the pad
    // byte.
    out.writeIntBigEndian ((int) (8 + data));
    out.writeIntBigEndian (0); // offset
    out.writeIntBigEndian (0); // block size
}

bool PcmFileWriter::write (const int** samples, int numSamples)
{
    // The largest size field allowed: signed 32-bit for AIFF, unsigned 32-bit for WAV, and no
    // bound once RF64 room exists.
    const auto limit = container == Container::aiff ? aiffSizeLimit : (roomForRF64 ? std::numeric_limits<juce::int64>::max() : waveSizeLimit);
    const auto newData = dataBytes() + (juce::int64) numSamples * numChannels * bytesPerSample;

    // Checked before writing, with the pad byte allowed for, so the file never holds more audio
    // than its size fields can describe.
    if (headerBytes (container, roomForRF64, usesFloatingPointData) + newData + 1 - 8 > limit)
    {
        // Only the first error is kept; later failures leave status as it is.
        if (status.wasOk())
            status = juce::Result::fail (container == Container::aiff
                                           ? "an AIFF file holds at most 2 GB of audio; render to a .wav file instead"
                                           : "the audio outgrew the size this WAV file was started for");
        return false;
    }

    // 8-bit WAV samples are unsigned, all others signed; WAV is little-endian, AIFF big-endian.
    const auto shift = 32 - (int) bitsPerSample;
    // shift moves a left-aligned integer down to its width, so 24 bits shift by 8. 8-bit WAV
    // shifts by 24 and then flips 0x80: a sample of 0 becomes 0x80, and -1 (0xFF) becomes 0x7F.
    const auto offset = container == Container::wave && bitsPerSample == 8 ? 0x80u : 0u;
    const auto bigEndian = container == Container::aiff;
    bytes.resize ((size_t) (numSamples * (int) numChannels * bytesPerSample));
    auto* dest = bytes.data();

    for (int i = 0; i < numSamples; ++i)
    {
        for (unsigned int c = 0; c < numChannels; ++c)
        {
            juce::uint32 value;
            // The samples are typed as int even when they hold floats; memcpy takes the bits
            // without conversion.
            std::memcpy (&value, samples[c] + i, sizeof (value)); // an integer or a float's bits

            if (! usesFloatingPointData)
                value = (value >> shift) ^ offset;

            for (int b = 0; b < bytesPerSample; ++b)
                *dest++ = (juce::uint8) (value >> (8 * (bigEndian ? bytesPerSample - 1 - b : b)));
        }
    }

    if (! output->write (bytes.data(), bytes.size()))
        return false;

    // Frames are counted only after the stream accepts them, so the sizes in the final header
    // cover exactly the audio written.
    numFrames += numSamples;
    return true;
}

// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

//==============================================================================
/** Writes a WAV or AIFF file of uncompressed samples as other audio programs
    write and read them: integers of 8, 16, 24 or 32 bits, or 32-bit floats in
    WAV, and no chunks beyond those that describe the audio (no metadata).

    WAV integers go in a plain PCM format chunk, floats in an IEEE-float one
    with its extension size and a fact chunk. The sizes are filled in when the
    writer goes; a WAV that may outgrow 4 GB gets room for the RF64 header it
    then needs. An AIFF file holds at most 2 GB (its sizes are signed 32-bit
    numbers): a write beyond that fails and says so in the status.
*/
class PcmFileWriter final : public juce::AudioFormatWriter
{
public:
    enum class Container { wave, aiff };

    /** Takes over the stream. The integers to write come left-aligned in 32 bits,
        as the framework's writers take them; floats come as floats. maxFrames
        bounds the length, for choosing the header. The first error goes to
        status, which must outlive the writer.
    */
    PcmFileWriter (juce::OutputStream* destination, Container, double sampleRate, int numChannels,
                   int bitsPerSample, bool floatingPoint, juce::int64 maxFrames, juce::Result& status);

    /** Puts the sizes in place. */
    ~PcmFileWriter() override;

    bool write (const int** samples, int numSamples) override;

private:
    juce::int64 dataBytes() const;
    void writeHeader();
    void writeWaveHeader();
    void writeAiffHeader();

    Container container;
    juce::Result& status;
    int bytesPerSample;
    bool roomForRF64;
    juce::int64 numFrames = 0;
    std::vector<juce::uint8> bytes;

    JUCE_DECLARE_NON_COPYABLE (PcmFileWriter)
};

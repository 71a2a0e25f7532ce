// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <FLAC/stream_decoder.h>

#include <vector>

//==============================================================================
/** A FLAC file's audio, decoded by libFLAC from the first frame to the last
    and never sought, so that a damaged file costs no more time than an intact
    one: a frame that does not decode is skipped, and its samples read as
    silence. libFLAC checks the decoded audio against the file's MD5
    signature on the way. Each frame's samples are read at the size the frame
    gives, whatever the stream information says.

    Reads go forwards, as the renderer reads; a read before what has been
    decoded gives silence. Samples come left-aligned in 32 bits, as the
    framework's readers give integers.
*/
class FlacFileReader final : public juce::AudioFormatReader
{
public:
    /** Takes ownership of the stream. */
    explicit FlacFileReader (juce::InputStream* source);
    ~FlacFileReader() override;

    /** False when the stream holds no FLAC audio this reader can give: no
        stream information, or samples of a size FLAC does not have.
    */
    bool isValid() const noexcept  { return valid; }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    /** What decoding the rest of the stream found: how far its frames reach
        (the samples it really holds), whether its audio matched the file's
        signature (true when the file carries none), how many frames did not
        decode, and the size of the samples the frames hold (0 for none).
        Reads give silence after this.
    */
    struct Ending
    {
        juce::int64 length = 0;
        bool matchesSignature = true;
        int undecodableFrames = 0;
        unsigned int frameBits = 0;
    };

    Ending decodeToEnd();

private:
    static FLAC__StreamDecoderReadStatus readBytes (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* self);
    static FLAC__StreamDecoderWriteStatus takeFrame (const FLAC__StreamDecoder*, const FLAC__Frame*, const FLAC__int32* const buffer[], void* self);
    static void takeMetadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata*, void* self);
    static void noteError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* self);

    /** Decodes frames until one holds samples at or after position; false at the end of the stream. */
    bool decodeUpTo (juce::int64 position);

    FLAC__StreamDecoder* decoder = nullptr;
    bool valid = false, ended = false;
    juce::int64 claimedLength = 0;
    int undecodableFrames = 0;
    unsigned int frameBits = 0;

    // The last frame decoded: its samples, left-aligned, from heldStart on.
    std::vector<std::vector<int>> held;
    juce::int64 heldStart = 0;
    int heldLength = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlacFileReader)
};

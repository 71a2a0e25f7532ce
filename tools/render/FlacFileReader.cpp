// SPDX-License-Identifier: AGPL-3.0-or-later
#include "FlacFileReader.h"

#include <algorithm>
#include <limits>

FlacFileReader::FlacFileReader (juce::InputStream* source)
    : AudioFormatReader (source, "FLAC file")
{
    decoder = FLAC__stream_decoder_new();

    if (decoder == nullptr)
        return;

    FLAC__stream_decoder_set_md5_checking (decoder, true);

    // No seek, tell, length or end-of-file callbacks: the decoder only ever
    // reads on, and finds the end when the bytes run out.
    if (FLAC__stream_decoder_init_stream (decoder, readBytes, nullptr, nullptr, nullptr, nullptr,
                                          takeFrame, takeMetadata, noteError, this)
            != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return;

    FLAC__stream_decoder_process_until_end_of_metadata (decoder);
}

FlacFileReader::~FlacFileReader()
{
    if (decoder != nullptr)
        FLAC__stream_decoder_delete (decoder);
}

FLAC__StreamDecoderReadStatus FlacFileReader::readBytes (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* self)
{
    auto& reader = *static_cast<FlacFileReader*> (self);
    const auto numRead = reader.input->read (buffer, (int) juce::jmin (*bytes, (size_t) std::numeric_limits<int>::max()));
    *bytes = numRead > 0 ? (size_t) numRead : 0;
    return *bytes > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
}

void FlacFileReader::takeMetadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* self)
{
    auto& reader = *static_cast<FlacFileReader*> (self);

    if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO || reader.valid)
        return;

    const auto& info = metadata->data.stream_info;

    if (info.bits_per_sample < FLAC__MIN_BITS_PER_SAMPLE || info.bits_per_sample > 32
        || info.channels < 1 || info.channels > FLAC__MAX_CHANNELS)
        return;

    reader.sampleRate = (double) info.sample_rate;
    reader.numChannels = info.channels;
    reader.bitsPerSample = info.bits_per_sample;
    // 0 when the writer did not know it.
    reader.claimedLength = (juce::int64) juce::jmin (info.total_samples, (FLAC__uint64) std::numeric_limits<juce::int64>::max());
    reader.lengthInSamples = reader.claimedLength;
    reader.usesFloatingPointData = false;
    reader.held.assign (info.channels, {});
    reader.valid = true;
}

FLAC__StreamDecoderWriteStatus FlacFileReader::takeFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                          const FLAC__int32* const buffer[], void* self)
{
    auto& reader = *static_cast<FlacFileReader*> (self);

    const auto bits = frame->header.bits_per_sample;

    if (! reader.valid || frame->header.channels != reader.numChannels || bits < FLAC__MIN_BITS_PER_SAMPLE || bits > 32)
    {
        ++reader.undecodableFrames;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    reader.frameBits = std::max (reader.frameBits, bits);

    // A frame follows the last one; its own number may only move it on, past
    // frames that did not decode, whose samples then read as silence, and
    // never past the end the stream information gives.
    const auto next = reader.heldStart + reader.heldLength;
    const auto numbered = frame->header.number_type == FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER
                            ? frame->header.number.sample_number : (FLAC__uint64) next;
    const auto withinClaim = reader.claimedLength == 0 || numbered < (FLAC__uint64) reader.claimedLength;
    reader.heldStart = withinClaim && numbered > (FLAC__uint64) next && numbered < (FLAC__uint64) std::numeric_limits<juce::int32>::max() * 65536
                         ? (juce::int64) numbered : next;
    reader.heldLength = (int) frame->header.blocksize;

    // Left-aligned, as the framework's readers give integers; shifted as
    // unsigned, since a negative value may not be shifted left in C++17.
    const auto shift = 32 - (int) bits;

    for (size_t channel = 0; channel < reader.held.size(); ++channel)
    {
        auto& samples = reader.held[channel];
        samples.resize ((size_t) reader.heldLength);

        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = (int) ((juce::uint32) buffer[channel][i] << shift);
    }

    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// A frame that does not decode is skipped: the decoder goes on to the next.
void FlacFileReader::noteError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* self)
{
    ++static_cast<FlacFileReader*> (self)->undecodableFrames;
}

bool FlacFileReader::decodeUpTo (juce::int64 position)
{
    while (! ended && heldStart + heldLength <= position)
    {
        const auto before = heldStart + heldLength;
        const auto decoded = FLAC__stream_decoder_process_single (decoder);

        // Each call reads on through the bytes, so the end comes: the last
        // byte read, or a state the decoder cannot go on from.
        if (heldStart + heldLength == before
            && (! decoded || FLAC__stream_decoder_get_state (decoder) >= FLAC__STREAM_DECODER_END_OF_STREAM))
            ended = true;
    }

    return heldStart + heldLength > position;
}

bool FlacFileReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                  juce::int64 startSampleInFile, int numSamples)
{
    for (int done = 0; done < numSamples;)
    {
        const auto position = startSampleInFile + done;
        auto count = (juce::int64) (numSamples - done);
        const int* const* source = nullptr;
        std::vector<const int*> frameChannels;

        if (valid && position >= heldStart && decodeUpTo (position))
        {
            if (position >= heldStart)
            {
                count = juce::jmin (count, heldStart + heldLength - position);

                for (const auto& samples : held)
                    frameChannels.push_back (samples.data() + (position - heldStart));

                source = frameChannels.data();
            }
            else
            {
                count = juce::jmin (count, heldStart - position);   // frames the decoder skipped
            }
        }
        else if (valid && position < heldStart)
        {
            count = juce::jmin (count, heldStart - position);       // before what was decoded
        }

        for (int channel = 0; channel < numDestChannels; ++channel)
        {
            if (auto* dest = destChannels[channel]; dest != nullptr)
            {
                dest += startOffsetInDestBuffer + done;

                if (source != nullptr && channel < (int) held.size())
                    std::copy_n (source[channel], count, dest);
                else
                    std::fill_n (dest, count, 0);
            }
        }

        done += (int) count;
    }

    return true;
}

FlacFileReader::Ending FlacFileReader::decodeToEnd()
{
    Ending ending;

    if (! valid)
        return ending;

    while (! ended)
        decodeUpTo (heldStart + heldLength);

    ending.length = heldStart + heldLength;
    ending.undecodableFrames = undecodableFrames;
    ending.frameBits = frameBits;

    // Finishing reports whether the audio decoded matched the signature.
    ending.matchesSignature = FLAC__stream_decoder_finish (decoder);
    valid = false;
    return ending;
}

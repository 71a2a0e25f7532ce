// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

//==============================================================================
/** The renderer's reading of an input file, from its first bytes to a reader
    of its audio: the header checked (AudioFileHeader), the audio read by the
    renderer's own readers (WAV, RF64 and AIFF; FLAC through libFLAC) or the
    framework's decoders (Ogg Vorbis, MP3), and the length bounded by what the
    file holds.

    Whatever the bytes, it answers with a reader or with why there is none; it
    never claims more frames than the file can hold. The fuzzer in tests/fuzz
    runs it on any bytes.
*/
class InputFile
{
public:
    /** Opens the same bytes afresh, as often as the reading needs them. */
    using StreamSource = std::function<std::unique_ptr<juce::InputStream>()>;

    /** The most samples that a compressed stream (FLAC, Ogg Vorbis, MP3) can
        hold for each byte of it: a FLAC frame of one repeated value holds up
        to 65535 samples in about a dozen bytes.
    */
    static constexpr juce::int64 mostSamplesPerByte = 8192;

    /** The files it reads, for the help and the messages. */
    static constexpr const char* readableTypes = "WAV, AIFF, FLAC, Ogg Vorbis or MP3";

    /** Opens the file called name (as messages name it). On success reader is
        set; warnings get what the user should know but does not stop a render
        (a file cut short, a FLAC file whose audio does not match its signature).
    */
    static juce::Result open (const juce::String& name, const StreamSource& source,
                              std::unique_ptr<juce::AudioFormatReader>& reader, juce::StringArray& warnings);
};

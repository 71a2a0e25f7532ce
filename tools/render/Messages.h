// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <charconv>
#include <cmath>

/** Numbers as the renderer's messages show them: the value itself, in words where it is no number. */
namespace Messages
{
    /** "1 sample", "2 samples". */
    inline juce::String count (juce::int64 n, const juce::String& singular)
    {
        return juce::String (n) + " " + singular + (n == 1 ? "" : "s");
    }

    /** A rate as the file holds it (AIFF stores an 80-bit float), in the fewest
        digits that give it back: "44100 Hz", "0.5 Hz", "1e+4000 Hz".
    */
    inline juce::String hertz (long double rate)
    {
        if (std::isnan (rate))
            return "not a number";

        if (std::isinf (rate))
            return rate > 0 ? "infinite" : "minus infinity";

        const auto magnitude = std::abs (rate);
        const auto format = magnitude >= 1.0e15L || (magnitude > 0 && magnitude < 1.0e-4L) ? std::chars_format::scientific
                                                                                           : std::chars_format::fixed;
        char text[64] = {};
        std::to_chars (text, text + sizeof (text) - 1, rate, format);
        return juce::String (text) + " Hz";
    }

    /** "4800 samples (0.100 s)" */
    inline juce::String length (juce::int64 frames, double sampleRate)
    {
        return count (frames, "sample") + " (" + juce::String ((double) frames / sampleRate, 3) + " s)";
    }
}

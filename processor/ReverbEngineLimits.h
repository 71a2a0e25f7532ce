// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <cmath>

/** What the plug-in's engine, juce::Reverb, can serve and how slowly it can
    decay: its facts, in one place. Shared by the processor and by programs
    that host the plug-in, such as the command-line renderer, which refuses
    files the plug-in would only pass through and lets the reverb ring out.
*/
namespace ReverbEngineLimits
{
    /** The engine sizes each delay line as (int) sampleRate * tuning / 44100
        samples. Below 196 Hz its shortest line (an all-pass of 225 samples at
        44.1 kHz) gets no sample at all, and processing through it crashes.
    */
    constexpr double lowestSampleRate = 196.0;

    /** Far above any audio interface (the fastest run at 768 kHz) and below
        about 1.3 MHz, where the integer arithmetic above overflows; the delay
        lines then take 2.4 MB.
    */
    constexpr double highestSampleRate = 1.0e6;

    /** False for NaN, infinities, zero and negative rates too. */
    inline bool servesSampleRate (double sampleRate) noexcept
    {
        return sampleRate >= lowestSampleRate && sampleRate <= highestSampleRate;
    }

    /** The feedback of the engine's comb filters at room size 1 (roomSize * 0.28
        + 0.7). Their damping low-pass has unity gain at DC, so this is also the
        slowest decay per round trip, whatever the damping.
    */
    constexpr double largestCombFeedback = 0.98;

    /** The longest comb of the left channel, in samples at 44.1 kHz; the right
        channel's combs are 23 samples longer. The delays scale with the sample
        rate, so the decay times do not depend on it.
    */
    constexpr double longestLeftCombSamples = 1617.0;
    constexpr double stereoSpreadSamples = 23.0;
    constexpr double longestRightCombSamples = longestLeftCombSamples + stereoSpreadSamples;
    constexpr double tuningSampleRate = 44100.0;

    /** The four all-passes that follow the combs in series, each feeding back
        half of what it holds: their lengths together, in samples at 44.1 kHz.
    */
    constexpr double allPassFeedback = 0.5;
    constexpr double allPassSamplesInSeries = 556.0 + 441.0 + 341.0 + 225.0;

    /** Seconds for a loop that keeps `feedback` of its content on each round
        trip of `loopSamples` (at 44.1 kHz) to fall by `factor` (0.001 for 60 dB).
    */
    inline double secondsToFall (double factor, double feedback, double loopSamples)
    {
        return std::log (factor) / std::log (feedback) * loopSamples / tuningSampleRate;
    }

    /** The slowest the combs fall by a factor: at the largest room size, through a comb this long. */
    inline double combSecondsToFall (double factor, double combSamples)
    {
        return secondsToFall (factor, largestCombFeedback, combSamples);
    }

    /** How long the all-passes, in series, take to fall by a factor. */
    inline double allPassSecondsToFall (double factor)
    {
        return secondsToFall (factor, allPassFeedback, allPassSamplesInSeries);
    }
}

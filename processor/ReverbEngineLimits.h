#pragma once

/** What the plug-in's engine, juce::Reverb, can serve and how slowly it can
    decay. Shared by the processor and by programs that host the plug-in, such
    as the command-line renderer, which refuses files the plug-in would only
    pass through.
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
    constexpr double tuningSampleRate = 44100.0;
}

// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

namespace bench
{
    /** CPU time of the calling thread: other programs on the machine take
        wall time from us, but not this.
    */
    inline double threadCpuSeconds() noexcept
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
    }

    template <typename Fn>
    double cpuSecondsOf (Fn&& fn)
    {
        const auto start = threadCpuSeconds();
        fn();
        return threadCpuSeconds() - start;
    }

    /** How a row's figure is judged, if at all. */
    enum class Check { none, ratioAtMost, valueBelow };

    /** One line of the summary table: our figure next to its reference. */
    struct Row
    {
        std::string measure;
        double ours = 0.0;
        std::string reference;
        double referenceValue = 0.0;
        std::string unit;
        Check check = Check::none;
        double limit = 0.0;
    };

    /** Stores a row for the summary; a benchmark run again (as the library
        does while it picks an iteration count) replaces its earlier row.
    */
    void recordRow (const std::string& key, const Row&);

    /** The middle value: a chunk slowed by another program's use of the
        caches moves it less than it moves the mean.
    */
    inline double median (std::vector<double> values)
    {
        if (values.empty())
            return 0.0;

        const auto middle = values.begin() + (std::ptrdiff_t) (values.size() / 2);
        std::nth_element (values.begin(), middle, values.end());
        return *middle;
    }

    /** Times `ours` and `reference` alternately, one chunk of work each per
        iteration, swapping which goes first so neither always finds the
        caches warmed by the other. `prepare` runs untimed before each chunk.
        Gives the median chunk time of each, per operation, and reports them
        (in microseconds) and their ratio as counters.
    */
    template <typename Prepare, typename Ours, typename Reference>
    void sideBySide (benchmark::State& state, int operationsPerChunk,
                     Prepare&& prepare, Ours&& ours, Reference&& reference,
                     double& oursSecondsPerOperation, double& referenceSecondsPerOperation)
    {
        std::vector<double> oursChunks, referenceChunks;
        bool oursFirst = true;

        for (auto _ : state)
        {
            for (int pass = 0; pass < 2; ++pass)
            {
                prepare();

                if ((pass == 0) == oursFirst)
                    oursChunks.push_back (cpuSecondsOf (ours));
                else
                    referenceChunks.push_back (cpuSecondsOf (reference));
            }

            state.SetIterationTime (oursChunks.back());
            oursFirst = ! oursFirst;
        }

        oursSecondsPerOperation = median (oursChunks) / operationsPerChunk;
        referenceSecondsPerOperation = median (referenceChunks) / operationsPerChunk;

        state.counters["ours_us"] = oursSecondsPerOperation * 1.0e6;
        state.counters["ref_us"] = referenceSecondsPerOperation * 1.0e6;
        state.counters["ratio"] = oursSecondsPerOperation / referenceSecondsPerOperation;
    }
}

// SPDX-License-Identifier: AGPL-3.0-or-later
// Runs the benchmarks, then prints the summary table that BENCHMARKS.md holds:
// each figure beside its reference from the same run, their ratio and the
// target, if the figure has one.

#include "BenchSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <map>
#include <vector>

namespace
{
    // Keys in the order they were first recorded, and each key's latest row; recordRow keeps the
    // two in step, so every key listed here is present in rows.
    std::vector<std::string> rowOrder;
    std::map<std::string, bench::Row> rows;

    // Describes the machine from /proc/cpuinfo and JUCE's system stats. The loop does not stop at
    // the first match, so the last "model name" line wins; if the file is absent or has no such
    // line, "unknown CPU" stays.
    juce::String machine()
    {
        const auto cpuInfo = juce::File ("/proc/cpuinfo").loadFileAsString();
        juce::String model = "unknown CPU";

        for (const auto& line : juce::StringArray::fromLines (cpuInfo))
            if (line.startsWith ("model name"))
                model = line.fromFirstOccurrenceOf (":", false, false).trim();

        return model + ", " + juce::String (juce::SystemStats::getNumCpus()) + " cores, "
             + juce::String (juce::SystemStats::getMemorySizeInMegabytes() / 1024.0, 1) + " GB RAM, "
             + juce::SystemStats::getOperatingSystemName();
    }

    juce::String loadAverage()
    {
        // The first field of /proc/loadavg is the one-minute average.
        return juce::File ("/proc/loadavg").loadFileAsString().upToFirstOccurrenceOf (" ", false, false);
    }

    // Rounds to a precision suited to the magnitude: 1234.6 gives "1235", 12.345 gives "12.3",
    // 1.2345 gives "1.23" and 0.01234 gives "0.012".
    juce::String format (double value)
    {
        const auto magnitude = std::abs (value);
        if (magnitude >= 100.0)
            return juce::String (juce::roundToInt (value));

        return juce::String (value, magnitude >= 10.0 ? 1 : magnitude >= 1.0 ? 2 : 3);
    }

    // ratioAtMost judges ours divided by the reference; valueBelow judges our raw figure, strictly
    // below the limit. Check::none yields an empty string, leaving the Target cell blank.
    juce::String verdict (const bench::Row& row)
    {
        const auto ratio = row.ours / row.referenceValue;

        switch (row.check)
        {
            case bench::Check::ratioAtMost:
                return (ratio <= row.limit ? "holds" : "MISSED") + juce::String (" (ratio <= ") + format (row.limit) + ")";
            case bench::Check::valueBelow:
                return (row.ours < row.limit ? "holds" : "MISSED") + juce::String (" (< ") + format (row.limit) + " " + row.unit + ")";
            case bench::Check::none:
                break;
        }

        return {};
    }

    void printTable (const juce::String& loadBefore)
    {
        std::printf ("\nMachine: %s\n", machine().toRawUTF8());
        std::printf ("Load average (1 min) before / after: %s / %s\n", loadBefore.toRawUTF8(), loadAverage().toRawUTF8());
        std::printf ("Times are CPU time of the benchmark thread per operation.\n\n");
        std::printf ("| Measure | Aurelle | Reference | Reference value | Ratio | Target |\n");
        std::printf ("|---|---:|---|---:|---:|---|\n");

        for (const auto& key : rowOrder)
        {
            const auto& row = rows[key];
            std::printf ("| %s | %s %s | %s | %s %s | %s | %s |\n",
                         row.measure.c_str(), format (row.ours).toRawUTF8(), row.unit.c_str(),
                         row.reference.c_str(), format (row.referenceValue).toRawUTF8(), row.unit.c_str(),
                         (juce::String (row.ours / row.referenceValue, 3) + "x").toRawUTF8(),
                         verdict (row).toRawUTF8());
        }
    }
}

void bench::recordRow (const std::string& key, const Row& row)
{
    // A repeated key keeps its first position in the table, while its row is replaced below.
    if (rows.find (key) == rows.end())
        rowOrder.push_back (key);

    rows[key] = row;
}

int main (int argc, char** argv)
{
    // Set up before any benchmark runs, since the editor benchmarks create components and post
    // messages.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    // Sampled before any benchmark runs, so the table shows the load before and after.
    const auto loadBefore = loadAverage();

    benchmark::Initialize (&argc, argv);
    // Stops before running anything if an argument was not understood.
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Printed after the library's own report, from the rows the benchmarks recorded.
    printTable (loadBefore);
    return 0;
}

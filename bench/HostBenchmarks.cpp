// SPDX-License-Identifier: AGPL-3.0-or-later
// What a host's plug-in scan and session load cost: loading the module,
// making and destroying the processor, preparing it to play, and the bundle's
// size on disk.

#include "BenchSupport.h"
#include "PluginProcessor.h"

#include "AurelleReverb_1_0_0_BinaryData.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <memory>
#include <vector>

// Passed to posix_spawn, so the child runs with this process's environment.
extern char** environ;

namespace
{
    /** The floor: a framework processor with the same buses, holding the
        engine and doing nothing else.
    */
    class BareProcessor final : public juce::AudioProcessor
    {
    public:
        // Stereo input and output, both enabled by default, matching the buses the comparison
        // assumes.
        BareProcessor()
            : AudioProcessor (BusesProperties()
                                  .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                  .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
        {
        }

        const juce::String getName() const override                   { return "Bare"; }
        void prepareToPlay (double, int) override                     {}
        void releaseResources() override                              {}
        // Does nothing; the using-declaration below keeps the base class's other processBlock
        // overload visible rather than hidden.
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        using AudioProcessor::processBlock;
        double getTailLengthSeconds() const override                  { return 0.0; }
        bool acceptsMidi() const override                             { return false; }
        bool producesMidi() const override                            { return false; }
        juce::AudioProcessorEditor* createEditor() override           { return nullptr; }
        bool hasEditor() const override                               { return false; }
        int getNumPrograms() override                                 { return 1; }
        int getCurrentProgram() override                              { return 0; }
        void setCurrentProgram (int) override                         {}
        const juce::String getProgramName (int) override              { return {}; }
        void changeProgramName (int, const juce::String&) override    {}
        void getStateInformation (juce::MemoryBlock&) override        {}
        void setStateInformation (const void*, int) override          {}

        // Held only so that construction and destruction include the engine's own cost.
        juce::Reverb engine;
    };

    // Operations per timed chunk; sideBySide divides the median chunk time by this, so a 2 ms
    // chunk reports 20 us per operation.
    constexpr int instancesPerChunk = 100;

    void constructAndDestroy (benchmark::State& state)
    {
        auto ours = []
        {
            // The unique_ptr is a temporary destroyed at the end of the statement, so each pass
            // times construction and destruction together.
            for (int i = 0; i < instancesPerChunk; ++i)
                benchmark::DoNotOptimize (std::make_unique<AurelleReverbAudioProcessor>());
        };

        auto reference = []
        {
            for (int i = 0; i < instancesPerChunk; ++i)
                benchmark::DoNotOptimize (std::make_unique<BareProcessor>());
        };

        double oursSeconds = 0.0, referenceSeconds = 0.0;
        // No untimed preparation is needed, since nothing carries over between chunks.
        bench::sideBySide (state, instancesPerChunk, [] {}, ours, reference, oursSeconds, referenceSeconds);
        bench::recordRow ("construct", { "Construct and destroy one processor", oursSeconds * 1.0e6,
                                         "a bare juce::AudioProcessor holding a juce::Reverb", referenceSeconds * 1.0e6, "us" });
    }

    void prepareAtNewRate (benchmark::State& state)
    {
        // Hosts prepare again when the rate changes: alternating rates makes
        // the engine resize its delay lines every time, the costlier case.
        AurelleReverbAudioProcessor processor;
        juce::Reverb engine;
        const double rates[] { 44100.0, 48000.0 };

        auto ours = [&]
        {
            // i % 2 alternates 44100 and 48000; with an even count per chunk, each chunk starts at
            // 44100 after the previous one ended at 48000, so every call changes the rate.
            for (int i = 0; i < instancesPerChunk; ++i)
                processor.prepareToPlay (rates[i % 2], 512);
        };

        auto reference = [&]
        {
            for (int i = 0; i < instancesPerChunk; ++i)
                engine.setSampleRate (rates[i % 2]);
        };

        double oursSeconds = 0.0, referenceSeconds = 0.0;
        bench::sideBySide (state, instancesPerChunk, [] {}, ours, reference, oursSeconds, referenceSeconds);
        bench::recordRow ("prepare", { "prepareToPlay (rate change)", oursSeconds * 1.0e6,
                                       "juce::Reverb::setSampleRate alone", referenceSeconds * 1.0e6, "us" });
    }

    /** The bundle measured: the built one, or the one AURELLE_BENCH_BUNDLE
        names (an older build's, to compare with). The binary sits in
        <bundle>/Contents/<architecture>/.
    */
    juce::File measuredBundle()
    {
        // An empty value counts as unset and falls through to the built bundle.
        if (const auto other = juce::SystemStats::getEnvironmentVariable ("AURELLE_BENCH_BUNDLE", {}); other.isNotEmpty())
            return juce::File (other);

        return juce::File (AURELLE_BUNDLE);
    }

    // Converts a timeval to seconds: 2 s and 500000 us give 2.5.
    double seconds (const timeval& t)
    {
        return (double) t.tv_sec + (double) t.tv_usec * 1.0e-6;
    }

    /** CPU time, user and system, of one run of the ModuleLoad program:
        loading `module`, or nothing if it is empty. Negative if it failed.
    */
    double moduleLoadCpuSeconds (const juce::String& module)
    {
        // argv for the child: its own path, then the module path only if given, ended by the null
        // pointer that posix_spawn requires. The module string outlives the spawn, so its UTF-8
        // pointer stays valid.
        std::vector<char*> arguments { const_cast<char*> (AURELLE_MODULE_LOAD) };
        if (module.isNotEmpty())
            arguments.push_back (const_cast<char*> (module.toRawUTF8()));
        arguments.push_back (nullptr);

        pid_t child = 0;
        // A nonzero return means the child never started.
        if (posix_spawn (&child, AURELLE_MODULE_LOAD, nullptr, nullptr, arguments.data(), environ) != 0)
            return -1.0;

        int status = 0;
        rusage usage {};
        // wait4 blocks until the child exits and fills in its resource use; a wrong pid, an
        // abnormal end or a nonzero exit status all count as failure.
        if (wait4 (child, &status, 0, &usage) != child || ! WIFEXITED (status) || WEXITSTATUS (status) != 0)
            return -1.0;

        // User plus system time, so time spent waiting on a busy machine is left out.
        return seconds (usage.ru_utime) + seconds (usage.ru_stime);
    }

    void moduleLoad (benchmark::State& state)
    {
        // Searches Contents recursively and takes the first .so found; with none, the module is
        // empty and the loop below reports an error.
        const auto binaries = measuredBundle().getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so");
        const auto module = binaries.isEmpty() ? juce::String() : binaries.getFirst().getFullPathName();
        std::vector<double> ours, reference;
        bool oursFirst = true;

        for (auto _ : state)
        {
            for (int pass = 0; pass < 2; ++pass)
            {
                // Which side runs first alternates each iteration, as in sideBySide, so neither
                // always benefits from the other's warmed caches.
                const auto oursNow = (pass == 0) == oursFirst;
                auto& times = oursNow ? ours : reference;
                times.push_back (moduleLoadCpuSeconds (oursNow ? module : juce::String()));

                // Checked after every run: a missing module or a failed run ends the benchmark
                // with an error, and no row is recorded.
                if (module.isEmpty() || times.back() < 0.0)
                {
                    state.SkipWithError ("the module did not load");
                    return;
                }
            }

            // The library's manual time is the latest run; the table instead uses the median of
            // all runs, in milliseconds.
            state.SetIterationTime (ours.back());
            oursFirst = ! oursFirst;
        }

        bench::recordRow ("load", { "Load the module in a new process (dlopen, ModuleEntry, factory, unload)",
                                    bench::median (ours) * 1.0e3, "the same process loading nothing",
                                    bench::median (reference) * 1.0e3, "ms" });
    }

    void bundleSize (benchmark::State& state)
    {
        const auto bundle = measuredBundle();

        juce::int64 bundleBytes = 0;
        // Symlinks are not followed, so only files inside the bundle are summed.
        for (const auto& file : bundle.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
            bundleBytes += file.getSize();

        juce::int64 pictureBytes = 0;
        // Raw sizes of the embedded resources, before any decoding.
        for (const auto& resource : AurelleReverb_1_0_0_BinaryData::resources)
            pictureBytes += (juce::int64) resource.size;

        // The figures are computed once above; the loop only gives the library its single
        // iteration.
        for (auto _ : state)
            benchmark::DoNotOptimize (bundleBytes);

        bench::recordRow ("bundle", { "Bundle size on disk (" + bundle.getFileName().toStdString() + ")",
                                      (double) bundleBytes / 1.0e6, "the embedded PNG files alone",
                                      (double) pictureBytes / 1.0e6, "MB" });
    }
}

BENCHMARK (moduleLoad)->UseManualTime()->Iterations (200);
BENCHMARK (constructAndDestroy)->UseManualTime();
BENCHMARK (prepareAtNewRate)->UseManualTime();
BENCHMARK (bundleSize)->Iterations (1);

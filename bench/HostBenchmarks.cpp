// What a host's plug-in scan and session load cost: making and destroying
// the processor, preparing it to play, and the bundle's size on disk.

#include "BenchSupport.h"
#include "PluginProcessor.h"

#include "AurelleReverb_1_0_0_BinaryData.h"

#include <memory>

namespace
{
    /** The floor: a framework processor with the same buses, holding the
        engine and doing nothing else.
    */
    class BareProcessor final : public juce::AudioProcessor
    {
    public:
        BareProcessor()
            : AudioProcessor (BusesProperties()
                                  .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                  .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
        {
        }

        const juce::String getName() const override                   { return "Bare"; }
        void prepareToPlay (double, int) override                     {}
        void releaseResources() override                              {}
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

        juce::Reverb engine;
    };

    constexpr int instancesPerChunk = 100;

    void constructAndDestroy (benchmark::State& state)
    {
        auto ours = []
        {
            for (int i = 0; i < instancesPerChunk; ++i)
                benchmark::DoNotOptimize (std::make_unique<AurelleReverbAudioProcessor>());
        };

        auto reference = []
        {
            for (int i = 0; i < instancesPerChunk; ++i)
                benchmark::DoNotOptimize (std::make_unique<BareProcessor>());
        };

        double oursSeconds = 0.0, referenceSeconds = 0.0;
        bench::sideBySide (state, instancesPerChunk, [] {}, ours, reference, oursSeconds, referenceSeconds);
        bench::recordRow ("construct", { "Construct and destroy one processor", oursSeconds * 1.0e6,
                                         "a bare juce::AudioProcessor holding a juce::Reverb", referenceSeconds * 1.0e6, "us" });
    }

    void prepare (benchmark::State& state)
    {
        // Hosts prepare again when the rate changes: alternating rates makes
        // the engine resize its delay lines every time, the costlier case.
        AurelleReverbAudioProcessor processor;
        juce::Reverb engine;
        const double rates[] { 44100.0, 48000.0 };

        auto ours = [&]
        {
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

    void bundleSize (benchmark::State& state)
    {
        // The binary sits in <bundle>/Contents/<architecture>/.
        const auto bundle = juce::File (AURELLE_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();

        juce::int64 bundleBytes = 0;
        for (const auto& file : bundle.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
            bundleBytes += file.getSize();

        juce::int64 pictureBytes = 0;
        for (const auto& resource : AurelleReverb_1_0_0_BinaryData::resources)
            pictureBytes += (juce::int64) resource.size;

        for (auto _ : state)
            benchmark::DoNotOptimize (bundleBytes);

        bench::recordRow ("bundle", { "Bundle size on disk (" + bundle.getFileName().toStdString() + ")",
                                      (double) bundleBytes / 1.0e6, "the embedded PNG files alone",
                                      (double) pictureBytes / 1.0e6, "MB" });
    }
}

BENCHMARK (constructAndDestroy)->UseManualTime();
BENCHMARK (prepare)->UseManualTime();
BENCHMARK (bundleSize)->Iterations (1);

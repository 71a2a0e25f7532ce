// SPDX-License-Identifier: AGPL-3.0-or-later
// What opening the window costs: the editor opened and painted once with the
// image cache empty and full, beside decoding the embedded pictures alone;
// a resize to the largest size; and the decoded pictures' memory.

#include "BenchSupport.h"
#include "EditorProbe.h"

#include "AurelleReverb_1_0_0_BinaryData.h"

#include <malloc.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
    using EditorPtr = std::unique_ptr<juce::AudioProcessorEditor>;

    /** The window's default size, where the display does not choose one. */
    const juce::Point<int> defaultSize { (int) AurelleReverbAudioProcessorEditor::defaultWidth,
                                         (int) AurelleReverbAudioProcessorEditor::defaultHeight };
    const std::string defaultSizeText = std::to_string (defaultSize.x) + " x " + std::to_string (defaultSize.y);

    /** Opens the editor at its default size and paints it whole. */
    EditorPtr openAndPaint (AurelleReverbAudioProcessor& processor)
    {
        EditorPtr editor (processor.createEditor());
        editor->setSize (defaultSize.x, defaultSize.y);
        benchmark::DoNotOptimize (editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f));
        return editor;
    }

    std::vector<juce::Image> decodeAllPictures()
    {
        std::vector<juce::Image> pictures;
        pictures.reserve ((size_t) AurelleReverb_1_0_0_BinaryData::resourceCount);

        for (const auto& resource : AurelleReverb_1_0_0_BinaryData::resources)
            pictures.push_back (juce::ImageFileFormat::loadFrom (resource.data, (size_t) resource.size));

        return pictures;
    }

    /** Closes the editor and delivers what it left on the message queue
        (the sliders' asynchronous updates), as a host's message loop would.
    */
    void closeEditor (EditorPtr& editor)
    {
        editor.reset();
        EditorProbe::dispatchPendingMessages();
    }

    void editorOpen (benchmark::State& state, bool cold)
    {
        // Long enough that the cache's own timer never empties it mid-run.
        juce::ImageCache::setCacheTimeout (3600 * 1000);

        AurelleReverbAudioProcessor processor;
        EditorPtr editor;
        std::vector<juce::Image> decoded;

        auto prepare = [&]
        {
            closeEditor (editor);
            decoded.clear();

            if (cold)
                juce::ImageCache::releaseUnusedImages();
        };

        auto ours = [&] { editor = openAndPaint (processor); };
        auto reference = [&] { decoded = decodeAllPictures(); };

        if (! cold)
            editor = openAndPaint (processor);

        double oursSeconds = 0.0, referenceSeconds = 0.0;
        bench::sideBySide (state, 1, prepare, ours, reference, oursSeconds, referenceSeconds);
        prepare();

        const auto what = "Open editor and paint at " + defaultSizeText
                        + (cold ? ", cold (empty image cache)" : ", warm (cached pictures)");
        const auto check = cold ? bench::Check::ratioAtMost : bench::Check::valueBelow;
        bench::recordRow (cold ? "openCold" : "openWarm",
                          { what, oursSeconds * 1.0e3, "decoding the 304 pictures alone", referenceSeconds * 1.0e3,
                            "ms", check, cold ? 1.25 : 15.0 });
    }

    void resizeEditor (benchmark::State& state)
    {
        juce::ImageCache::setCacheTimeout (3600 * 1000);

        AurelleReverbAudioProcessor processor;
        auto editor = openAndPaint (processor);

        auto paint = [&] { benchmark::DoNotOptimize (editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f)); };
        auto prepare = [&] { editor->setSize (defaultSize.x, defaultSize.y); };
        using Editor = AurelleReverbAudioProcessorEditor;
        auto ours = [&] { editor->setSize (Editor::largestWidth, Editor::largestHeight); paint(); };

        double oursSeconds = 0.0, referenceSeconds = 0.0;
        bench::sideBySide (state, 1, prepare, ours, paint, oursSeconds, referenceSeconds);
        closeEditor (editor);

        const auto largestSizeText = std::to_string (Editor::largestWidth) + " x " + std::to_string (Editor::largestHeight);
        bench::recordRow ("resize", { "Resize " + defaultSizeText + " to " + largestSizeText + " and repaint (18x the pixels)",
                                      oursSeconds * 1.0e3, "repainting at " + defaultSizeText, referenceSeconds * 1.0e3, "ms" });
    }

    //==============================================================================
    /** Every picture an open editor holds: the floor, both pedals and each
        knob's 301 frames.
    */
    std::vector<juce::Image> picturesHeldBy (juce::AudioProcessorEditor& editor, bool knobsOnly)
    {
        auto& panel = EditorProbe::panel (static_cast<AurelleReverbAudioProcessorEditor&> (editor));
        std::vector<juce::Image> pictures;

        if (! knobsOnly)
        {
            pictures.push_back (EditorProbe::floor (panel).image);
            pictures.push_back (EditorProbe::effectBase (panel).onImage);
            pictures.push_back (EditorProbe::effectBase (panel).offImage);
        }

        for (auto* knob : EditorProbe::knobs (panel))
            for (int i = 0; i < KnobImage::frameCount; ++i)
                pictures.push_back (EditorProbe::frame (*knob, i));

        return pictures;
    }

    /** Bytes of distinct decoded pixel data: pictures shared through the
        image cache count once, however many holders they have.
    */
    double distinctMegabytes (const std::vector<juce::Image>& pictures)
    {
        std::set<const juce::ImagePixelData*> seen;
        double bytes = 0.0;

        for (const auto& picture : pictures)
            if (seen.insert (picture.getPixelData().get()).second)
                bytes += (double) picture.getWidth() * picture.getHeight() * 4;

        return bytes / 1.0e6;
    }

    /** Heap bytes in use, from the allocator's own count: unlike the resident
        set size, it is not hidden by memory an earlier benchmark freed.
    */
    double heapMegabytes()
    {
        const auto info = mallinfo2();
        return (double) (info.uordblks + info.hblkhd) / 1.0e6;
    }

    void pictureMemory (benchmark::State& state)
    {
        double one = 0.0, two = 0.0, knobsOne = 0.0, knobsTwo = 0.0, heapOne = 0.0, heapTwo = 0.0;
        juce::Rectangle<int> frameSize;

        for (auto _ : state)
        {
            juce::ImageCache::releaseUnusedImages();
            AurelleReverbAudioProcessor firstProcessor, secondProcessor;

            const auto heapBefore = heapMegabytes();
            auto first = openAndPaint (firstProcessor);
            const auto heapWithOne = heapMegabytes();
            auto second = openAndPaint (secondProcessor);
            const auto heapWithTwo = heapMegabytes();

            auto all = picturesHeldBy (*first, false);
            one = distinctMegabytes (all);
            const auto knobFrames = picturesHeldBy (*first, true);
            knobsOne = distinctMegabytes (knobFrames);
            frameSize = knobFrames.front().getBounds();

            for (auto& picture : picturesHeldBy (*second, false))
                all.push_back (picture);

            two = distinctMegabytes (all);

            auto knobs = picturesHeldBy (*first, true);
            for (auto& picture : picturesHeldBy (*second, true))
                knobs.push_back (picture);

            knobsTwo = distinctMegabytes (knobs);
            heapOne = heapWithOne - heapBefore;
            heapTwo = heapWithTwo - heapBefore;

            closeEditor (first);
            closeEditor (second);
        }

        // Shared frames: five knobs hold one set, not five.
        const auto knobFrameMegabytes = KnobImage::frameCount * frameSize.getWidth() * frameSize.getHeight() * 4.0 / 1.0e6;
        const auto oneSet = "one set of 301 frames, " + std::to_string (frameSize.getWidth()) + " x "
                          + std::to_string (frameSize.getHeight()) + " x 4 bytes";
        bench::recordRow ("knobMemory", { "Decoded knob frames, one editor (5 knobs)", knobsOne,
                                          oneSet, knobFrameMegabytes, "MB",
                                          bench::Check::ratioAtMost, 1.01 });
        bench::recordRow ("knobMemoryTwo", { "Decoded knob frames, two editors open", knobsTwo,
                                             "one set of 301 frames", knobFrameMegabytes, "MB",
                                             bench::Check::ratioAtMost, 1.01 });
        bench::recordRow ("memoryTwo", { "Decoded pictures (all 304), two editors open", two,
                                         "the same, one editor", one, "MB", bench::Check::ratioAtMost, 1.01 });
        bench::recordRow ("heapFirst", { "Heap growth, first editor opened (cold cache)", heapOne,
                                         "its decoded pictures", one, "MB" });
        bench::recordRow ("heapSecond", { "Heap growth, second editor opened beside it", heapTwo - heapOne,
                                          "the first editor's growth", heapOne, "MB" });
    }
}

BENCHMARK_CAPTURE (editorOpen, cold, true)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (15);
// Each iteration also decodes every picture for the reference, hence the fixed count.
BENCHMARK_CAPTURE (editorOpen, warm, false)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (25);
BENCHMARK (resizeEditor)->UseManualTime()->Unit (benchmark::kMillisecond)->MinTime (1.0);
BENCHMARK (pictureMemory)->Iterations (1);

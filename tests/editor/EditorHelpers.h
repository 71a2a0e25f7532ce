// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "EditorProbe.h"
#include "PluginEditor.h"

/** What the editor's tests share: opening the window, and comparing pixels. */
namespace EditorHelpers
{
    // createEditor returns a base-class pointer; the cast assumes this processor builds this
    // editor type, and the caller then owns the editor.
    inline std::unique_ptr<AurelleReverbAudioProcessorEditor> openEditor (AurelleReverbAudioProcessor& processor)
    {
        return std::unique_ptr<AurelleReverbAudioProcessorEditor> (
            static_cast<AurelleReverbAudioProcessorEditor*> (processor.createEditor()));
    }

    inline juce::Image blank (int w, int h)
    {
        // Cleared to transparent, the starting point both for expected pictures and for isEmpty.
        return juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    }

    inline bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        // Images of different sizes never match; otherwise the first differing pixel ends the
        // scan.
        if (a.getBounds() != b.getBounds())
            return false;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }

    inline bool isEmpty (const juce::Image& image)
    {
        // Empty means transparent everywhere, judged against a blank image of the same size.
        return samePixels (image, blank (image.getWidth(), image.getHeight()));
    }
}

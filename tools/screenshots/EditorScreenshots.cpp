// SPDX-License-Identifier: AGPL-3.0-or-later
// Writes pictures of the plug-in window: at its default size with the reverb
// on and with the reverb off, drawn at SCALE times the pixel density, and at
// its largest size with the reverb on, at its own pixel density.
//
//   EditorScreenshots OUTPUT_DIR [SCALE]

#include "PluginEditor.h"

#include <iostream>

namespace
{
    bool writeScreenshot (bool reverbOn, juce::Point<int> size, float scale, const juce::File& file)
    {
        AurelleReverbAudioProcessor processor;
        processor.pendingParameters[Setting::reverbOn] = reverbOn ? 1.0f : 0.0f;

        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        editor->setSize (size.x, size.y);
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);

        file.deleteFile();
        juce::FileOutputStream out (file);
        return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
    }
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: EditorScreenshots OUTPUT_DIR [SCALE]\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto dir = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const auto scale = argc > 2 ? (float) std::atof (argv[2]) : 1.0f;
    dir.createDirectory();

    const juce::Point<int> defaultSize { (int) AurelleReverbAudioProcessorEditor::defaultWidth,
                                         (int) AurelleReverbAudioProcessorEditor::defaultHeight };

    const struct { const char* name; bool reverbOn; juce::Point<int> size; float scale; } pictures[] = {
        { "editor.png", true, defaultSize, scale },
        { "editor-off.png", false, defaultSize, scale },
        { "editor-largest.png", true, { AurelleReverbAudioProcessorEditor::largestWidth,
                                        AurelleReverbAudioProcessorEditor::largestHeight }, 1.0f },
    };

    for (const auto& picture : pictures)
    {
        const auto file = dir.getChildFile (picture.name);
        if (! writeScreenshot (picture.reverbOn, picture.size, picture.scale, file))
        {
            std::cerr << "could not write " << file.getFullPathName() << '\n';
            return 1;
        }
        std::cout << file.getFullPathName() << '\n';
    }

    return 0;
}

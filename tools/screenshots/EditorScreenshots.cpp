// Writes pictures of the plug-in window: at its default size with the reverb
// on, and with the reverb off.
//
//   EditorScreenshots OUTPUT_DIR [SCALE]

#include "PluginEditor.h"

#include <iostream>

namespace
{
    bool writeScreenshot (bool reverbOn, float scale, const juce::File& file)
    {
        AurelleReverbAudioProcessor processor;
        processor.reverbOn = reverbOn;

        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        editor->setSize (283, 500);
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

    for (const auto on : { true, false })
    {
        const auto file = dir.getChildFile (on ? "editor.png" : "editor-off.png");
        if (! writeScreenshot (on, scale, file))
        {
            std::cerr << "could not write " << file.getFullPathName() << '\n';
            return 1;
        }
        std::cout << file.getFullPathName() << '\n';
    }

    return 0;
}

#include "FileRenderer.h"
#include "PluginState.h"

FileRenderer::FileRenderer (const RenderOptions& o)
    : options (o)
{
    formats.registerBasicFormats();
}

double FileRenderer::inputLengthSeconds()
{
    if (std::unique_ptr<juce::AudioFormatReader> reader { formats.createReaderFor (options.input) })
        return (double) reader->lengthInSamples / reader->sampleRate;

    return 0.0;
}

juce::Result FileRenderer::loadPlugin (double sampleRate, int numChannels)
{
    const auto path = options.bundle.getFullPathName();

    if (! options.bundle.exists())
        return juce::Result::fail ("cannot load the plug-in: " + path + " does not exist");

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, path);

    if (found.isEmpty())
        return juce::Result::fail ("cannot load the plug-in: no VST3 plug-in found in " + path);

    juce::String error;
    plugin = format.createInstanceFromDescription (*found.getFirst(), sampleRate, blockSize, error);

    if (plugin == nullptr)
        return juce::Result::fail ("cannot load the plug-in " + path + ": " + error);

    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);

    if (! plugin->setBusesLayout (layout))
        return juce::Result::fail ("the plug-in in " + path + " does not accept " + set.getDescription() + " audio");

    if (! PluginState::restore (*plugin, options.componentState()))
        return juce::Result::fail ("the plug-in in " + path + " does not save a VST3 component state");

    plugin->setNonRealtime (true);
    plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);
    return juce::Result::ok();
}

juce::Result FileRenderer::render (const ProgressCallback& progress)
{
    const auto inputName = options.input.getFullPathName();

    if (! options.input.existsAsFile())
        return juce::Result::fail ("cannot read " + inputName + ": no such file");

    std::unique_ptr<juce::AudioFormatReader> reader { formats.createReaderFor (options.input) };

    if (reader == nullptr)
        return juce::Result::fail ("cannot read " + inputName + ": not a WAV, AIFF or FLAC file that can be decoded");

    const auto numChannels = (int) reader->numChannels;
    const auto sampleRate = reader->sampleRate;

    if (numChannels < 1 || numChannels > 2)
        return juce::Result::fail (inputName + " has " + juce::String (numChannels) + " channels: only mono and stereo files can be rendered");

    auto* outputFormat = formats.findFormatForFileExtension (options.output.getFileExtension());

    if (outputFormat == nullptr || ! outputFormat->canDoMono() || ! outputFormat->canDoStereo() || outputFormat->getFormatName().containsIgnoreCase ("ogg"))
        return juce::Result::fail ("cannot write " + options.output.getFullPathName() + ": the output must be a .wav, .aiff or .flac file");

    if (auto loaded = loadPlugin (sampleRate, numChannels); loaded.failed())
        return loaded;

    // The input's bit depth if the output type can hold it, else the deepest it can.
    const auto depths = outputFormat->getPossibleBitDepths();
    const auto bitsPerSample = depths.contains ((int) reader->bitsPerSample) ? (int) reader->bitsPerSample
                                                                              : depths.getLast();

    juce::TemporaryFile temporary (options.output);
    std::unique_ptr<juce::AudioFormatWriter> writer;

    if (auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile()); stream->openedOk())
    {
        writer.reset (outputFormat->createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels,
                                                     bitsPerSample, reader->metadataValues, 0));
        if (writer != nullptr)
            stream.release(); // now owned by the writer
    }

    if (writer == nullptr)
        return juce::Result::fail ("cannot write " + options.output.getFullPathName());

    // After the input, the reverb rings out for at most the tail the plug-in
    // reports, and stops once the output has stayed quiet for a tenth of a second.
    const auto inputLength = reader->lengthInSamples;
    const auto maxTail = (juce::int64) std::ceil (plugin->getTailLengthSeconds() * sampleRate);
    const auto quietNeeded = (juce::int64) std::ceil (sampleRate / 10.0);
    const auto total = inputLength + maxTail;

    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::MidiBuffer midi;
    juce::int64 position = 0, quietRun = 0;
    auto finished = false;

    while (position < total && ! finished)
    {
        const auto numSamples = (int) juce::jmin ((juce::int64) blockSize, total - position);
        juce::AudioBuffer<float> buffer (block.getArrayOfWritePointers(), numChannels, numSamples);
        buffer.clear();

        if (position < inputLength)
            reader->read (&buffer, 0, (int) juce::jmin ((juce::int64) numSamples, inputLength - position), position, true, numChannels > 1);

        plugin->processBlock (buffer, midi);

        // From the input's last sample on, stop at the one that completes a quiet tenth of a second.
        auto numToWrite = numSamples;

        for (int i = 0; i < numSamples; ++i)
        {
            auto quiet = true;

            for (int c = 0; c < numChannels; ++c)
                quiet = quiet && std::abs (buffer.getSample (c, i)) < quietLevel;

            quietRun = quiet ? quietRun + 1 : 0;

            if (position + i + 1 >= inputLength && quietRun >= quietNeeded)
            {
                numToWrite = i + 1;
                finished = true;
                break;
            }
        }

        if (! writer->writeFromAudioSampleBuffer (buffer, 0, numToWrite))
            return juce::Result::fail ("cannot write " + options.output.getFullPathName() + ": the disk may be full");

        position += numSamples;

        if (progress != nullptr)
            progress ((double) position / (double) total);
    }

    plugin->releaseResources();
    plugin.reset();

    writer.reset(); // flushes and closes the file

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot write " + options.output.getFullPathName());

    if (progress != nullptr)
        progress (1.0);

    return juce::Result::ok();
}

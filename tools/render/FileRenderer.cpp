#include "FileRenderer.h"
#include "AudioFileHeader.h"
#include "PluginState.h"
#include "ReverbEngineLimits.h"
#include "RewrittenInputStream.h"

#include <cmath>
#include <filesystem>

namespace
{
    juce::String describeRate (double rate)
    {
        if (std::isfinite (rate) && juce::exactlyEqual (rate, std::floor (rate)) && std::abs (rate) < 1.0e15)
            return juce::String ((juce::int64) rate) + " Hz";

        return juce::String (rate, 3) + " Hz";
    }

    juce::String describeLength (juce::int64 frames, double sampleRate)
    {
        return juce::String (frames) + " samples (" + juce::String ((double) frames / sampleRate, 3) + " s)";
    }

    std::filesystem::path pathOf (const juce::File& file)
    {
        return file.getFullPathName().toStdString();
    }

    bool isSameFile (const juce::File& a, const juce::File& b)
    {
        std::error_code error;
        return std::filesystem::equivalent (pathOf (a), pathOf (b), error);
    }

    /** A pipe, a socket or a device: nothing that can be read twice or replaced. */
    bool isSpecialFile (const juce::File& file)
    {
        std::error_code error;
        const auto type = std::filesystem::status (pathOf (file), error).type();
        return ! error && type != std::filesystem::file_type::regular && type != std::filesystem::file_type::directory;
    }
}

//==============================================================================
double FileRenderer::longestRingOutSeconds()
{
    // For input within full scale the engine's output stays bounded. Its eight
    // combs take (left + right) * 0.015, at most 0.03, and at a feedback of at
    // most 0.98 each holds at most 0.03 / (1 - 0.98) = 1.5: 12 together. Each of
    // the four series all-passes (gain 0.5) can at most triple what it is
    // given, and the wet gains add up to at most 3: 12 * 81 * 3 = 2916, about
    // +69 dBFS. Rounded up to 4096 for the all-passes' own ringing, which dies
    // away far sooner (0.5 per round trip), that level falls to quietLevel as
    // the slowest comb decays: 0.98 per round trip of the right channel's
    // longest comb. About 34.4 s, then the tenth of a second of quiet.
    using namespace ReverbEngineLimits;
    constexpr double loudestOutput = 4096.0;
    const auto roundTrips = std::log (loudestOutput / quietLevel) / -std::log (largestCombFeedback);
    return roundTrips * (longestLeftCombSamples + stereoSpreadSamples) / tuningSampleRate + 0.1;
}

FileRenderer::FileRenderer (const RenderOptions& o)
    : options (o), output (o.output)
{
    formats.registerBasicFormats();
}

double FileRenderer::inputLengthSeconds() const
{
    return reader != nullptr ? (double) reader->lengthInSamples / reader->sampleRate : 0.0;
}

const juce::File& FileRenderer::temporaryFile() const
{
    return output.temporaryFile();
}

juce::Result FileRenderer::open (juce::StringArray& warnings)
{
    if (auto opened = openInput (warnings); opened.failed())
        return opened;

    if (auto checked = checkOutput(); checked.failed())
        return checked;

    if (auto opened = openOutput(); opened.failed())
        return opened;

    return loadPlugin();
}

juce::Result FileRenderer::openInput (juce::StringArray& warnings)
{
    const auto& file = options.input;
    const auto name = file.getFullPathName();

    if (file.isDirectory())
        return juce::Result::fail ("cannot read " + name + ": it is a folder");

    if (! file.existsAsFile())
        return juce::Result::fail ("cannot read " + name + ": no such file");

    // Reading the header and the audio needs a file that can be read from anywhere.
    if (isSpecialFile (file))
        return juce::Result::fail ("cannot read " + name + ": it is a pipe or a device, not a file; save the audio to a file first");

    auto stream = std::make_unique<juce::FileInputStream> (file);

    if (stream->failedToOpen())
        return juce::Result::fail ("cannot read " + name + ": " + stream->getStatus().getErrorMessage());

    const auto header = AudioFileHeader::read (*stream);
    stream->setPosition (0);

    const auto outsideServedRates = [&name] (double rate)
    {
        return juce::Result::fail ("cannot render " + name + ": its sample rate of " + describeRate (rate)
                                   + " is outside the plug-in's range, " + describeRate (ReverbEngineLimits::lowestSampleRate)
                                   + " to " + describeRate (ReverbEngineLimits::highestSampleRate));
    };

    if (header.sampleRate.has_value() && ! ReverbEngineLimits::servesSampleRate (*header.sampleRate))
        return outsideServedRates (*header.sampleRate);

    reader.reset (formats.createReaderFor (std::make_unique<RewrittenInputStream> (std::move (stream), header.rewrites)));

    if (reader == nullptr)
        return juce::Result::fail ("cannot read " + name + ": not a WAV, AIFF or FLAC file that can be decoded");

    if (! ReverbEngineLimits::servesSampleRate (reader->sampleRate))
        return outsideServedRates (reader->sampleRate);

    if (reader->numChannels < 1 || reader->numChannels > 2)
        return juce::Result::fail (name + " has " + juce::String (reader->numChannels) + " channels: only mono and stereo files can be rendered");

    if (reader->lengthInSamples <= 0)
        return juce::Result::fail (name + " holds no audio: there is nothing to render");

    if (! header.streamed && header.claimedFrames > reader->lengthInSamples)
        warnings.add (name + " is cut short: its header promises " + describeLength (header.claimedFrames, reader->sampleRate)
                      + " but the file holds " + describeLength (reader->lengthInSamples, reader->sampleRate) + "; rendering those");

    return juce::Result::ok();
}

juce::Result FileRenderer::checkOutput()
{
    const auto& file = options.output;
    const auto cannotWrite = "cannot write " + file.getFullPathName() + ": ";

    outputFormat = formats.findFormatForFileExtension (file.getFileExtension());

    if (outputFormat == nullptr || outputFormat->getFormatName().containsIgnoreCase ("ogg"))
        return juce::Result::fail (cannotWrite + "the output must be a .wav, .aiff or .flac file");

    if (options.floatOutput && ! outputFormat->getPossibleBitDepths().contains (32))
        return juce::Result::fail (cannotWrite + "--float needs a .wav output (AIFF and FLAC files here hold integers)");

    if (file.isDirectory())
        return juce::Result::fail (cannotWrite + "it is a folder");

    if (isSpecialFile (file))
        return juce::Result::fail (cannotWrite + "it is a pipe or a device, which the finished file would replace");

    if (isSameFile (file, options.input))
        return juce::Result::fail (cannotWrite + "it is the input file; choose another name for the output");

    return juce::Result::ok();
}

juce::Result FileRenderer::openOutput()
{
    // The input's sample format if the output type can hold it, else the deepest it can.
    const auto depths = outputFormat->getPossibleBitDepths();
    const auto inputBits = (int) reader->bitsPerSample;
    const auto bitsPerSample = options.floatOutput ? 32 : depths.contains (inputBits) ? inputBits : depths.getLast();

    return output.open (*outputFormat, reader->sampleRate, (int) reader->numChannels, bitsPerSample, reader->metadataValues);
}

juce::Result FileRenderer::loadPlugin()
{
    const auto path = options.bundle.getFullPathName();

    if (! options.bundle.exists())
        return juce::Result::fail ("cannot load the plug-in: " + path + " does not exist");

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, path);

    if (found.isEmpty())
        return juce::Result::fail ("cannot load the plug-in: no VST3 plug-in found in " + path);

    const auto sampleRate = reader->sampleRate;
    juce::String error;
    plugin = format.createInstanceFromDescription (*found.getFirst(), sampleRate, blockSize, error);

    if (plugin == nullptr)
        return juce::Result::fail ("cannot load the plug-in " + path + ": " + error);

    const auto set = reader->numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);

    if (! plugin->setBusesLayout (layout))
        return juce::Result::fail ("the plug-in in " + path + " does not accept " + set.getDescription() + " audio");

    // The settings given, on top of what a fresh instance saves: its defaults.
    const auto defaults = PluginState::savedComponentState (*plugin);

    if (defaults.getSize() < 6 * sizeof (float) || ! PluginState::restore (*plugin, options.componentState (defaults)))
        return juce::Result::fail ("the plug-in in " + path + " does not save its settings as Aurelle Reverb does");

    plugin->setNonRealtime (true);
    plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);
    return juce::Result::ok();
}

juce::Result FileRenderer::render (const ProgressCallback& progress, juce::StringArray& warnings)
{
    const auto interrupted = juce::Result::fail ("interrupted: no output written");

    if (! progress (0.0))
        return interrupted;

    const auto numChannels = (int) reader->numChannels;
    const auto sampleRate = reader->sampleRate;

    // After the input, the reverb rings out until the output has stayed quiet
    // for a tenth of a second, and never for longer than its loudest output can take to fall that far.
    const auto inputLength = reader->lengthInSamples;
    const auto quietNeeded = (juce::int64) std::ceil (sampleRate / 10.0);
    const auto total = inputLength + (juce::int64) std::ceil (longestRingOutSeconds() * sampleRate);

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

        if (auto written = output.write (buffer, numToWrite); written.failed())
            return written;

        position += numSamples;

        if (! progress ((double) position / (double) total))
            return interrupted;
    }

    plugin->releaseResources();
    plugin.reset();

    if (auto committed = output.commit(); committed.failed())
        return committed;

    if (const auto clipped = output.getNumClippedSamples(); clipped > 0)
        warnings.add (juce::String (clipped) + " samples went beyond full scale and were clipped (peak +"
                      + juce::String (juce::jmax (0.0f, juce::Decibels::gainToDecibels (output.getPeak())), 1) + " dBFS): "
                      "use --float for a 32-bit float WAV, or lower --dry and --wet");

    progress (1.0);
    return juce::Result::ok();
}

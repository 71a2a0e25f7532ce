// SPDX-License-Identifier: AGPL-3.0-or-later
#include "FileRenderer.h"
#include "InputFile.h"
#include "Messages.h"
#include "PluginBundle.h"
#include "PluginState.h"
#include "ReverbEngineLimits.h"
#include "SavedState.h"

#include <cmath>
#include <filesystem>

namespace
{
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
    return combSecondsToFall (quietLevel / loudestOutput, longestRightCombSamples) + 0.1;
}

FileRenderer::FileRenderer (const RenderOptions& o)
    : options (o), output (o.output)
{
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

    if (juce::FileInputStream stream (file); stream.failedToOpen())
        return juce::Result::fail ("cannot read " + name + ": " + stream.getStatus().getErrorMessage());

    if (auto opened = InputFile::open (name, [&file] { return std::make_unique<juce::FileInputStream> (file); }, reader, warnings);
        opened.failed())
        return opened;

    numChannels = options.stereo ? 2 : (int) reader->numChannels;
    return juce::Result::ok();
}

juce::Result FileRenderer::checkOutput()
{
    const auto& file = options.output;
    const auto cannotWrite = "cannot write " + file.getFullPathName() + ": ";

    outputType = OutputFile::typeOf (file);

    if (! outputType.has_value())
        return juce::Result::fail (cannotWrite + "the output must be a .wav, .aiff or .flac file");

    if (options.floatOutput && *outputType != OutputFile::Type::wave)
        return juce::Result::fail (cannotWrite + "--float needs a .wav output (AIFF and FLAC files here hold integers)");

    if (file.isDirectory())
        return juce::Result::fail (cannotWrite + "it is a folder");

    if (isSpecialFile (file))
        return juce::Result::fail (cannotWrite + "it is a pipe or a device, which the finished file would replace");

    if (isSameFile (file, options.input))
        return juce::Result::fail (cannotWrite + "it is the input file; choose another name for the output");

    return output.check (options.force);
}

juce::Result FileRenderer::openOutput()
{
    // Integers keep their size, or take the next the type holds, else its
    // deepest; floating-point input (decoded Ogg Vorbis and MP3 too) stays so
    // in WAV, and takes 24 bits in the other types.
    floatOutput = options.floatOutput || (reader->usesFloatingPointData && *outputType == OutputFile::Type::wave);
    outputBits = floatOutput ? 32 : 24;

    if (! reader->usesFloatingPointData && ! floatOutput)
    {
        const auto depths = OutputFile::integerDepths (*outputType);
        outputBits = depths.getLast();

        for (const auto bits : depths)
        {
            if (bits >= (int) reader->bitsPerSample)
            {
                outputBits = bits;
                break;
            }
        }
    }

    const auto maxFrames = reader->lengthInSamples + (juce::int64) std::ceil (longestRingOutSeconds() * reader->sampleRate);
    return output.open (*outputType, reader->sampleRate, numChannels, outputBits, floatOutput, maxFrames);
}

juce::Result FileRenderer::loadPlugin()
{
    juce::File bundle;
    juce::PluginDescription description;

    if (auto found = PluginBundle::find (options.plugin, bundle); found.failed())
        return found;

    if (auto described = PluginBundle::describe (bundle, description); described.failed())
        return described;

    const auto path = bundle.getFullPathName();
    const auto sampleRate = reader->sampleRate;
    juce::VST3PluginFormat format;
    juce::String error;
    plugin = format.createInstanceFromDescription (description, sampleRate, blockSize, error);

    if (plugin == nullptr)
        return juce::Result::fail ("cannot load the plug-in " + path + ": " + error);

    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);

    if (! plugin->setBusesLayout (layout))
        return juce::Result::fail ("the plug-in in " + path + " does not accept " + set.getDescription() + " audio");

    // The settings given, on top of what a fresh instance saves: its defaults.
    const auto defaults = PluginState::savedComponentState (*plugin);

    if (defaults.getSize() < (size_t) SavedState::size || ! PluginState::restore (*plugin, options.componentState (defaults)))
        return juce::Result::fail ("the plug-in in " + path + " does not save its settings as " AURELLE_PRODUCT_NAME " does");

    plugin->setNonRealtime (true);
    plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);
    return juce::Result::ok();
}

juce::Result FileRenderer::render (const ProgressCallback& progress, juce::StringArray& warnings)
{
    progress (0.0);

    const auto sampleRate = reader->sampleRate;
    const auto inputLength = reader->lengthInSamples;
    const auto integerInput = ! reader->usesFloatingPointData;

    // With the reverb off the output is the input, at its length. Otherwise the
    // reverb rings out until the output has stayed quiet for a tenth of a
    // second (inaudible, and for integers rounding to 0), and never for longer
    // than its loudest output can take to fall that far.
    const auto ringsOut = ! options.reverbOff();
    const auto quiet = floatOutput ? quietLevel : juce::jmax (quietLevel, std::ldexp (1.0f, -outputBits));
    const auto quietNeeded = (juce::int64) std::ceil (sampleRate / 10.0);
    const auto total = inputLength + (ringsOut ? (juce::int64) std::ceil (longestRingOutSeconds() * sampleRate) : 0);

    // Integers are read as such too, so that what passes through unchanged is written exactly.
    juce::AudioBuffer<float> block (numChannels, blockSize), dry (numChannels, blockSize);
    std::vector<std::vector<int>> integers ((size_t) numChannels, std::vector<int> (blockSize));
    std::vector<int*> integerChannels;
    for (auto& channel : integers)
        integerChannels.push_back (channel.data());

    const OutputFile::Input input { dry, integers };
    const auto passesExactly = integerInput && ! floatOutput && outputBits >= (int) reader->bitsPerSample;

    juce::MidiBuffer midi;
    juce::int64 position = 0, quietRun = 0, numNonFinite = 0, firstNonFinite = -1;
    auto finished = false;

    while (position < total && ! finished)
    {
        const auto numSamples = (int) juce::jmin ((juce::int64) blockSize, total - position);
        const auto numRead = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numSamples, inputLength - position);
        juce::AudioBuffer<float> buffer (block.getArrayOfWritePointers(), numChannels, numSamples);
        buffer.clear();

        for (auto& channel : integers)
            std::fill (channel.begin(), channel.end(), 0);

        if (numRead > 0 && integerInput)
        {
            reader->read (integerChannels.data(), numChannels, position, numRead, true);

            for (int c = 0; c < numChannels; ++c)
                juce::FloatVectorOperations::convertFixedToFloat (buffer.getWritePointer (c), integers[(size_t) c].data(),
                                                                  std::ldexp (1.0f, -31), numRead);
        }
        else if (numRead > 0)
        {
            reader->read (&buffer, 0, numRead, position, true, true);

            // Not a number, or infinite: silence, which the plug-in can take.
            for (int c = 0; c < numChannels; ++c)
            {
                auto* samples = buffer.getWritePointer (c);

                for (int i = 0; i < numRead; ++i)
                {
                    if (std::isfinite (samples[i]))
                        continue;

                    samples[i] = 0.0f;

                    if (c < (int) reader->numChannels)
                    {
                        firstNonFinite = firstNonFinite < 0 ? position + i : juce::jmin (firstNonFinite, position + i);
                        ++numNonFinite;
                    }
                }
            }
        }

        for (int c = 0; c < numChannels; ++c)
            dry.copyFrom (c, 0, buffer, c, 0, numSamples);

        plugin->processBlock (buffer, midi);

        // From the input's last sample on, stop at the one that completes a quiet tenth of a second.
        auto numToWrite = numSamples;

        for (int i = 0; ringsOut && i < numSamples; ++i)
        {
            auto isQuiet = true;

            for (int c = 0; c < numChannels; ++c)
                isQuiet = isQuiet && std::abs (buffer.getSample (c, i)) < quiet;

            quietRun = isQuiet ? quietRun + 1 : 0;

            if (position + i + 1 >= inputLength && quietRun >= quietNeeded)
            {
                numToWrite = i + 1;
                finished = true;
                break;
            }
        }

        if (auto written = output.write (buffer, numToWrite, passesExactly ? &input : nullptr); written.failed())
            return written;

        position += numSamples;

        progress ((double) position / (double) total);
    }

    plugin->releaseResources();
    plugin.reset();

    if (auto committed = output.commit(); committed.failed())
        return committed;

    if (numNonFinite > 0)
        warnings.add (options.input.getFullPathName() + " holds "
                      + (numNonFinite == 1 ? juce::String ("1 sample that is not a finite number")
                                           : juce::String (numNonFinite) + " samples that are not finite numbers")
                      + " (NaN or infinity), the first at " + juce::String ((double) firstNonFinite / sampleRate, 3)
                      + " s (frame " + juce::String (firstNonFinite) + "); rendered as silence");

    if (const auto clipped = output.getNumClippedSamples(); clipped > 0)
        warnings.add (Messages::count (clipped, "sample") + (clipped == 1 ? " went beyond full scale and was clipped"
                                                                          : " went beyond full scale and were clipped")
                      + " (peak +" + juce::String (juce::jmax (0.0f, juce::Decibels::gainToDecibels (output.getPeak())), 1)
                      + " dBFS): use --float for a 32-bit float WAV, or lower --dry and --wet");

    progress (1.0);
    return juce::Result::ok();
}

// SPDX-License-Identifier: AGPL-3.0-or-later
#include "PluginBundle.h"

#include <filesystem>

juce::String PluginBundle::fileName()
{
    // The product name from the build definition, with the VST3 bundle extension.
    return juce::String (AURELLE_PRODUCT_NAME) + ".vst3";
}

juce::Array<juce::File> PluginBundle::searchPath()
{
    // The program's own file with its links resolved, so that a link to it
    // (in ~/.local/bin, say) still finds the bundle beside the program itself.
    std::error_code error;
    // /proc/self/exe is Linux's link to the running executable. The error_code form of
    // read_symlink reports failure through error instead of throwing.
    const juce::File program (std::filesystem::read_symlink ("/proc/self/exe", error).string());
    const auto programFolder = program.getParentDirectory();
    const auto name = fileName();

    // Each layout's own place only: installed in /usr/bin, the renderer has no
    // bundle beside its folder (no "/usr/Aurelle Reverb.vst3"), and ../lib/vst3
    // is /usr/lib/vst3, named once.
    juce::Array<juce::File> places;

    // Archive layout: for example, a program in /opt/X, where X is the product name, gives the
    // bundle /opt/X.vst3 beside that folder.
    if (programFolder.getFileName() == AURELLE_PRODUCT_NAME)
        places.add (programFolder.getSiblingFile (name));

    // For example, /opt/foo/bin gives /opt/foo/lib/vst3 followed by the bundle name.
    if (programFolder.getFileName() == "bin")
        places.add (programFolder.getSiblingFile ("lib").getChildFile ("vst3").getChildFile (name));

    // addIfNotAlreadyThere stops /usr/lib/vst3 from appearing twice when the program lives in
    // /usr/bin.
    for (const auto& place : { juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3").getChildFile (name),
                               juce::File ("/usr/local/lib/vst3").getChildFile (name),
                               juce::File ("/usr/lib/vst3").getChildFile (name) })
        places.addIfNotAlreadyThere (place);

    return places;
}

juce::Result PluginBundle::find (const std::optional<juce::File>& given, juce::File& bundle)
{
    if (given.has_value())
    {
        const auto path = given->getFullPathName();

        if (! given->exists())
            return juce::Result::fail ("cannot load the plug-in: " + path + " does not exist");

        if (given->isDirectory())
        {
            bundle = *given;
            return juce::Result::ok();
        }

        // A module lies in <bundle>.vst3/Contents/<architecture>/.
        const auto contents = given->getParentDirectory().getParentDirectory();
        bundle = contents.getParentDirectory();

        if (contents.getFileName() == "Contents" && bundle.hasFileExtension ("vst3"))
            return juce::Result::ok();

        return juce::Result::fail ("cannot load the plug-in: " + path + " is not inside a VST3 bundle; give the bundle, "
                                   "a folder such as " + fileName() + " that holds the module in Contents/x86_64-linux/");
    }

    const auto places = searchPath();

    for (const auto& place : places)
    {
        // The first existing folder wins; a plain file at one of these paths is passed over.
        if (place.isDirectory())
        {
            bundle = place;
            return juce::Result::ok();
        }
    }

    // The failure lists every place tried, one per line, in search order.
    juce::String looked;
    for (const auto& place : places)
        looked << "\n  " << place.getFullPathName();

    return juce::Result::fail ("cannot find the plug-in " + fileName() + "; looked at:" + looked
                               + "\nname it with --plugin PATH");
}

juce::Result PluginBundle::describe (const juce::File& bundle, juce::PluginDescription& description)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());

    // An empty result covers both a folder that is no VST3 bundle and a module that does not load,
    // hence a message naming both.
    if (found.isEmpty())
        return juce::Result::fail ("cannot load the plug-in: no VST3 plug-in found in " + bundle.getFullPathName()
                                   + "; it is not a VST3 bundle, or its module does not load on this system");

    // When the bundle declares several plug-in classes, only the first is used.
    description = *found.getFirst();
    return juce::Result::ok();
}

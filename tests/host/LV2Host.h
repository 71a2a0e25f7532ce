// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

// Debian's lilv, not the framework's copy of its sources that the hosting's include path also reaches
#include <lilv-0/lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

/** Loads the built LV2 bundle through lilv, as Linux LV2 hosts do, offering it
    what they all offer: URI mapping, the options with the longest block, and
    blocks no longer than that (Ardour, jalv and Carla give these and more).
*/
namespace LV2Host
{
    /** The plug-in's LV2 URI: hosts keep it in every project, so it never changes. */
    constexpr auto pluginUri = "https://www.corvaneaudio.com/plugins/aurelle-reverb";

    /** The built bundle, or the one AURELLE_TEST_LV2_BUNDLE names, such as an installed one. */
    inline juce::String bundlePath()
    {
        return juce::SystemStats::getEnvironmentVariable ("AURELLE_TEST_LV2_BUNDLE", AURELLE_LV2_BUNDLE);
    }

    /** URIs to numbers and back, as the host's urid:map and urid:unmap features. */
    class UridMap
    {
    public:
        LV2_URID map (const char* uri)
        {
            const auto [it, added] = ids.emplace (uri, (LV2_URID) (uris.size() + 1));

            if (added)
                uris.push_back (uri);

            return it->second;
        }

        const char* unmap (LV2_URID urid) const
        {
            return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
        }

        LV2_URID_Map mapFeature { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); } };
        LV2_URID_Unmap unmapFeature { this, [] (LV2_URID_Unmap_Handle h, LV2_URID u) { return static_cast<UridMap*> (h)->unmap (u); } };

    private:
        std::map<std::string, LV2_URID> ids;
        std::vector<std::string> uris;
    };

    /** The lilv world with the built bundle, and its plug-in. */
    class World
    {
    public:
        World()
        {
            auto path = bundlePath();

            if (! path.endsWithChar ('/'))
                path << '/';

            // The bundle alone, not every plug-in installed here (one of them
            // may be this plug-in, installed), and LV2's core bundle, which
            // names the plug-in classes.
            for (const auto& folder : { juce::String ("/usr/lib/lv2/core.lv2/"), path })
            {
                auto* bundle = lilv_new_file_uri (world, nullptr, folder.toRawUTF8());
                lilv_world_load_bundle (world, bundle);
                lilv_node_free (bundle);
            }

            lilv_world_load_specifications (world);
            lilv_world_load_plugin_classes (world);

            auto* uri = lilv_new_uri (world, pluginUri);
            plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
            lilv_node_free (uri);
        }

        ~World() { lilv_world_free (world); }

        LilvNode* uri (const char* text) const { return lilv_new_uri (world, text); }

        LilvWorld* const world = lilv_world_new();
        const LilvPlugin* plugin = nullptr;
        UridMap urids;
    };

    /** A port as the plug-in's description gives it. */
    struct Port
    {
        std::string symbol, name;
        bool input = false, audio = false, control = false, atom = false;
        float defaultValue = 0.0f, minimum = 0.0f, maximum = 0.0f;
        std::vector<std::string> properties;
    };

    inline std::vector<Port> describePorts (const World& w)
    {
        std::vector<Port> ports;
        const auto numPorts = lilv_plugin_get_num_ports (w.plugin);
        std::vector<float> minima (numPorts), maxima (numPorts), defaults (numPorts);
        lilv_plugin_get_port_ranges_float (w.plugin, minima.data(), maxima.data(), defaults.data());

        const auto is = [&] (const LilvPort* port, const char* classUri)
        {
            auto* node = w.uri (classUri);
            const auto result = lilv_port_is_a (w.plugin, port, node);
            lilv_node_free (node);
            return result;
        };

        for (uint32_t i = 0; i < numPorts; ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (w.plugin, i);
            Port p;
            p.symbol = lilv_node_as_string (lilv_port_get_symbol (w.plugin, port));
            auto* name = lilv_port_get_name (w.plugin, port);
            p.name = lilv_node_as_string (name);
            lilv_node_free (name);
            p.input   = is (port, LILV_URI_INPUT_PORT);
            p.audio   = is (port, LILV_URI_AUDIO_PORT);
            p.control = is (port, LILV_URI_CONTROL_PORT);
            p.atom    = is (port, LV2_ATOM__AtomPort);
            p.defaultValue = defaults[i];
            p.minimum = minima[i];
            p.maximum = maxima[i];

            auto* properties = lilv_port_get_properties (w.plugin, port);
            LILV_FOREACH (nodes, it, properties)
                p.properties.push_back (lilv_node_as_uri (lilv_nodes_get (properties, it)));
            lilv_nodes_free (properties);

            ports.push_back (p);
        }

        return ports;
    }

    /** One instance of the plug-in with all its ports connected, run in blocks
        of at most maxBlock samples.
    */
    class Instance
    {
    public:
        Instance (World& w, double sampleRate, int maxBlockIn = 512)
            : world (w), maxBlock (maxBlockIn), ports (describePorts (w))
        {
            auto& urids = world.urids;
            options = { { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
                          urids.map (LV2_ATOM__Int), &maxBlock },
                        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
            features = { { LV2_URID__map, &urids.mapFeature },
                         { LV2_URID__unmap, &urids.unmapFeature },
                         { LV2_OPTIONS__options, options.data() },
                         { LV2_BUF_SIZE__boundedBlockLength, nullptr } };
            for (auto& f : features)
                featureList.push_back (&f);
            featureList.push_back (nullptr);

            instance = lilv_plugin_instantiate (world.plugin, sampleRate, featureList.data());

            if (instance == nullptr)
                return;

            values.resize (ports.size(), 0.0f);
            buffers.resize (ports.size());

            for (uint32_t i = 0; i < ports.size(); ++i)
            {
                const auto& port = ports[i];

                if (port.audio)
                {
                    buffers[i].resize ((size_t) maxBlock);
                    lilv_instance_connect_port (instance, i, buffers[i].data());
                    (port.input ? audioIn : audioOut).push_back (i);
                }
                else if (port.atom)
                {
                    atoms.emplace_back (atomCapacity / sizeof (float));
                    lilv_instance_connect_port (instance, i, atoms.back().data());
                    (port.input ? atomIn : atomOut) = (LV2_Atom_Sequence*) atoms.back().data();
                }
                else
                {
                    values[i] = port.defaultValue;
                    lilv_instance_connect_port (instance, i, &values[i]);
                }
            }
        }

        ~Instance()
        {
            if (instance != nullptr)
            {
                if (active)
                    lilv_instance_deactivate (instance);

                lilv_instance_free (instance);
            }
        }

        bool loaded() const { return instance != nullptr; }

        /** The value of the control port with this symbol, as the host holds it. */
        float& control (const std::string& symbol)
        {
            for (size_t i = 0; i < ports.size(); ++i)
                if (ports[i].control && ports[i].symbol == symbol)
                    return values[i];

            static float none;
            ADD_FAILURE() << "no control port " << symbol;
            return none;
        }

        /** Runs the buffer through the plug-in in place, in blocks, as a host plays. */
        void process (juce::AudioBuffer<float>& audio)
        {
            if (! active)
            {
                lilv_instance_activate (instance);
                active = true;
            }

            for (int start = 0; start < audio.getNumSamples(); start += maxBlock)
            {
                const auto n = juce::jmin (maxBlock, audio.getNumSamples() - start);

                for (size_t c = 0; c < audioIn.size(); ++c)
                    std::memcpy (buffers[audioIn[c]].data(), audio.getReadPointer ((int) c % audio.getNumChannels(), start), sizeof (float) * (size_t) n);

                // An empty event sequence in, room for the plug-in's events out.
                atomIn->atom = { (uint32_t) sizeof (LV2_Atom_Sequence_Body), world.urids.map (LV2_ATOM__Sequence) };
                atomIn->body = { 0, 0 };
                atomOut->atom = { atomCapacity - (uint32_t) sizeof (LV2_Atom), world.urids.map (LV2_ATOM__Chunk) };

                lilv_instance_run (instance, (uint32_t) n);

                for (size_t c = 0; c < audioOut.size() && c < (size_t) audio.getNumChannels(); ++c)
                    std::memcpy (audio.getWritePointer ((int) c, start), buffers[audioOut[c]].data(), sizeof (float) * (size_t) n);
            }
        }

        /** The plug-in's state as lilv saves it with a project, port values included. */
        LilvState* saveState()
        {
            return lilv_state_new_from_instance (world.plugin, instance, &world.urids.mapFeature, nullptr, nullptr, nullptr, nullptr,
                                                 getPortValue, this, 0, featureList.data());
        }

        /** Restores a saved state through the plug-in's state interface, port values included. */
        void restoreState (const LilvState* state)
        {
            lilv_state_restore (state, instance, setPortValue, this, 0, featureList.data());
        }

        World& world;
        LilvInstance* instance = nullptr;

    private:
        static const void* getPortValue (const char* symbol, void* self, uint32_t* size, uint32_t* type)
        {
            auto& host = *static_cast<Instance*> (self);

            for (size_t i = 0; i < host.ports.size(); ++i)
            {
                if (host.ports[i].control && host.ports[i].input && host.ports[i].symbol == symbol)
                {
                    *size = sizeof (float);
                    *type = host.world.urids.map (LV2_ATOM__Float);
                    return &host.values[i];
                }
            }

            *size = *type = 0;
            return nullptr;
        }

        static void setPortValue (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type)
        {
            auto& host = *static_cast<Instance*> (self);

            if (size == sizeof (float) && type == host.world.urids.map (LV2_ATOM__Float))
                std::memcpy (&host.control (symbol), value, sizeof (float));
        }

        static constexpr uint32_t atomCapacity = 65536;

        int32_t maxBlock;
        std::vector<Port> ports;
        std::vector<LV2_Options_Option> options;
        std::vector<LV2_Feature> features;
        std::vector<const LV2_Feature*> featureList;
        std::vector<float> values;
        std::vector<std::vector<float>> buffers, atoms;
        std::vector<uint32_t> audioIn, audioOut;
        LV2_Atom_Sequence* atomIn = nullptr;
        LV2_Atom_Sequence* atomOut = nullptr;
        bool active = false;
    };
}

// SPDX-License-Identifier: AGPL-3.0-or-later
// The LV2 bundle as an LV2 host meets it, through lilv: its description, its
// ports, its sound against the renderer's, its state and its window.
#include "LV2Host.h"
#include "RenderRuns.h"
#include "TestAudioFiles.h"

#include <lv2/state/state.h>
#include <lv2/ui/ui.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

using namespace LV2Host;

namespace
{
    /** The key under which the state holds the settings, in every project saved so far. */
    const auto stateKey = juce::String (pluginUri) + ":StateString";

    /** A saved state, as lilv writes one into a project, holding these settings. */
    LilvState* stateHolding (World& world, const SavedState& settings)
    {
        // Builds Turtle text for a preset that applies to the plug-in's URI. Its state holds one
        // property under stateKey, whose value is the base64 text of the settings' bytes. Reading
        // this through lilv gives the same kind of LilvState that a project file yields.
        const auto text = juce::String ("@prefix state: <" LV2_STATE_PREFIX "> .\n"
                                        "<urn:aurelle:saved> a <http://lv2plug.in/ns/ext/presets#Preset> ;\n"
                                        "    <http://lv2plug.in/ns/lv2core#appliesTo> <") + pluginUri + "> ;\n"
                          "    state:state [ <" + stateKey + "> \"" + settings.bytes().toBase64Encoding() + "\" ] .\n";
        // Callers assert that the result is non-null before they restore it.
        return lilv_state_new_from_string (world.world, &world.urids.mapFeature, text.toRawUTF8());
    }

    /** What the plug-in hands its host's state interface to keep, by key. */
    std::map<std::string, juce::MemoryBlock> storedProperties (Instance& host)
    {
        std::map<std::string, juce::MemoryBlock> stored;
        // The save callback receives a single handle, so the result map and the URID table travel
        // together in one struct.
        struct Store { std::map<std::string, juce::MemoryBlock>* stored; UridMap* urids; } store { &stored, &host.world.urids };
        // The plug-in's state interface is looked up by URI. If the plug-in has none, the empty
        // map is returned.
        const auto* iface = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (host.instance, LV2_STATE__interface));

        if (iface == nullptr)
            return stored;

        // Calls the plug-in's own save, with flags 0 and no features. The callback records every
        // property under its unmapped key string and ignores the type and flags it is given.
        iface->save (lilv_instance_get_handle (host.instance),
                     [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t, uint32_t) -> LV2_State_Status
                     {
                         auto& s = *static_cast<Store*> (handle);
                         (*s.stored)[s.urids->unmap (key)] = juce::MemoryBlock (value, size);
                         return LV2_STATE_SUCCESS;
                     },
                     &store, 0, nullptr);
        return stored;
    }

    /** The settings' 24 bytes in the state the plug-in saves. */
    juce::MemoryBlock savedBytes (Instance& host)
    {
        const auto stored = storedProperties (host);
        const auto it = stored.find (stateKey.toStdString());
        juce::MemoryBlock bytes;

        // A missing key leaves bytes empty, so comparisons with expected bytes fail instead of
        // reading absent data.
        if (it != stored.end())
            bytes.fromBase64Encoding (juce::String::fromUTF8 ((const char*) it->second.getData()));

        return bytes;
    }

    /** The settings the tests run, each knob away from its default. */
    SavedState someSettings()
    {
        // reverbOn is not listed, so it keeps whatever value SavedState gives it by default. The
        // "off" case below sets it separately.
        return { { Setting::roomSize, 0.8f }, { Setting::width, 0.9f }, { Setting::damping, 0.2f },
                 { Setting::wetLevel, 0.3f }, { Setting::dryLevel, 0.6f } };
    }

    /** The renderer's options for the same settings. */
    juce::StringArray renderOptions (const SavedState& settings)
    {
        juce::StringArray options;

        // Each non-switch row becomes "--option=value", for example roomSize gives its option
        // followed by "=0.8". The switch row adds its bare flag only when the settings are off, so
        // an "on" state adds nothing.
        for (const auto& row : settingsTable)
        {
            if (! row.isSwitch())
                options.add ("--" + juce::String (row.renderOption) + "=" + juce::String (settings[row.setting]));
            else if (! settings.isOn())
                options.add ("--" + juce::String (row.renderOption));
        }

        return options;
    }

    // The fixture provides folder, where the tests write their audio and project files.
    struct LV2Hosting : public RenderRuns::RenderTests {};
}

TEST (LV2Bundle, IsOneReverbUnderItsFixedUriWithThePedalWindow)
{
    World world;
    ASSERT_NE (world.plugin, nullptr) << "no plug-in <" << pluginUri << "> in " << bundlePath();

    auto* name = lilv_plugin_get_name (world.plugin);
    EXPECT_STREQ (lilv_node_as_string (name), "Aurelle Reverb");
    lilv_node_free (name);
    EXPECT_STREQ (lilv_node_as_uri (lilv_plugin_class_get_uri (lilv_plugin_get_class (world.plugin))), LV2_CORE__ReverbPlugin);
    // World loads only the bundle and the core bundle, so a count of 1 shows the bundle holds
    // exactly one plug-in.
    EXPECT_EQ (lilv_plugins_size (lilv_world_get_all_plugins (world.world)), 1u);

    // The maker as hosts show it, the address as an address, not a file in the bundle.
    auto* author = lilv_plugin_get_author_name (world.plugin);
    auto* email = lilv_plugin_get_author_email (world.plugin);
    ASSERT_NE (author, nullptr);
    ASSERT_NE (email, nullptr);
    EXPECT_STREQ (lilv_node_as_string (author), "CorvaneAudio");
    // The address is read as a URI, which shows it is declared as an address and not resolved
    // against the bundle as a file.
    EXPECT_STREQ (lilv_node_as_uri (email), "mailto:support@corvaneaudio.com");
    lilv_node_free (author);
    lilv_node_free (email);

    // What a host must offer to load it: no more than Ardour, jalv and Carla do.
    auto* required = lilv_plugin_get_required_features (world.plugin);
    // A set makes the check ignore order. The required features must be exactly the three that
    // Instance offers; unmap, which Instance also offers, must stay optional.
    std::set<std::string> features;
    LILV_FOREACH (nodes, it, required)
        features.insert (lilv_node_as_uri (lilv_nodes_get (required, it)));
    lilv_nodes_free (required);
    EXPECT_EQ (features, (std::set<std::string> { LV2_URID__map, LV2_OPTIONS__options, LV2_BUF_SIZE__boundedBlockLength }));

    auto* uis = lilv_plugin_get_uis (world.plugin);
    ASSERT_EQ (lilv_uis_size (uis), 1u);
    const auto* ui = lilv_uis_get (uis, lilv_uis_begin (uis));
    auto* x11 = world.uri (LV2_UI__X11UI);
    EXPECT_TRUE (lilv_ui_is_a (ui, x11));
    // The UI must live in the same binary as the plug-in, so the host loads a single library.
    EXPECT_STREQ (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), lilv_node_as_uri (lilv_plugin_get_library_uri (world.plugin)));
    lilv_node_free (x11);
    lilv_uis_free (uis);
}

// Stereo audio, the host's own controls, then one control port per setting,
// named, ranged and defaulting as the settings table (and so the VST3) has it.
TEST (LV2Bundle, HasStereoAudioPortsTheHostsControlsAndAPortForEachSetting)
{
    World world;
    ASSERT_NE (world.plugin, nullptr);
    const auto ports = describePorts (world);

    const struct { const char* symbol; const char* name; bool input, audio, control, atom; } fixed[] = {
        { "audio_in_1",   "Audio In 1",    true,  true,  false, false },
        { "audio_in_2",   "Audio In 2",    true,  true,  false, false },
        { "audio_out_1",  "Audio Out 1",   false, true,  false, false },
        { "audio_out_2",  "Audio Out 2",   false, true,  false, false },
        { "in",           "In",            true,  false, false, true  },
        { "out",          "Out",           false, false, false, true  },
        { "latency",      "Latency",       false, false, true,  false },
        { "freeWheeling", "Free Wheeling", true,  false, true,  false },
        { "enabled",      "Enabled",       true,  false, true,  false },
    };

    // Asserted before any indexing. The nine fixed ports come first, followed by one port per row
    // of the settings table.
    ASSERT_EQ (ports.size(), std::size (fixed) + settingsTable.size());

    for (size_t i = 0; i < std::size (fixed); ++i)
    {
        SCOPED_TRACE (fixed[i].symbol);
        EXPECT_EQ (ports[i].symbol, fixed[i].symbol);
        EXPECT_EQ (ports[i].name, fixed[i].name);
        EXPECT_EQ (ports[i].input, fixed[i].input);
        EXPECT_EQ (ports[i].audio, fixed[i].audio);
        EXPECT_EQ (ports[i].control, fixed[i].control);
        EXPECT_EQ (ports[i].atom, fixed[i].atom);
    }

    // Only switch rows carry the toggled property; every other setting port has no properties at
    // all.
    const std::vector<std::string> toggled { LV2_CORE__toggled }, none;

    for (const auto& row : settingsTable)
    {
        // The setting's enum value gives its offset after the fixed ports, so the table's order
        // must match the port order.
        const auto& port = ports[std::size (fixed) + (size_t) row.setting];
        SCOPED_TRACE (row.parameterId);
        EXPECT_EQ (port.symbol, row.parameterId);
        EXPECT_EQ (port.name, row.name);
        EXPECT_TRUE (port.input && port.control);
        // Compared exactly, because the description and the table are expected to hold the same
        // float.
        EXPECT_EQ (port.defaultValue, row.defaultValue);
        EXPECT_EQ (port.minimum, 0.0f);
        EXPECT_EQ (port.maximum, 1.0f);
        EXPECT_EQ (port.properties, row.isSwitch() ? toggled : none);
    }
}

// A host loading a project restores the state before it activates the
// plug-in: the output is then the renderer's, through the VST3, to the sample.
TEST_F (LV2Hosting, RendersSampleForSampleWhatTheRendererRendersThroughTheVst3)
{
    auto off = someSettings();
    off[Setting::reverbOn] = 0.0f;

    const struct { const char* name; SavedState settings; } cases[] = {
        { "defaults", SavedState {} }, { "settings", someSettings() }, { "off", off },
    };

    const auto dry = folder.getChildFile ("dry.wav");
    // Every case renders from this same dry file, so the renderer and the LV2 instance receive the
    // same input.
    TestAudioFiles::write (dry, { RenderRuns::burst (2, 9600), 48000.0, 32, true });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto wetFile = folder.getChildFile (juce::String (c.name) + ".wav");
        juce::StringArray args { dry.getFullPathName(), wetFile.getFullPathName() };
        args.addArray (renderOptions (c.settings));
        const auto run = RenderRuns::render (args);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto rendered = TestAudioFiles::read (wetFile);

        World world;
        // Default maxBlock of 512, so process runs the audio in blocks of 512 with a shorter final
        // block.
        Instance host (world, 48000.0);
        ASSERT_TRUE (host.loaded());
        auto* state = stateHolding (world, c.settings);
        ASSERT_NE (state, nullptr);
        // The state is restored before the first process call, which is what activates the
        // instance, so the restored settings apply from the very first sample.
        host.restoreState (state);
        lilv_state_free (state);

        // The buffer takes the rendered file's length. The dry input is copied to its start and
        // any remaining samples stay zero, so both sides are compared over the same length.
        juce::AudioBuffer<float> audio (2, rendered.buffer.getNumSamples());
        audio.clear();
        const auto input = TestAudioFiles::read (dry);
        for (int ch = 0; ch < 2; ++ch)
            audio.copyFrom (ch, 0, input.buffer, ch, 0, input.buffer.getNumSamples());
        host.process (audio);

        EXPECT_TRUE (HostChecks::identical (audio, rendered.buffer));
    }
}

// The settings travel as the same 24 bytes the VST3 saves; a project saved
// with them restores them, and the same sound, in a new instance.
TEST_F (LV2Hosting, SavesTheSettingsAsTheir24BytesAndAProjectRestoresThem)
{
    World world;
    const auto settings = someSettings();
    auto signal = RenderRuns::burst (2, 4800);

    Instance fresh (world, 48000.0);
    ASSERT_TRUE (fresh.loaded());
    // A new instance must save the default settings' bytes without ever being given a state.
    EXPECT_EQ (savedBytes (fresh), SavedState {}.bytes());

    Instance first (world, 48000.0);
    auto* given = stateHolding (world, settings);
    first.restoreState (given);
    lilv_state_free (given);
    EXPECT_EQ (savedBytes (first), settings.bytes());

    // Saved as lilv saves a project's plug-in state, in a file, and loaded back.
    auto* saved = first.saveState();
    ASSERT_NE (saved, nullptr);
    const auto projectFolder = folder.getChildFile ("project");
    // lilv_state_save returns 0 on success. It writes state.ttl inside projectFolder.
    ASSERT_EQ (lilv_state_save (world.world, &world.urids.mapFeature, &world.urids.unmapFeature, saved, nullptr,
                                projectFolder.getFullPathName().toRawUTF8(), "state.ttl"), 0);
    lilv_state_free (saved);
    // The base64 text appears in the file as written, so the property is saved as the same string
    // that stateHolding builds.
    EXPECT_TRUE (projectFolder.getChildFile ("state.ttl").loadFileAsString().contains (settings.bytes().toBase64Encoding()));

    auto* loaded = lilv_state_new_from_file (world.world, &world.urids.mapFeature, nullptr,
                                             projectFolder.getChildFile ("state.ttl").getFullPathName().toRawUTF8());
    ASSERT_NE (loaded, nullptr);
    Instance second (world, 48000.0);
    second.restoreState (loaded);
    lilv_state_free (loaded);
    EXPECT_EQ (savedBytes (second), settings.bytes());

    // Each instance is activated by its first process call, so both start from silence with their
    // restored settings.
    auto firstOut = signal, secondOut = signal;
    first.process (firstOut);
    second.process (secondOut);
    EXPECT_TRUE (HostChecks::identical (firstOut, secondOut));
    // Checks that the output is not the dry signal, so the equality above cannot pass merely
    // because both instances passed the audio through unchanged.
    EXPECT_FALSE (HostChecks::identical (firstOut, signal));
}

// The window opens inside the host's own window, as Ardour and jalv embed it,
// at the pedal's proportions; while it is open, settings that change other
// than through the host's ports (here a restored state) reach those ports
// through it, so that the host shows and saves what is heard.
TEST (LV2Window, OpensThePedalInsideTheHostsWindowAndTellsTheHostOfChangedSettings)
{
    World world;
    Instance host (world, 48000.0);
    ASSERT_TRUE (host.loaded());

    auto* uis = lilv_plugin_get_uis (world.plugin);
    ASSERT_EQ (lilv_uis_size (uis), 1u);
    const auto* ui = lilv_uis_get (uis, lilv_uis_begin (uis));
    auto* binary = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), nullptr);
    // The UI is loaded the way a host loads it: by opening its binary and fetching the descriptor
    // at index 0.
    auto* library = dlopen (binary, RTLD_NOW | RTLD_LOCAL);
    lilv_free (binary);
    ASSERT_NE (library, nullptr) << dlerror();
    const auto descriptorFunction = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor"));
    ASSERT_NE (descriptorFunction, nullptr);
    const auto* descriptor = descriptorFunction (0);
    ASSERT_NE (descriptor, nullptr);
    EXPECT_STREQ (descriptor->URI, lilv_node_as_uri (lilv_ui_get_uri (ui)));

    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    // An 800 by 1000 parent window is mapped and synced, so it exists on the server before the UI
    // embeds into it.
    const auto parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 800, 1000, 0, 0, 0);
    XMapWindow (display, parent);
    XSync (display, False);

    struct Size { int width = 0, height = 0; } requested;
    // The resize feature records the size the UI asks for, so it can later be compared with the
    // widget's real size.
    LV2UI_Resize resize { &requested, [] (LV2UI_Feature_Handle h, int w, int ht) { *static_cast<Size*> (h) = { w, ht }; return 0; } };
    const LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*> (parent) },
                      instanceFeature { "http://lv2plug.in/ns/ext/instance-access", lilv_instance_get_handle (host.instance) },
                      mapFeature { LV2_URID__map, &world.urids.mapFeature },
                      idleFeature { LV2_UI__idleInterface, nullptr },
                      resizeFeature { LV2_UI__resize, &resize };
    const LV2_Feature* features[] = { &parentFeature, &instanceFeature, &mapFeature, &idleFeature, &resizeFeature, nullptr };

    std::map<uint32_t, float> written;
    // Records each float write, protocol 0, under its port index. The map shows every port value
    // the UI pushes to the host.
    const auto write = [] (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* value)
    {
        if (size == sizeof (float) && protocol == 0)
            std::memcpy (&(*static_cast<std::map<uint32_t, float>*> (controller))[port], value, sizeof (float));
    };

    LV2UI_Widget widget = nullptr;
    // write and &written are passed as the controller, so the UI's port writes land in written.
    auto* handle = descriptor->instantiate (descriptor, pluginUri, bundlePath().toRawUTF8(), write, &written, &widget, features);
    ASSERT_NE (handle, nullptr);
    ASSERT_NE (widget, nullptr);

    const auto* idle = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
    ASSERT_NE (idle, nullptr);
    const auto idleAWhile = [&]
    {
        // About 200 ms of idling. A non-zero return from idle would mean the UI has closed.
        for (int i = 0; i < 20; ++i)
        {
            EXPECT_EQ (idle->idle (handle), 0);
            juce::Thread::sleep (10);
        }
    };
    idleAWhile();
    EXPECT_TRUE (written.empty()) << "opening the window changes no setting";

    const auto settings = someSettings();
    auto* state = stateHolding (world, settings);
    // A state restored while the window is open changes the settings without touching the host's
    // ports, so any update must reach the ports through the UI's writes.
    host.restoreState (state);
    lilv_state_free (state);
    idleAWhile();

    std::map<uint32_t, float> expected;
    const auto ports = describePorts (world);
    // Expects a write only for setting ports whose new value differs from the default. The
    // comparison is exact, so an extra write for an unchanged setting also fails.
    for (uint32_t i = 0; i < ports.size(); ++i)
        for (const auto& row : settingsTable)
            if (ports[i].symbol == row.parameterId && ! juce::exactlyEqual (settings[row.setting], row.defaultValue))
                expected[i] = settings[row.setting];
    EXPECT_EQ (written, expected);

    Window root, parentOfWidget, *children = nullptr;
    unsigned int numChildren = 0;
    // The widget is the UI's X window id cast to a pointer. The tree query gives that window's
    // parent.
    XQueryTree (display, (Window) reinterpret_cast<uintptr_t> (widget), &root, &parentOfWidget, &children, &numChildren);
    XFree (children);
    EXPECT_EQ (parentOfWidget, parent);

    XWindowAttributes attributes {};
    XGetWindowAttributes (display, (Window) reinterpret_cast<uintptr_t> (widget), &attributes);
    EXPECT_EQ (attributes.map_state, IsViewable);
    EXPECT_EQ (attributes.width, requested.width);
    EXPECT_EQ (attributes.height, requested.height);
    EXPECT_NEAR ((double) requested.width / requested.height, 283.5 / 500.5, 0.005);

    // The UI is cleaned up before dlclose unloads its code, and the parent window is destroyed
    // before the display closes.
    descriptor->cleanup (handle);
    lilv_uis_free (uis);
    XDestroyWindow (display, parent);
    XCloseDisplay (display);
    dlclose (library);
}

// A host that plays the control ports (its automation, jalv's sliders)
// moves the same parameters a VST3 host moves: the sound is the VST3's with
// its parameters set at the same samples, before the first block and midway.
TEST_F (LV2Hosting, ControlPortsSoundAsTheVst3sParametersDo)
{
    // Each half is 8 blocks of 512, 4096 samples, so the input spans 8192 samples and the second
    // set of values takes effect at sample 4096.
    constexpr int blockSize = 512, half = 8 * blockSize;
    const auto settings = someSettings();
    // Every row is set from later too, so the settings not listed here go back to SavedState's
    // defaults at the midpoint.
    const SavedState later { { Setting::wetLevel, 0.9f }, { Setting::reverbOn, 0.0f } };
    const auto input = HostChecks::noise (2, 2 * half, 5);

    auto vst3 = PluginHost::load (48000.0, blockSize);
    ASSERT_NE (vst3, nullptr);
    vst3->prepareToPlay (48000.0, blockSize);
    auto vst3Out = input;
    juce::MidiBuffer midi;

    World world;
    Instance lv2 (world, 48000.0, blockSize);
    ASSERT_TRUE (lv2.loaded());
    auto lv2Out = input;

    for (const auto* values : { &settings, &later })
    {
        const auto start = values == &settings ? 0 : half;

        for (const auto& row : settingsTable)
        {
            // The VST3's parameters are indexed by the setting's enum value, so its parameter
            // order must follow the settings table.
            vst3->getParameters()[(int) row.setting]->setValueNotifyingHost ((*values)[row.setting]);
            // control returns a reference to the value connected to the port, so the plug-in reads
            // this assignment on its next run.
            lv2.control (row.parameterId) = (*values)[row.setting];
        }

        for (int block = start; block < start + half; block += blockSize)
        {
            // This buffer refers to vst3Out's channels starting at block, without copying, so
            // processBlock writes straight into vst3Out.
            juce::AudioBuffer<float> part (vst3Out.getArrayOfWritePointers(), 2, block, blockSize);
            vst3->processBlock (part, midi);
        }

        juce::AudioBuffer<float> part (lv2Out.getArrayOfWritePointers(), 2, start, half);
        // One process call per half. Instance splits it into blocks of blockSize, the same blocks
        // the VST3 is given.
        lv2.process (part);
    }

    EXPECT_TRUE (HostChecks::identical (lv2Out, vst3Out));
    EXPECT_FALSE (HostChecks::identical (lv2Out, input));
}

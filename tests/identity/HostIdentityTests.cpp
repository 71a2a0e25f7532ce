// SPDX-License-Identifier: AGPL-3.0-or-later
// Loads the built bundle's shared object the way a host scans it: dlopen,
// ModuleEntry, GetPluginFactory, then the factory's own answers through the
// VST3 interfaces; and unloads it as a host does. No JUCE code is linked into
// this test.

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/base/iplugincompatibility.h"
#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/utsname.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace Steinberg
{
    // Gives each listed interface the definition of its iid, which create, query and the tests
    // hand to createInstance and queryInterface.
    DEF_CLASS_IID (IPluginCompatibility)

    namespace Vst
    {
        DEF_CLASS_IID (IComponent)
        DEF_CLASS_IID (IEditController)
        DEF_CLASS_IID (IConnectionPoint)
        DEF_CLASS_IID (IUnitInfo)
    }
}

using namespace Steinberg;

namespace
{
    using Uid = std::array<unsigned char, 16>;

    // One row per class the factory must report, checked against what the module says about that
    // class.
    struct ExpectedClass
    {
        Uid cid;
        const char* category;
        const char* subCategories;
    };

    // Row order is part of the contract: row i is compared with getClassInfo(i), and create takes
    // its class id from row classIndex, so index 0 is the audio component, 1 the controller and 2
    // the compatibility class, whose subcategory string is empty.
    const ExpectedClass expectedClasses[] = {
        { { 0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB, 0x4D, 0x61, 0x6E, 0x75, 0x44, 0x6A, 0x77, 0x72 },
          "Audio Module Class", "Fx|Reverb" },
        { { 0xAB, 0xCD, 0xEF, 0x01, 0x12, 0x34, 0xAB, 0xCD, 0x4D, 0x61, 0x6E, 0x75, 0x44, 0x6A, 0x77, 0x72 },
          "Component Controller Class", "Fx|Reverb" },
        { { 0xAB, 0xCD, 0xEF, 0x01, 0xC0, 0xDE, 0xF0, 0x0D, 0x4D, 0x61, 0x6E, 0x75, 0x44, 0x6A, 0x77, 0x72 },
          "Plugin Compatibility Class", "" },
    };

    // Compared with both the 8-bit sdkVersion of PClassInfo2 and the UTF-16 one of PClassInfoW.
    constexpr auto sdkVersion = "VST 3.7.12";

    // Narrows each UTF-16 code unit to a char up to the terminating zero; text must point at a
    // zero-terminated buffer. A unit of 128 or more records a non-fatal failure but is still
    // appended after the cast, so the string comparison that follows reports it as well.
    std::string fromUtf16 (const char16* text)
    {
        std::string result;
        for (; *text != 0; ++text)
        {
            EXPECT_LT (*text, 128) << "expected ASCII text";
            result += (char) *text;
        }
        return result;
    }

    // Copies the 16 bytes of a TUID into a std::array so EXPECT_EQ compares and prints ids by
    // value; the TUID parameter is a pointer, and comparing it directly would compare addresses.
    Uid uidOf (const TUID tuid)
    {
        Uid u;
        std::memcpy (u.data(), tuid, 16);
        return u;
    }

    /** Where a Linux host finds a bundle's shared object: in Contents/<machine>-linux/,
        named after the bundle.
    */
    std::string moduleInBundle (const std::string& bundle)
    {
        // uname's machine field names the architecture directory: a bundle "/x/Foo.vst3" on x86_64
        // gives "/x/Foo.vst3/Contents/x86_64-linux/Foo.so". With no slash, find_last_of returns
        // npos and npos + 1 is 0, so the whole path is the name; with no ".vst3", rfind's npos
        // keeps the whole name. A trailing slash leaves the name empty.
        utsname system {};
        uname (&system);
        const auto name = bundle.substr (bundle.find_last_of ('/') + 1);
        return bundle + "/Contents/" + system.machine + "-linux/" + name.substr (0, name.rfind (".vst3")) + ".so";
    }

    // Computed once during static initialisation, so every test loads and checks the same file.
    const std::string modulePath = moduleInBundle (AURELLE_BUNDLE);

    /** True while the module's file is mapped into this process. */
    bool isMapped (const std::string& path)
    {
        // realpath gives the canonical path that /proc/self/maps lists, so a relative or symlinked
        // bundle path still matches; a file that cannot be resolved counts as not mapped. Any maps
        // line that contains the path as a substring counts.
        char resolved[PATH_MAX];
        if (realpath (path.c_str(), resolved) == nullptr)
            return false;

        std::ifstream maps ("/proc/self/maps");
        for (std::string line; std::getline (maps, line);)
            if (line.find (resolved) != std::string::npos)
                return true;

        return false;
    }

    /** The module as a host holds it while scanning. */
    class LoadedModule
    {
    public:
        // RTLD_NOW resolves every symbol at load, so an unresolved one makes dlopen fail here
        // rather than later in a call; RTLD_LOCAL keeps the module's symbols out of the global
        // namespace. On failure entered stays false, so isLoaded is false and SetUp prints
        // dlerror's message.
        LoadedModule()
        {
            handle = dlopen (modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (handle == nullptr)
                return;

            // ModuleEntry gets the handle and must succeed before the factory is fetched; entered
            // records that, and only then does the destructor call ModuleExit.
            auto entry = (bool (*) (void*)) dlsym (handle, "ModuleEntry");
            getFactory = (IPluginFactory* (*)()) dlsym (handle, "GetPluginFactory");
            exitModule = (bool (*)()) dlsym (handle, "ModuleExit");
            entered = entry != nullptr && entry (handle);
        }

        // ModuleExit runs before dlclose, pairing with a successful ModuleEntry; dlclose also runs
        // when entry failed, giving back the reference dlopen took.
        ~LoadedModule()
        {
            if (entered && exitModule != nullptr)
                exitModule();

            if (handle != nullptr)
                dlclose (handle);
        }

        // All three must hold: entry succeeded and both other exports were found.
        bool isLoaded() const { return entered && getFactory != nullptr && exitModule != nullptr; }

        // Public so tests call module.getFactory() directly; each call's result is wrapped in a
        // Ref, which owns the one reference it comes with, and one test expects every call to
        // return a distinct factory.
        IPluginFactory* (*getFactory)() = nullptr;

    private:
        void* handle = nullptr;
        bool (*exitModule)() = nullptr;
        bool entered = false;
    };

    /** Holds one reference to a factory interface and releases it. */
    template <typename Interface>
    struct Ref
    {
        // Takes over one existing reference without calling addRef; a null pointer is allowed and
        // nothing is released for it. Copying is deleted so no reference is released twice.
        explicit Ref (Interface* p = nullptr) : ptr (p) {}
        ~Ref() { if (ptr != nullptr) ptr->release(); }
        Ref (const Ref&) = delete;
        Interface* operator->() const { return ptr; }
        Interface* ptr;
    };

    /** One instance of one of the factory's classes, asked for one interface. */
    template <typename Interface>
    Interface* create (IPluginFactory& factory, int classIndex)
    {
        // The class id comes from expectedClasses[classIndex] and createInstance's result code is
        // not checked, so callers test the returned pointer for null; a non-null result carries
        // one reference the caller owns.
        Interface* object = nullptr;
        factory.createInstance ((FIDString) expectedClasses[classIndex].cid.data(), Interface::iid, (void**) &object);
        return object;
    }

    template <typename Interface>
    Interface* query (FUnknown& object)
    {
        // As with create, the caller checks for null and owns the one reference a successful
        // queryInterface adds.
        Interface* result = nullptr;
        object.queryInterface (Interface::iid, (void**) &result);
        return result;
    }

    class ModuleTest : public testing::Test
    {
    protected:
        // An ASSERT in SetUp keeps the test body from running when the module did not load.
        void SetUp() override
        {
            ASSERT_TRUE (module.isLoaded()) << dlerror();
        }

        // Built before SetUp and destroyed after the test body's locals, so every Ref a test holds
        // is released before ModuleExit and dlclose run.
        LoadedModule module;
    };
}

TEST_F (ModuleTest, FactoryInfoNamesTheMaker)
{
    Ref<IPluginFactory> factory (module.getFactory());
    ASSERT_NE (factory.ptr, nullptr);

    PFactoryInfo info;
    ASSERT_EQ (factory->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "CorvaneAudio");
    EXPECT_STREQ (info.url, "https://www.corvaneaudio.com");
    EXPECT_STREQ (info.email, "support@corvaneaudio.com");
    EXPECT_EQ (info.flags, PFactoryInfo::kUnicode);
    // A null info pointer must be refused with kInvalidArgument rather than written through.
    EXPECT_EQ (factory->getFactoryInfo (nullptr), kInvalidArgument);
}

// The same three classes are read through three views, PClassInfo, PClassInfo2 and PClassInfoW,
// and each must agree with the table and with the others; 0x7FFFFFFF is the numeric value of
// kManyInstances.
TEST_F (ModuleTest, ListsExactlyTheThreeClassesInOrder)
{
    Ref<IPluginFactory> factory (module.getFactory());
    ASSERT_EQ (factory->countClasses(), 3);

    IPluginFactory3* factory3 = nullptr;
    ASSERT_EQ (factory->queryInterface (IPluginFactory3::iid, (void**) &factory3), kResultOk);
    // Wrapped only after queryInterface succeeded, since that call added the reference this Ref
    // releases.
    Ref<IPluginFactory3> factory3Ref (factory3);

    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        const auto& expected = expectedClasses[i];

        PClassInfo basic;
        ASSERT_EQ (factory->getClassInfo (i, &basic), kResultOk);
        EXPECT_EQ (uidOf (basic.cid), expected.cid);
        EXPECT_STREQ (basic.category, expected.category);
        EXPECT_STREQ (basic.name, "Aurelle Reverb");
        EXPECT_EQ (basic.cardinality, PClassInfo::kManyInstances);

        PClassInfo2 info;
        ASSERT_EQ (factory3->getClassInfo2 (i, &info), kResultOk);
        EXPECT_EQ (uidOf (info.cid), expected.cid);
        EXPECT_EQ (info.cardinality, 0x7FFFFFFF);
        EXPECT_STREQ (info.category, expected.category);
        EXPECT_STREQ (info.name, "Aurelle Reverb");
        EXPECT_EQ (info.classFlags, 0u);
        EXPECT_STREQ (info.subCategories, expected.subCategories);
        EXPECT_STREQ (info.vendor, "CorvaneAudio");
        EXPECT_STREQ (info.version, "1.0.1");
        EXPECT_STREQ (info.sdkVersion, sdkVersion);

        PClassInfoW wide;
        ASSERT_EQ (factory3->getClassInfoUnicode (i, &wide), kResultOk);
        EXPECT_EQ (uidOf (wide.cid), expected.cid);
        EXPECT_EQ (wide.cardinality, 0x7FFFFFFF);
        EXPECT_STREQ (wide.category, expected.category);
        EXPECT_EQ (fromUtf16 (wide.name), "Aurelle Reverb");
        EXPECT_EQ (wide.classFlags, 0u);
        EXPECT_STREQ (wide.subCategories, expected.subCategories);
        EXPECT_EQ (fromUtf16 (wide.vendor), "CorvaneAudio");
        EXPECT_EQ (fromUtf16 (wide.version), "1.0.1");
        EXPECT_EQ (fromUtf16 (wide.sdkVersion), sdkVersion);
    }
}

// Each Ref holds the factory's single reference, so addRef returning 2 and release returning 1
// shows that each count starts at 1 and that the two factories share no count.
TEST_F (ModuleTest, EveryCallOfGetPluginFactoryMakesAnIndependentFactory)
{
    Ref<IPluginFactory> first (module.getFactory());
    Ref<IPluginFactory> second (module.getFactory());

    EXPECT_NE (first.ptr, second.ptr);
    EXPECT_EQ (first->addRef(), 2u);
    EXPECT_EQ (first->release(), 1u);
    EXPECT_EQ (second->addRef(), 2u);
    EXPECT_EQ (second->release(), 1u);
}

// Asks the compatibility class directly for IPluginCompatibility; the JSON it writes is collected
// in a MemoryStream and read back as bytes.
TEST_F (ModuleTest, CompatibilityClassWritesAnEmptyJsonArray)
{
    Ref<IPluginFactory> factory (module.getFactory());

    IPluginCompatibility* compatibility = nullptr;
    ASSERT_EQ (factory->createInstance ((FIDString) expectedClasses[2].cid.data(),
                                        IPluginCompatibility::iid, (void**) &compatibility),
               kResultOk);
    Ref<IPluginCompatibility> compatibilityRef (compatibility);

    MemoryStream stream;
    ASSERT_EQ (compatibility->getCompatibilityJSON (&stream), kResultOk);
    const std::string json (stream.getData(), (size_t) stream.getSize());

    EXPECT_EQ (json, "[]");
}

TEST_F (ModuleTest, UnknownClassIsRefused)
{
    Ref<IPluginFactory> factory (module.getFactory());

    const Uid unknown {};
    FUnknown* object = nullptr;
    // An id that matches none of the three classes must be refused with kNoInterface, leaving the
    // out pointer untouched at null.
    EXPECT_EQ (factory->createInstance ((FIDString) unknown.data(), FUnknown::iid, (void**) &object), kNoInterface);
    EXPECT_EQ (object, nullptr);
}

namespace
{
    /** A component and its controller, connected, as a host sets them up. */
    struct ConnectedPlugin
    {
        // Members are built in declaration order, component then controller. Both are initialized
        // with no host context, and only the controller's connection point is told to connect to
        // the component's. Any failure returns early with connected false, which the tests assert
        // on.
        explicit ConnectedPlugin (IPluginFactory& factory)
            : component (create<Vst::IComponent> (factory, 0)),
              controller (create<Vst::IEditController> (factory, 1))
        {
            if (component.ptr == nullptr || controller.ptr == nullptr
                || component->initialize (nullptr) != kResultOk || controller->initialize (nullptr) != kResultOk)
                return;

            componentPoint.ptr = query<Vst::IConnectionPoint> (*component.ptr);
            controllerPoint.ptr = query<Vst::IConnectionPoint> (*controller.ptr);
            connected = componentPoint.ptr != nullptr && controllerPoint.ptr != nullptr
                     && controllerPoint->connect (componentPoint.ptr) == kResultOk;
        }

        // Disconnects only what was connected, then terminates controller before component; after
        // this body, the Ref members release in reverse order: connection points, controller, then
        // component.
        ~ConnectedPlugin()
        {
            if (connected)
                controllerPoint->disconnect (componentPoint.ptr);

            if (controller.ptr != nullptr)
                controller->terminate();

            if (component.ptr != nullptr)
                component->terminate();
        }

        Ref<Vst::IComponent> component;
        Ref<Vst::IEditController> controller;
        Ref<Vst::IConnectionPoint> componentPoint, controllerPoint;
        bool connected = false;
    };
}

TEST_F (ModuleTest, NamesItsOneProgram)
{
    // As a host sees the program list: through the controller, once it is
    // connected to its component. VST3 wants every program named.
    Ref<IPluginFactory> factory (module.getFactory());
    // Host-style setup: the controller is only asked about programs and parameters once it is
    // connected to its component.
    ConnectedPlugin plugin (*factory.ptr);
    ASSERT_TRUE (plugin.connected);

    Ref<Vst::IUnitInfo> units (query<Vst::IUnitInfo> (*plugin.controller.ptr));
    ASSERT_NE (units.ptr, nullptr);
    // Exactly one program list is expected.
    ASSERT_EQ (units->getProgramListCount(), 1);

    Vst::ProgramListInfo list {};
    ASSERT_EQ (units->getProgramListInfo (0, list), kResultOk);
    EXPECT_EQ (list.programCount, 1);
    EXPECT_EQ (fromUtf16 (list.name), "Factory Presets");

    Vst::String128 name {};
    // Programs are addressed by the list's id, not by its index 0.
    ASSERT_EQ (units->getProgramName (list.id, 0, name), kResultOk);
    EXPECT_EQ (fromUtf16 (name), "Default");
}

TEST_F (ModuleTest, ShowsEverySettingAsAParameterUnderItsReleasedId)
{
    // The IDs are what projects store automation and controller mappings
    // under: these numbers never change.
    const struct { Vst::ParamID id; const char* title; int32 steps; double defaultValue; const char* defaultText; int32 flags; } expected[] = {
        { 0x75aaef7cu, "Size",    0, 0.5,  "50 %", Vst::ParameterInfo::kCanAutomate },
        { 0x06be2dc6u, "Width",   0, 0.5,  "50 %", Vst::ParameterInfo::kCanAutomate },
        { 0x55a9bd02u, "Damping", 0, 0.5,  "50 %", Vst::ParameterInfo::kCanAutomate },
        { 0x72d20fbeu, "Wet",     0, 0.5,  "50 %", Vst::ParameterInfo::kCanAutomate },
        { 0x7554f899u, "Dry",     0, 0.75, "75 %", Vst::ParameterInfo::kCanAutomate },
        { 0x703bc751u, "On/Off",  1, 1.0,  "On",   Vst::ParameterInfo::kCanAutomate },
        { 0x62797073u, "Bypass",  1, 0.0,  "Off",  Vst::ParameterInfo::kCanAutomate | Vst::ParameterInfo::kIsBypass },
    };

    Ref<IPluginFactory> factory (module.getFactory());
    ConnectedPlugin plugin (*factory.ptr);
    ASSERT_TRUE (plugin.connected);
    auto& controller = *plugin.controller.ptr;
    // The count must equal the table's size before the loop indexes expected[i] by the
    // controller's parameter index, so table order must match the controller's order.
    ASSERT_EQ (controller.getParameterCount(), (int32) std::size (expected));

    for (int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (e.title);
        Vst::ParameterInfo info {};
        ASSERT_EQ (controller.getParameterInfo (i, info), kResultOk);

        // Prints a mismatching id in hex, the form the table uses.
        EXPECT_EQ (info.id, e.id) << std::hex << info.id;
        EXPECT_EQ (fromUtf16 (info.title), e.title);
        EXPECT_EQ (fromUtf16 (info.units), "");
        EXPECT_EQ (info.stepCount, e.steps);
        EXPECT_EQ (info.defaultNormalizedValue, e.defaultValue);
        EXPECT_EQ (info.flags, e.flags);
        // The controller's current value must equal the declared default, since nothing has
        // changed it since initialize.
        EXPECT_EQ (controller.getParamNormalized (info.id), e.defaultValue);

        Vst::String128 text {};
        ASSERT_EQ (controller.getParamStringByValue (info.id, e.defaultValue, text), kResultOk);
        EXPECT_EQ (fromUtf16 (text), e.defaultText);

        Vst::ParamValue parsed = -1.0;
        // The default's text must parse back to exactly the default value.
        ASSERT_EQ (controller.getParamValueByString (info.id, text, parsed), kResultOk);
        EXPECT_EQ (parsed, e.defaultValue);
    }

    // What the host shows for a value reads back as that value; what a user
    // types is taken in range, and text that names no value changes nothing.
    const auto toUtf16 = [] (const std::string& text)
    {
        // Zero-initialised, so after copying the bytes of a short ASCII string the result stays
        // zero-terminated.
        std::array<char16, 128> result {};
        std::copy (text.begin(), text.end(), result.begin());
        return result;
    };
    // Index 0 is Size and index 5 is On/Off in the table above.
    const auto sizeId = expected[0].id, onOffId = expected[5].id;
    // Continuous values show as percent with up to one decimal, for example 0.253 as "25.3 %"; the
    // switch shows "Off" and "On".
    const struct { Vst::ParamID id; double value; const char* shown; } shownCases[] = {
        { sizeId,  0.0,   "0 %" },   { sizeId,  0.253, "25.3 %" }, { sizeId, 0.5, "50 %" },
        { sizeId,  0.999, "99.9 %" }, { sizeId, 1.0,   "100 %" },
        { onOffId, 0.0,   "Off" },   { onOffId, 1.0,   "On" },
    };
    for (const auto& c : shownCases)
    {
        SCOPED_TRACE (c.shown);
        Vst::String128 text {};
        ASSERT_EQ (controller.getParamStringByValue (c.id, c.value, text), kResultOk);
        EXPECT_EQ (fromUtf16 (text), c.shown);

        Vst::ParamValue parsed = -1.0;
        ASSERT_EQ (controller.getParamValueByString (c.id, text, parsed), kResultOk);
        // Compared as float so a parse of "25.3 %" that differs from 0.253 only in the last bits
        // of a double still counts as reading back.
        EXPECT_EQ ((float) parsed, (float) c.value);
    }

    // A bare number is read as percent ("37" gives 0.37), surrounding spaces are ignored, and
    // out-of-range input is clamped ("150" gives 1.0, "-5 %" gives 0.0). Unreadable text yields
    // the current value: 0.5 for Size and 1.0 for On/Off, their untouched defaults. Switch words
    // are matched regardless of case.
    const struct { Vst::ParamID id; const char* typed; double value; } typedCases[] = {
        { sizeId,  "37",    0.37 }, { sizeId,  "37.5%", 0.375 }, { sizeId, " 12 % ", 0.12 },
        { sizeId,  "150",   1.0 },  { sizeId,  "-5 %",  0.0 },   { sizeId, "loud",   0.5 },
        { onOffId, "off",   0.0 },  { onOffId, "ON",    1.0 },   { onOffId, "0",     0.0 },
        { onOffId, "maybe", 1.0 },
    };
    for (const auto& c : typedCases)
    {
        SCOPED_TRACE (c.typed);
        auto text = toUtf16 (c.typed);
        Vst::ParamValue parsed = -1.0;
        ASSERT_EQ (controller.getParamValueByString (c.id, text.data(), parsed), kResultOk);
        EXPECT_EQ ((float) parsed, (float) c.value);
    }
}

// No fixture here, so no module is loaded when the test starts; each fixture's module was closed
// in its destructor.
TEST (Module, UnloadsCompletelyAndWorksWhenLoadedAgain)
{
    // A host that unloads the module must get its memory back, and may load
    // it again later in the same process.
    ASSERT_FALSE (isMapped (modulePath));

    // The second round shows ModuleEntry works again after ModuleExit and dlclose in the same
    // process.
    for (int round = 1; round <= 2; ++round)
    {
        SCOPED_TRACE (round);
        {
            // The inner scope's end destroys component, factory and then module, in reverse order,
            // so every reference is gone before dlclose and the mapping check below.
            LoadedModule module;
            ASSERT_TRUE (module.isLoaded()) << dlerror();
            ASSERT_TRUE (isMapped (modulePath));

            Ref<IPluginFactory> factory (module.getFactory());
            ASSERT_EQ (factory->countClasses(), 3);
            Ref<Vst::IComponent> component (create<Vst::IComponent> (*factory.ptr, 0));
            ASSERT_NE (component.ptr, nullptr);
            EXPECT_EQ (component->initialize (nullptr), kResultOk);
            EXPECT_EQ (component->terminate(), kResultOk);
        }

        EXPECT_FALSE (isMapped (modulePath)) << "the module stays in memory after its unload";
    }
}

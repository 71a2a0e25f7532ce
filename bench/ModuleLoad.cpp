// SPDX-License-Identifier: AGPL-3.0-or-later
// What a host's scan does first with the module, and nothing more: loads it
// (resolving every symbol now, as hosts do), enters it, takes its factory,
// lets go and unloads it. Given no module, it loads nothing: the reference
// that the load-time benchmark subtracts, this small process's own cost.

#include "pluginterfaces/base/ipluginbase.h"

#include <dlfcn.h>

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc < 2)
        return 0;

    auto* handle = dlopen (argv[1], RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
    {
        std::fprintf (stderr, "%s\n", dlerror());
        return 1;
    }

    auto enter = (bool (*) (void*)) dlsym (handle, "ModuleEntry");
    auto getFactory = (Steinberg::IPluginFactory* (*)()) dlsym (handle, "GetPluginFactory");
    auto leave = (bool (*)()) dlsym (handle, "ModuleExit");

    if (enter == nullptr || getFactory == nullptr || leave == nullptr || ! enter (handle))
        return 1;

    auto* factory = getFactory();
    const auto classes = factory != nullptr ? factory->countClasses() : 0;

    if (factory != nullptr)
        factory->release();

    leave();
    dlclose (handle);
    return classes > 0 ? 0 : 1;
}

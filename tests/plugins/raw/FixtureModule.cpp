// The entry points a host looks up after loading a raw fixture module.

#include "FixtureFactory.h"

extern "C"
{
    SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
    {
        return FixtureFactory::acquire();
    }

    SMTG_EXPORT_SYMBOL bool ModuleEntry (void*)
    {
        return true;
    }

    SMTG_EXPORT_SYMBOL bool ModuleExit()
    {
        return true;
    }

#if __APPLE__
    SMTG_EXPORT_SYMBOL bool bundleEntry (void*)
    {
        return true;
    }

    SMTG_EXPORT_SYMBOL bool bundleExit()
    {
        return true;
    }
#endif
}

// A module that takes down whichever process loads it, as soon as the host calls into it.

#include <pluginterfaces/base/ipluginbase.h>

#include <csignal>
#include <cstdlib>

namespace
{
[[noreturn]] void crash()
{
    std::raise (SIGSEGV);

    // A host may catch the signal and return; the process must still end.
    std::abort();
}
} // namespace

extern "C"
{
    SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
    {
        crash();
    }

    SMTG_EXPORT_SYMBOL bool ModuleEntry (void*)
    {
        crash();
    }

    SMTG_EXPORT_SYMBOL bool ModuleExit()
    {
        return true;
    }

#if __APPLE__
    SMTG_EXPORT_SYMBOL bool bundleEntry (void*)
    {
        crash();
    }

    SMTG_EXPORT_SYMBOL bool bundleExit()
    {
        return true;
    }
#endif
}

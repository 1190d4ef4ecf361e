// A module whose loading never finishes, as soon as the host calls into it.

#include <pluginterfaces/base/ipluginbase.h>

#include <chrono>
#include <thread>

namespace
{
[[noreturn]] void hang()
{
    for (;;)
        std::this_thread::sleep_for (std::chrono::seconds (1));
}
} // namespace

extern "C"
{
    SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
    {
        hang();
    }

    SMTG_EXPORT_SYMBOL bool ModuleEntry (void*)
    {
        hang();
    }

    SMTG_EXPORT_SYMBOL bool ModuleExit()
    {
        return true;
    }

#if __APPLE__
    SMTG_EXPORT_SYMBOL bool bundleEntry (void*)
    {
        hang();
    }

    SMTG_EXPORT_SYMBOL bool bundleExit()
    {
        return true;
    }
#endif
}

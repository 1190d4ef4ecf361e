/*
 * Declares the counted object through which a host lists and creates the plug-in classes. A host
 * gets it from acquire, asks for the number of classes, reads each one's information by index,
 * then passes a class ID to createInstance. Every successful acquire, queryInterface or addRef
 * must be matched by one release.
 */
#pragma once

#include "FixtureClass.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <atomic>

/** The module's class factory: lists the module's fixture classes and makes their objects. */
class FixtureFactory final : public Steinberg::IPluginFactory3
{
public:
    FixtureFactory() = default;

    FixtureFactory (const FixtureFactory&) = delete;
    FixtureFactory& operator= (const FixtureFactory&) = delete;

    /** The module's one factory; hosts own a reference to what this returns. */
    static Steinberg::IPluginFactory* acquire();

    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    // IPluginFactory
    Steinberg::tresult PLUGIN_API getFactoryInfo (Steinberg::PFactoryInfo* info) override;
    Steinberg::int32 PLUGIN_API countClasses() override;
    Steinberg::tresult PLUGIN_API getClassInfo (Steinberg::int32 index, Steinberg::PClassInfo* info) override;
    Steinberg::tresult PLUGIN_API createInstance (Steinberg::FIDString cid, Steinberg::FIDString iid,
                                                  void** obj) override;

    // IPluginFactory2
    Steinberg::tresult PLUGIN_API getClassInfo2 (Steinberg::int32 index, Steinberg::PClassInfo2* info) override;

    // IPluginFactory3
    Steinberg::tresult PLUGIN_API getClassInfoUnicode (Steinberg::int32 index, Steinberg::PClassInfoW* info) override;
    Steinberg::tresult PLUGIN_API setHostContext (Steinberg::FUnknown* context) override;

private:
    // Private so that only release can end the object's life, through its own delete.
    ~FixtureFactory();

    // Starts at 1, the reference acquire hands to its first caller.
    std::atomic<Steinberg::uint32> referenceCount{1};
};

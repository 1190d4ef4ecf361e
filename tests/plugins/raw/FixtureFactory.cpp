/*
 * Publishes the fixture classes to a VST3 host and builds the component it picks. Callers of
 * acquire share one counted factory, and its destructor clears the shared pointer so that a later
 * acquire makes a new one. For listing, an index goes through classAt to a FixtureClass and
 * through describe to a full PClassInfo2, which the three class info calls hand out in their own
 * formats. Creation goes by class ID instead, and relies on toTUID giving the same bytes there as
 * in the listing.
 */
#include "FixtureFactory.h"

#include "FixtureComponent.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/vsttypes.h>

#include <cstring>
#include <mutex>

using namespace Steinberg;

namespace
{
constexpr const char* kVendor = "Korvane Tests";
constexpr const char* kVersion = "1.0.0";

// Held wherever factoryInstance is read or changed, in acquire and in the destructor.
std::mutex factoryLock;
// Counts no reference of its own, so the factory goes away with its last outside reference.
FixtureFactory* factoryInstance = nullptr;

// Writes the most significant byte of each word first, whatever the machine's byte order:
// 0x11223344 as the first word becomes the bytes 11 22 33 44, shifted down by 24, 16, 8 and 0. The
// second word starts at byte 4.
void toTUID (const uint32 (&uid)[4], TUID destination)
{
    for (int word = 0; word < 4; ++word)
        for (int byte = 0; byte < 4; ++byte)
            destination[word * 4 + byte] = static_cast<char> ((uid[word] >> (24 - 8 * byte)) & 0xff);
}

// Gives null for an index outside the list, which the callers turn into kInvalidArgument. The
// result points into the list itself and is not the caller's to free.
const FixtureClass* classAt (int32 index)
{
    const auto& classes = fixtureClasses();

    if (index < 0 || static_cast<size_t> (index) >= classes.size())
        return nullptr;

    return &classes[static_cast<size_t> (index)];
}

PClassInfo2 describe (const FixtureClass& fixtureClass)
{
    TUID cid;
    toTUID (fixtureClass.uid, cid);

    // The zero is the class flags: the class is not marked distributable, since a component and
    // controller in one object cannot be run apart.
    return PClassInfo2 (cid, PClassInfo::kManyInstances, kVstAudioEffectClass, fixtureClass.name.c_str(), 0,
                        fixtureClass.subCategory.c_str(), kVendor, kVersion, kVstVersionString);
}
} // namespace

IPluginFactory* FixtureFactory::acquire()
{
    const std::lock_guard<std::mutex> lock (factoryLock);

    // Only an existing factory gets an addRef, because a new one already starts at 1. Either way
    // the caller owes exactly one release.
    if (factoryInstance != nullptr)
        factoryInstance->addRef();
    else
        factoryInstance = new FixtureFactory();

    return factoryInstance;
}

FixtureFactory::~FixtureFactory()
{
    const std::lock_guard<std::mutex> lock (factoryLock);

    // The constructor is public, so a factory may exist that acquire did not record; the test
    // keeps such a one from clearing the shared pointer.
    if (factoryInstance == this)
        factoryInstance = nullptr;
}

//==============================================================================
tresult PLUGIN_API FixtureFactory::queryInterface (const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;

    using FUnknownPrivate::iidEqual;

    // These interfaces form one line of inheritance, so the same pointer answers for all of them.
    if (iidEqual (iid, FUnknown_iid) || iidEqual (iid, IPluginFactory_iid) || iidEqual (iid, IPluginFactory2_iid) ||
        iidEqual (iid, IPluginFactory3_iid))
    {
        *obj = static_cast<IPluginFactory3*> (this);
        addRef();
        return kResultOk;
    }

    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API FixtureFactory::addRef()
{
    return ++referenceCount;
}

uint32 PLUGIN_API FixtureFactory::release()
{
    // Kept in a local because the member is gone once the object has deleted itself.
    const auto remaining = --referenceCount;

    if (remaining == 0)
        delete this;

    return remaining;
}

//==============================================================================
tresult PLUGIN_API FixtureFactory::getFactoryInfo (PFactoryInfo* info)
{
    if (info == nullptr)
        return kInvalidArgument;

    *info = PFactoryInfo (kVendor, "", "", PFactoryInfo::kUnicode);
    return kResultOk;
}

int32 PLUGIN_API FixtureFactory::countClasses()
{
    return static_cast<int32> (fixtureClasses().size());
}

tresult PLUGIN_API FixtureFactory::getClassInfo (int32 index, PClassInfo* info)
{
    const auto* fixtureClass = classAt (index);

    if (fixtureClass == nullptr || info == nullptr)
        return kInvalidArgument;

    // The older structure has room only for these four fields, so they are copied out of the full
    // description.
    const auto full = describe (*fixtureClass);
    *info = PClassInfo (full.cid, full.cardinality, full.category, full.name);
    return kResultOk;
}

tresult PLUGIN_API FixtureFactory::createInstance (FIDString cid, FIDString iid, void** obj)
{
    if (cid == nullptr || iid == nullptr || obj == nullptr)
        return kInvalidArgument;

    *obj = nullptr;

    for (const auto& fixtureClass : fixtureClasses())
    {
        TUID classId;
        toTUID (fixtureClass.uid, classId);

        // A class ID is 16 raw bytes despite its string type and may contain zeros, so a string
        // comparison could stop early.
        if (std::memcmp (classId, cid, sizeof (TUID)) != 0)
            continue;

        auto* component = new FixtureComponent (fixtureClass);
        const auto result = component->queryInterface (iid, obj);
        // Drops the creator's reference. If the interface was refused, this was the last one and
        // the component is deleted here; otherwise the host's reference keeps it alive.
        component->release();
        return result;
    }

    return kNoInterface;
}

tresult PLUGIN_API FixtureFactory::getClassInfo2 (int32 index, PClassInfo2* info)
{
    const auto* fixtureClass = classAt (index);

    if (fixtureClass == nullptr || info == nullptr)
        return kInvalidArgument;

    *info = describe (*fixtureClass);
    return kResultOk;
}

tresult PLUGIN_API FixtureFactory::getClassInfoUnicode (int32 index, PClassInfoW* info)
{
    const auto* fixtureClass = classAt (index);

    if (fixtureClass == nullptr || info == nullptr)
        return kInvalidArgument;

    *info = PClassInfoW();
    // Widens the same description to UTF-16, so both forms of the listing agree.
    info->fromAscii (describe (*fixtureClass));
    return kResultOk;
}

// The context is ignored and no reference to it is taken.
tresult PLUGIN_API FixtureFactory::setHostContext (FUnknown*)
{
    return kResultOk;
}

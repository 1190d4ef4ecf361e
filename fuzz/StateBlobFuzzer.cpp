// The host's state blob through the processor's whole restore path: unframing, parsing, the
// restore on the message thread and the attempt to recreate the hosted plug-in it names.
// Whatever a restore takes in, saving it and restoring that save must give the same blob
// again: a value that does not survive its own round trip would be lost with the project.
#include "FuzzHome.h"
#include "engine/KorvaneProcessor.h"

namespace
{
juce::MemoryBlock restoreAndSave (const void* data, size_t size)
{
    KorvaneProcessor processor;
    processor.setStateInformation (data, (int) size);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    return saved;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return -1;

    const auto firstSave = restoreAndSave (data, size);
    const auto secondSave = restoreAndSave (firstSave.getData(), firstSave.getSize());

    if (firstSave != secondSave)
        FuzzHome::fail ("a restored state does not survive a save and a restore");

    return 0;
}

// A plug-in bundle's binary as the load check looks at it before anything loads it: whatever the
// bytes, the look neither crashes nor waits, and gives the same answer twice. Only looked at: no
// input is ever loaded.
#include "FuzzHome.h"
#include "library/PluginBinaryFile.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto bundle = FuzzHome::folder().getChildFile ("plugins").getChildFile ("Fuzzed.vst3");
    const auto binary = PluginBinaryFile::binaryOf (bundle);
    FuzzHome::writeInput (binary, data, size);

    const auto reason = PluginBinaryFile::refusalReason (binary);

    if (reason != PluginBinaryFile::refusalReason (binary))
        FuzzHome::fail ("the same binary was judged twice differently");

    if (reason.isEmpty() && binary.existsAsFile() && size < 64)
        FuzzHome::fail ("a file too short for an ELF header was accepted");

    return 0;
}

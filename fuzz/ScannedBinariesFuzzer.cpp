// The record of the binaries a scan examined ("scanned_binaries.txt") as the load check reads
// it. The entries read must survive the record's own save and load.
#include "FuzzHome.h"
#include "library/ScannedBinaries.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = FuzzHome::folder().getChildFile ("scanned_binaries.txt");
    FuzzHome::writeInput (file, data, size);

    ScannedBinaries record (file, file.getSiblingFile ("known_plugins.xml"));
    record.load();
    record.compare ("/tmp/no-such-bundle.vst3");
    juce::String ignoredError;
    record.save (ignoredError);
    const auto saved = file.loadFileAsString();

    ScannedBinaries reloaded (file, file.getSiblingFile ("known_plugins.xml"));
    reloaded.load();
    reloaded.save (ignoredError);

    if (file.loadFileAsString() != saved)
        FuzzHome::fail ("the record does not survive a save and a load");

    return 0;
}

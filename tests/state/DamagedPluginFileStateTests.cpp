// A restored state names a plug-in bundle whose binary would hang or kill the host if it were
// loaded: a FIFO, a library cut short, one never scanned whose tail is zeros, a bundle the scan saw
// crash, one changed since the scan into code that crashes. The restore refuses the plug-in without blocking, the rest
// of the state applies, and the next save still names the plug-in with the state it carried. Built into both editions.

#include "StateTestSupport.h"
#include "support/ExpectWritten.h"
#include "support/PlannedChildCrash.h"

#include "engine/KorvaneProcessor.h"
#include "library/PluginBinaryFile.h"
#include "library/PluginDatabase.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <sys/stat.h>

using namespace StateTestSupport;

namespace
{
/** Puts the first bytes of one bundle's binary in place of another's. */
void copyBinary (const juce::File& fromBundle, const juce::File& toBundle, size_t maxBytes)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE (PluginBinaryFile::binaryOf (fromBundle).loadFileAsData (bytes));
    ASSERT_TRUE (PluginBinaryFile::binaryOf (toBundle).replaceWithData (bytes.getData(),
                                                                        juce::jmin (maxBytes, bytes.getSize())));
}

/** Puts the code of the fixture that crashes whichever process loads it into the bundle. */
void putCrashingCode (const juce::File& bundle)
{
    copyBinary (TestPaths::bundle ("KorvaneTestCrashOnLoad"), bundle, std::numeric_limits<size_t>::max());
}

struct DamagedBundle
{
    const char* name;
    // Damages a copy of the test instrument's bundle; the library is the one of the test's home.
    std::function<void (const juce::File& bundle, PluginDatabase& library)> damage;
};

const DamagedBundle kDamagedBundles[] = {
    {"LibraryIsAFifo",
     [] (const juce::File& bundle, PluginDatabase&)
     {
         const auto binary = PluginBinaryFile::binaryOf (bundle);
         ASSERT_TRUE (binary.deleteFile());
         ASSERT_EQ (::mkfifo (binary.getFullPathName().toRawUTF8(), 0644), 0);
     }},
    {"LibraryCutShortAfterFourKilobytes", [] (const juce::File& bundle, PluginDatabase&)
     { copyBinary (TestPaths::bundle ("KorvaneTestInstrument"), bundle, 4096); }},
    // What an interrupted pre-allocated download, or blocks lost in a power cut, leave: the first
    // four kilobytes real, zeros up to the full size. Nothing in the file speaks against it, and
    // no scan ever saw it.
    {"NeverScannedLibraryWithAZeroTail",
     [] (const juce::File& bundle, PluginDatabase&)
     {
         const auto binary = PluginBinaryFile::binaryOf (bundle);
         juce::MemoryBlock bytes;
         ASSERT_TRUE (binary.loadFileAsData (bytes));
         ASSERT_GT (bytes.getSize(), (size_t) 8192);
         bytes.fillWith (0);
         juce::MemoryBlock real;
         ASSERT_TRUE (PluginBinaryFile::binaryOf (TestPaths::bundle ("KorvaneTestInstrument")).loadFileAsData (real));
         bytes.copyFrom (real.getData(), 0, 4096);
         ASSERT_TRUE (binary.replaceWithData (bytes.getData(), bytes.getSize()));
         ASSERT_EQ (PluginBinaryFile::refusalReason (binary), "");
     }},
    {"CrashListedByTheScan",
     [] (const juce::File& bundle, PluginDatabase& library)
     {
         putCrashingCode (bundle);
         library.markCrashedFile (bundle.getFullPathName());
         expectWritten ([&] (juce::String& error) { return library.saveCrashedFiles (error); });
     }},
    {"ChangedSinceTheScan",
     [] (const juce::File& bundle, PluginDatabase& library)
     {
         const auto scanned = PluginBinaryFile::fingerprintOf (PluginBinaryFile::binaryOf (bundle));
         ASSERT_TRUE (scanned.has_value());
         library.scannedBinaries.record (bundle.getFullPathName(), *scanned);
         expectWritten ([&] (juce::String& error) { return library.scannedBinaries.save (error); });
         putCrashingCode (bundle);
         const auto binary = PluginBinaryFile::binaryOf (bundle);
         ASSERT_TRUE (binary.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::hours (1)));
     }},
};

class DamagedPluginFileState : public ::testing::TestWithParam<DamagedBundle>
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile ("damaged-bundle");
        const auto source = TestPaths::bundle ("KorvaneTestInstrument");
        bundle = folder.getChildFile (source.getFileName());
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (source.copyDirectoryTo (bundle));
        processor.prepareToPlay (44100.0, 512);
    }

    void TearDown() override
    {
        folder.deleteRecursively();
        library().crashedFile.getParentDirectory().deleteRecursively();
    }

    PluginDatabase& library()
    {
        if (database == nullptr)
            database = std::make_unique<PluginDatabase> (processor.pluginHost.formatManager);

        return *database;
    }

    juce::File folder;
    juce::File bundle;
    KorvaneProcessor processor;
    std::unique_ptr<PluginDatabase> database;
};

std::string nameOf (const ::testing::TestParamInfo<DamagedBundle>& info)
{
    return info.param.name;
}
} // namespace

TEST_P (DamagedPluginFileState, PluginIsRefusedTheRestAppliesAndTheNextSaveCarriesIt)
{
    GetParam().damage (bundle, library());

    // A plug-in is hosted when the state arrives: it goes, as with any plug-in the restore
    // cannot load.
    ASSERT_TRUE (loadAndRecord (processor, instrumentDescription()));

    auto description = instrumentDescription();
    description.fileOrIdentifier = bundle.getFullPathName();

    juce::XmlElement root ("KORVANE");
    root.addChildElement (description.createXml().release());
    root.createNewChildElement ("STATE")->setAttribute ("data", "3.gI1X");
    auto* mutation = root.createNewChildElement ("MUTATION");
    mutation->setAttribute ("intensity", 0.5);
    mutation->createNewChildElement ("L")->setAttribute ("i", 3);
    auto* ui = root.createNewChildElement ("UI");
    ui->setAttribute ("colour", 0x11223344);
    ui->setAttribute ("w", 0);
    ui->setAttribute ("h", 0);
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (root, blob);

    {
        // Only the damaged bundle is examined here: a child that opens it may die of it.
        const PlannedChildCrash childMayDie;
        restore (processor, blob);
    }

    EXPECT_EQ (processor.pluginHost.instance, nullptr);
    EXPECT_EQ (processor.getColour(), 0x11223344);
    EXPECT_EQ (processor.getIntensity(), 0.5f);

    const auto saved = parse (save (processor));
    ASSERT_NE (saved, nullptr) << "the next save is a state";
    EXPECT_EQ (childTags (*saved), "PLUGIN STATE MUTATION UI");
    EXPECT_EQ (saved->getChildByName ("PLUGIN")->getStringAttribute ("file"), bundle.getFullPathName());
    EXPECT_EQ (saved->getChildByName ("STATE")->getStringAttribute ("data"), "3.gI1X");
    EXPECT_EQ (saved->getChildByName ("MUTATION")->getChildByName ("L")->getIntAttribute ("i", -1), 3);
    EXPECT_EQ (saved->getChildByName ("UI")->getIntAttribute ("colour"), 0x11223344);
}

INSTANTIATE_TEST_SUITE_P (KORVANE_EDITION_SUITE, DamagedPluginFileState, ::testing::ValuesIn (kDamagedBundles), nameOf);

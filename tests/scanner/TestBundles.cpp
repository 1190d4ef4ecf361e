/*
 * Prepares plug-in bundles on disk for the scanner tests. A test first makes a folder in the
 * user's home, then fills it either with a copy of a built fixture or with a bundle written here:
 * a module information file assembled as a tree of JSON objects, optionally joined by the binary
 * of a ready-made fixture. The functions keep no state between calls, and removing the folder is
 * left to the test.
 */
#include "TestBundles.h"

#include "library/PluginBinaryFile.h"
#include "support/TestPaths.h"

namespace TestBundles
{
juce::File makeFolder (const juce::String& namePrefix)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // A number is added to the name if it is taken, so folders left by other tests are not reused;
    // false keeps brackets from around that number.
    auto folder = home.getNonexistentChildFile (namePrefix, {}, false);
    folder.createDirectory();
    return folder;
}

juce::File writeModuleInfoBundle (const juce::File& folder, const juce::String& bundleName, const juce::String& vendor,
                                  const std::vector<ModuleClass>& classes, bool withCode)
{
    juce::Array<juce::var> classList;

    // Entries are written in the order given, on which the tests of class order rely.
    for (const auto& moduleClass : classes)
    {
        juce::Array<juce::var> subCategories;

        for (const auto& subCategory : moduleClass.subCategories)
            subCategories.add (subCategory);

        // The raw pointer needs no delete: the juce::var made from it below holds a counted
        // reference and frees the object with the last one. The same goes for flags, factory and
        // root.
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("CID", moduleClass.cid);
        entry->setProperty ("Category", moduleClass.category);
        entry->setProperty ("Name", moduleClass.name);
        entry->setProperty ("Vendor", vendor);
        entry->setProperty ("Version", "1.2.3");
        entry->setProperty ("SDKVersion", "VST 3.7.12");
        entry->setProperty ("Sub Categories", subCategories);
        entry->setProperty ("Class Flags", 0);
        entry->setProperty ("Cardinality", 2147483647);
        entry->setProperty ("Snapshots", juce::Array<juce::var>());
        classList.add (juce::var (entry));
    }

    auto* flags = new juce::DynamicObject();
    flags->setProperty ("Unicode", true);
    flags->setProperty ("Classes Discardable", false);
    flags->setProperty ("Component Non Discardable", false);

    auto* factory = new juce::DynamicObject();
    factory->setProperty ("Vendor", vendor);
    factory->setProperty ("URL", "");
    factory->setProperty ("E-Mail", "");
    factory->setProperty ("Flags", juce::var (flags));

    auto* root = new juce::DynamicObject();
    // Drops the extension: "Pair.vst3" gives the name "Pair".
    root->setProperty ("Name", bundleName.upToLastOccurrenceOf (".", false, false));
    root->setProperty ("Version", "1.2.3");
    root->setProperty ("Factory Info", juce::var (factory));
    root->setProperty ("Classes", classList);

    const auto bundle = folder.getChildFile (bundleName);
    const auto file = bundle.getChildFile ("Contents/Resources/moduleinfo.json");
    // Creates the missing parents as well, so the bundle's own folder comes into being here.
    file.getParentDirectory().createDirectory();
    file.replaceWithText (juce::JSON::toString (juce::var (root)));

    if (withCode)
    {
        // Where the loader looks for a bundle's library: named after the bundle.
        const auto code = PluginBinaryFile::binaryOf (TestPaths::bundle ("KorvaneTestListedClasses"));
        const auto binary = PluginBinaryFile::binaryOf (bundle);
        binary.getParentDirectory().createDirectory();
        code.copyFileTo (binary);
    }

    return bundle;
}

juce::File copyFixture (const juce::String& fixtureName, const juce::File& folder)
{
    const auto source = TestPaths::bundle (fixtureName);
    const auto copy = folder.getChildFile (source.getFileName());
    // A missing source creates nothing, which ScannerFixtures::copyFixture detects by testing that
    // the returned file is a directory.
    source.copyDirectoryTo (copy);
    return copy;
}
} // namespace TestBundles

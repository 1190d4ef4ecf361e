// A host that opens a built deliverable's library finds the state its process shares with every
// other plug-in as it was: the C library's random sequence continues where it was.

#include "DeliverableBundles.h"
#include "support/RandomSequence.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <dlfcn.h>

#include <string>

namespace
{
class DeliverableLibrary : public ::testing::TestWithParam<DeliverableBundle>
{
};

/** The library inside the bundle, as the loader knows it. */
juce::File libraryOf (const DeliverableBundle& bundle)
{
    const auto found =
        juce::File (bundle.path).getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so");
    return found.size() == 1 ? found.getFirst() : juce::File();
}

TEST_P (DeliverableLibrary, OpeningItLeavesTheRandomSequenceAsItWas)
{
    const auto library = libraryOf (GetParam());
    ASSERT_TRUE (library.existsAsFile()) << GetParam().path;
    const auto path = library.getFullPathName();

    // A library opened already would not run its initialisers again.
    ASSERT_EQ (nullptr, dlopen (path.toRawUTF8(), RTLD_NOW | RTLD_NOLOAD));

    constexpr unsigned kSeed = 1;

    // Kept open to the end of the test's process, as a host keeps a plug-in's library.
    void* handle = nullptr;
    const auto drawn =
        RandomSequence::drawnAround (kSeed, [&] { handle = dlopen (path.toRawUTF8(), RTLD_NOW | RTLD_LOCAL); });
    ASSERT_NE (nullptr, handle) << dlerror();

    EXPECT_EQ (RandomSequence::drawnInOneGo (kSeed), drawn);
}

INSTANTIATE_TEST_SUITE_P (Built, DeliverableLibrary, ::testing::ValuesIn (kDeliverableBundles),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace

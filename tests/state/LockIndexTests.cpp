// A lock index in a blob is a plain decimal number of a parameter some plug-in could have; any
// other text locks nothing, and never a parameter JUCE's integer reading would make of it.

#include "engine/PluginState.h"
#include "support/LockIndexCases.h"

#include <gtest/gtest.h>

namespace
{
class BlobLockIndex : public ::testing::TestWithParam<LockIndexCases::Case>
{
};

std::string nameOf (const ::testing::TestParamInfo<LockIndexCases::Case>& info)
{
    return info.param.name;
}
} // namespace

TEST_P (BlobLockIndex, LocksOnlyAPlainDecimalInRange)
{
    // Beside a lock that is always read, so that the blob is read at all.
    juce::XmlElement root ("KORVANE");
    auto* mutation = root.createNewChildElement ("MUTATION");
    mutation->createNewChildElement ("L")->setAttribute ("i", GetParam().text);
    mutation->createNewChildElement ("L")->setAttribute ("i", "12");

    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (root, blob);
    const auto read = PluginState::readFrom (blob.getData(), (int) blob.getSize());
    ASSERT_TRUE (read.has_value());

    std::set<int> expected{12};

    if (GetParam().index.has_value())
        expected.insert (*GetParam().index);

    EXPECT_EQ (expected, read->lockedParams);
}

INSTANTIATE_TEST_SUITE_P (LockIndexCases, BlobLockIndex, ::testing::ValuesIn (LockIndexCases::kCases), nameOf);

// A host may hand back bytes damaged on disk or cut short. Whatever a restore makes of them,
// it must not crash, and the processor must still save a readable state afterwards.

#include "StateTestSupport.h"

#include "engine/KorvaneProcessor.h"

#include <gtest/gtest.h>

using namespace StateTestSupport;

namespace
{
struct Variant
{
    juce::String name;
    juce::MemoryBlock blob;
};

std::vector<Variant> corruptedVariants (const juce::MemoryBlock& blob)
{
    const auto size = (int) blob.getSize();
    std::vector<Variant> variants;

    for (auto length : {1, 4, 8, 9, 12, 40, size / 4, size / 2, size - 40, size - 10, size - 2, size - 1})
        variants.push_back ({"cut to " + juce::String (length), juce::MemoryBlock (blob.getData(), (size_t) length)});

    // Every framing byte, then bytes spread over the whole text: tags, attribute names and
    // values, the base-64 count and its characters.
    std::vector<int> offsets{0, 1, 2, 3, 4, 5, 6, 7, size - 1};

    const auto stride = juce::jmax (1, size / 48);

    for (int offset = 8; offset < size - 1; offset += stride)
        offsets.push_back (offset);

    for (auto offset : offsets)
    {
        for (auto bit : {0, 5, 7})
        {
            auto flipped = blob;
            static_cast<juce::uint8*> (flipped.getData())[offset] ^= (juce::uint8) (1 << bit);
            variants.push_back ({"bit " + juce::String (bit) + " of byte " + juce::String (offset), flipped});
        }
    }

    return variants;
}
} // namespace

TEST (CorruptBlobs, NeverCrashAndLeaveAReadableState)
{
    const auto blob = realInstrumentBlob();
    ASSERT_GT (blob.getSize(), 200u);

    KorvaneProcessor processor;
    processor.prepareToPlay (44100.0, 512);

    for (const auto& variant : corruptedVariants (blob))
    {
        SCOPED_TRACE (variant.name);

        restore (processor, variant.blob);
        renderPeak (processor);

        const auto after = parse (save (processor));
        ASSERT_NE (nullptr, after);
        EXPECT_EQ (juce::String ("KORVANE"), after->getTagName());
        EXPECT_GE (processor.mutationEngine.intensity, 0.0f);
        EXPECT_LE (processor.mutationEngine.intensity, 1.0f);
    }

    // The undamaged blob still restores in full afterwards.
    restore (processor, blob);
    ASSERT_NE (nullptr, processor.pluginHost.instance);
    EXPECT_EQ (juce::String ("n"), instrumentNote (*processor.pluginHost.instance));
    EXPECT_EQ ((std::set<int>{2, 7, 12}), processor.mutationEngine.lockedParams);
}

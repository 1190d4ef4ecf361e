// Replays a fuzz target's corpus without libFuzzer: the test build runs every seed through the
// same entry point that scripts/fuzz.sh fuzzes, so an input that once found a fault keeps
// guarding against it in every test run.
#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }

    LLVMFuzzerInitialize (&argc, &argv);

    auto inputs = juce::File (juce::String::fromUTF8 (argv[1])).findChildFiles (juce::File::findFiles, false, "*");
    inputs.sort();

    if (inputs.isEmpty())
    {
        std::fprintf (stderr, "no inputs in %s\n", argv[1]);
        return 1;
    }

    for (const auto& input : inputs)
    {
        std::printf ("%s\n", input.getFileName().toRawUTF8());
        std::fflush (stdout);

        juce::MemoryBlock bytes;

        if (!input.loadFileAsData (bytes))
            return 1;

        LLVMFuzzerTestOneInput (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
    }

    std::printf ("%d inputs\n", inputs.size());
    return 0;
}

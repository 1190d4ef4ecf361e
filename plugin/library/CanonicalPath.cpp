#include "library/CanonicalPath.h"

#include <cstdlib>

namespace
{
/** The system's own resolution of a path that exists whole; empty when any part is missing. */
juce::String resolved (const juce::String& path)
{
    char* real = ::realpath (path.toRawUTF8(), nullptr);

    if (real == nullptr)
        return {};

    const auto result = juce::String::fromUTF8 (real);
    std::free (real);
    return result;
}

/** Appends the parts to a resolved folder as written, with "." and ".." taken within them. */
juce::String appendParts (juce::String folder, const juce::StringArray& parts)
{
    for (const auto& part : parts)
    {
        if (part.isEmpty() || part == ".")
            continue;

        if (part == "..")
            folder = folder.upToLastOccurrenceOf ("/", false, false);
        else
            folder << "/" << part;
    }

    return folder.isEmpty() ? juce::String ("/") : folder;
}
} // namespace

juce::String CanonicalPath::of (const juce::String& fileOrIdentifier)
{
    if (!juce::File::isAbsolutePath (fileOrIdentifier))
        return fileOrIdentifier;

    // "~" is the home folder only to JUCE, which expands it; the system sees a folder of that name.
    const auto path =
        fileOrIdentifier.startsWithChar ('~') ? juce::File (fileOrIdentifier).getFullPathName() : fileOrIdentifier;

    if (const auto whole = resolved (path); whole.isNotEmpty())
        return whole;

    // The longest leading part that exists is resolved; what follows it does not exist, so no
    // link in it can lead anywhere else.
    auto parts = juce::StringArray::fromTokens (path, "/", "");
    parts.removeEmptyStrings();
    juce::StringArray missing;

    while (!parts.isEmpty())
    {
        missing.insert (0, parts[parts.size() - 1]);
        parts.remove (parts.size() - 1);

        const auto leading = "/" + parts.joinIntoString ("/");

        if (const auto real = resolved (leading); real.isNotEmpty())
            return appendParts (real == "/" ? juce::String() : real, missing);
    }

    return appendParts ({}, missing);
}

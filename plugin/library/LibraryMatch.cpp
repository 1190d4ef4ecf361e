/*
 * Finds the library type that answers a plug-in description by searching one list repeatedly, from
 * the strictest test to the loosest: path as written, canonical path, identifier alone, then file
 * name against plug-in names. The first search with a hit ends it, so an exact path late in the
 * list beats a looser match near its front. The other two entry points feed the same search, one
 * from a bare path, the other from a library loaded on the spot.
 */
#include "library/LibraryMatch.h"

#include "library/CanonicalPath.h"
#include "library/PluginDatabase.h"

#include <functional>

namespace
{
using Test = std::function<bool (const juce::PluginDescription&)>;

// List order settles ties. The hit is returned as a copy, so it doesn't depend on the list staying
// alive.
std::optional<juce::PluginDescription> firstOf (const juce::Array<juce::PluginDescription>& types,
                                                const Test& isCandidate, const Test& matches)
{
    for (const auto& type : types)
        if (isCandidate (type) && matches (type))
            return type;

    return std::nullopt;
}
} // namespace

std::optional<juce::PluginDescription> LibraryMatch::find (const juce::Array<juce::PluginDescription>& types,
                                                           const juce::PluginDescription& wanted)
{
    const auto& path = wanted.fileOrIdentifier;
    // An empty format name or an identifier of 0 counts as unknown and rules nothing out.
    const bool knowsFormat = wanted.pluginFormatName.isNotEmpty();
    const bool knowsIdentifier = wanted.uniqueId != 0;

    // Applies in every search, even on an equal path: if identifier 42 is wanted, a type with
    // identifier 7 in the same file is passed over.
    const Test isCandidate = [&] (const juce::PluginDescription& type)
    {
        return (!knowsFormat || type.pluginFormatName == wanted.pluginFormatName) &&
               (!knowsIdentifier || type.uniqueId == wanted.uniqueId);
    };

    if (auto found = firstOf (types, isCandidate,
                              [&] (const juce::PluginDescription& type)
                              { return type.fileOrIdentifier.equalsIgnoreCase (path); }))
        return found;

    // The same bundle named through a linked folder, or with "/./" or "//", is the same plug-in.
    if (juce::File::isAbsolutePath (path))
    {
        const auto canonical = CanonicalPath::of (path);

        if (auto found = firstOf (types, isCandidate,
                                  [&] (const juce::PluginDescription& type)
                                  {
                                      return juce::File::isAbsolutePath (type.fileOrIdentifier) &&
                                             CanonicalPath::of (type.fileOrIdentifier) == canonical;
                                  }))
            return found;
    }

    // Installed in another folder, or its bundle renamed: the same plug-in all the same.
    if (knowsIdentifier)
        if (auto found = firstOf (types, isCandidate, [] (const juce::PluginDescription&) { return true; }))
            return found;

    // A bundle that has moved is still found by its file name.
    const auto stem = juce::File (path).getFileNameWithoutExtension();

    return firstOf (types, isCandidate,
                    [&] (const juce::PluginDescription& type)
                    { return type.name.equalsIgnoreCase (stem) || type.descriptiveName.equalsIgnoreCase (stem); });
}

std::optional<juce::PluginDescription> LibraryMatch::findByPath (const juce::Array<juce::PluginDescription>& types,
                                                                 const juce::String& fileOrIdentifier)
{
    // Format and identifier keep their unset defaults, so the search by identifier is skipped and
    // a file holding several types yields the first listed.
    juce::PluginDescription wanted;
    wanted.fileOrIdentifier = fileOrIdentifier;
    return find (types, wanted);
}

std::optional<juce::PluginDescription> LibraryMatch::findInLibraryFiles (juce::AudioPluginFormatManager& formats,
                                                                         const juce::PluginDescription& wanted)
{
    PluginDatabase library (formats);
    library.keepsUnreadableFilesAside = false;
    library.load();
    return find (library.knownList.getTypes(), wanted);
}

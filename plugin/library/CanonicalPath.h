#pragma once

#include <juce_core/juce_core.h>

/** The one spelling of a plug-in file's path that the library matches bundles by: links
    resolved, "." and ".." taken as the system takes them, repeated separators removed.

    A bundle reached through a linked folder, or named with "/./" or "//", is the same bundle
    to the loader, so it must be the same bundle to the crash list, the scan record and the
    known list too. What does not exist (yet) is resolved as far as it does, the rest taken
    as written. An Audio Unit identifier, or anything else that is no absolute path, is
    returned as it is.
*/
class CanonicalPath
{
public:
    static juce::String of (const juce::String& fileOrIdentifier);
};

#pragma once

#include <ostream>
#include <string>

/** Document parts of every kind that makes JUCE's XML parser crash or take far longer than
    the size of its input, at the sizes that did so. Put into a real document, each leaves
    what a reader looks for in place, so that only the bounds on outside documents stand
    between it and the parser. */
namespace HostileXml
{
/** `levels` elements, each inside the one before. */
inline std::string nestedElements (int levels)
{
    std::string text;
    text.reserve ((size_t) levels * 7);

    for (int i = 0; i < levels; ++i)
        text += "<n>";

    for (int i = 0; i < levels; ++i)
        text += "</n>";

    return text;
}

/** The root with `levels` levels in all. */
inline std::string nested (const std::string& root, int levels)
{
    return "<" + root + ">" + nestedElements (levels - 1) + "</" + root + ">";
}

/** An element with `count` attributes of different names. */
inline std::string elementWithAttributes (int count)
{
    std::string text = "<x";

    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string (i) + "=\"1\"";

    return text + "/>";
}

/** `count` copies of `entry`. */
inline std::string repeated (const std::string& entry, int count)
{
    std::string text;
    text.reserve (entry.size() * (size_t) count);

    for (int i = 0; i < count; ++i)
        text += entry;

    return text;
}

/** The root holding `count` copies of `entry`. */
inline std::string manyElements (const std::string& root, const std::string& entry, int count = 500000)
{
    return "<" + root + ">" + repeated (entry, count) + "</" + root + ">";
}

/** Elements each with an attribute of a new name: JUCE pools every new name for the whole
    process, one insertion into a sorted array each. */
inline std::string elementsWithNewNames (int count)
{
    std::string text;

    for (int i = 0; i < count; ++i)
        text += "<e n" + std::to_string (i) + "=\"\"/>";

    return text;
}

/** One long attribute value followed by many references: JUCE as released copied the value
    read so far for each one (corrected in this build, so no longer a hostile part). */
inline std::string referencesInALongValue (int valueBytes = 200000, int references = 20000)
{
    return "<x v=\"" + std::string ((size_t) valueBytes, 'x') + repeated ("&amp;", references) + "\"/>";
}

/** A document type declaring one internal entity of 20,000 characters. */
inline std::string entityDeclaration (const std::string& root)
{
    return "<!DOCTYPE " + root + " [<!ENTITY e \"" + std::string (20000, 'x') + "\">]>";
}

/** A reader of one kind of document: its root, and what a real file of it holds many of,
    copies of `entry` between `entryListOpen` and `entryListClose`. */
struct Reader
{
    const char* root;
    const char* entryListOpen;
    const char* entry;
    const char* entryListClose;
};

struct Part
{
    std::string beforeRoot; // between the XML declaration and the root
    std::string insideRoot; // first thing inside the root
};

/** One kind of part, at the size that crashed or hung a host. A table of kinds holds only
    names: each test builds the part it puts in, so that no process pays for parts its test
    never reads. */
struct Kind
{
    const char* name;
    Part (*make) (const Reader& reader);
};

inline void PrintTo (const Kind& kind, std::ostream* out)
{
    *out << kind.name;
}

namespace Make
{
inline Part nested27400Levels (const Reader&)
{
    return {{}, nestedElements (27400)};
}

inline Part nested2000Levels (const Reader&)
{
    return {{}, nestedElements (2000)};
}

inline Part entityReferenced5000Times (const Reader& reader)
{
    return {entityDeclaration (reader.root), "<x>" + repeated ("&e;", 5000) + "</x>"};
}

inline Part attributes200000OnOneElement (const Reader&)
{
    return {{}, elementWithAttributes (200000)};
}

inline Part elements500000 (const Reader& reader)
{
    return {{}, reader.entryListOpen + repeated (reader.entry, 500000) + reader.entryListClose};
}

inline Part newNames60000 (const Reader&)
{
    return {{}, elementsWithNewNames (60000)};
}
} // namespace Make

/** Every kind that crashed or hung a host. */
inline constexpr Kind kinds[] = {
    {"Nested27400Levels", Make::nested27400Levels},
    {"Nested2000Levels", Make::nested2000Levels},
    {"EntityReferenced5000Times", Make::entityReferenced5000Times},
    {"Attributes200000OnOneElement", Make::attributes200000OnOneElement},
    {"Elements500000", Make::elements500000},
    {"NewNames60000", Make::newNames60000},
};

/** The document with the part put in; the document must have a root of that tag. */
inline std::string insert (std::string document, const std::string& root, const Part& part)
{
    const auto rootStart = document.find ("<" + root);
    const auto rootContent = document.find ('>', rootStart);

    if (rootStart == std::string::npos || rootContent == std::string::npos || document[rootContent - 1] == '/')
        return {};

    document.insert (rootContent + 1, part.insideRoot);
    document.insert (rootStart, part.beforeRoot);
    return document;
}
} // namespace HostileXml

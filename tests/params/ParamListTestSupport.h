/*
 * Lets tests drive rows and grouped content directly, without a window or a real mouse. Mouse
 * events are built by hand to be passed straight to a handler, and rows are added with indices
 * that follow their position. The reading helpers turn groups and rows into plain strings, which
 * compare simply and print readably when a check fails.
 */
#pragma once

#include "params/GroupedParamContent.h"

#include <cctype>
#include <string>
#include <vector>

/** Small helpers for driving the parameter list's components without a window. */
namespace ParamListTestSupport
{
/** A test-case name made of the letters and digits of a text, for parameterised tests. */
inline std::string caseName (const juce::String& text, size_t index)
{
    std::string name;

    // The text comes as UTF-8 bytes; the cast below keeps a byte above 127 from reaching isalnum
    // as a negative value, which is undefined.
    for (auto c : text.toStdString())
        if (std::isalnum ((unsigned char) c))
            name += c;

    // The index keeps names unique when two texts reduce to the same characters. An empty text at
    // index 5 gives "Case_5".
    return (name.empty() ? "Case" : name) + "_" + std::to_string (index);
}

inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                      juce::ModifierKeys mods = {})
{
    const auto now = juce::Time::getCurrentTime();
    // One position and time serve for both the event and its mouse-down, with one click and no
    // drag, so a handler sees a plain press.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component,
                             now, position, now, 1, false);
}

inline const juce::ModifierKeys kPlain{};
inline const juce::ModifierKeys kShift{juce::ModifierKeys::shiftModifier};
inline const juce::ModifierKeys kCommand{juce::ModifierKeys::commandModifier};
inline const juce::ModifierKeys kCommandShift{juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier};

inline void addRows (juce::OwnedArray<ParameterRowComponent>& rows, std::initializer_list<const char*> names)
{
    // The size is read before the row goes in, so an empty array gets indices 0, 1, 2 in order.
    for (auto* name : names)
        rows.add (std::make_unique<ParameterRowComponent> (name, name, rows.size()));
}

inline std::vector<std::string> groupNames (const GroupedParamContent& content)
{
    std::vector<std::string> names;

    for (const auto& group : content.groups)
        names.push_back (group.name.toStdString());

    return names;
}

inline std::vector<std::string> rowNames (const std::vector<ParameterRowComponent*>& rows)
{
    std::vector<std::string> names;

    for (auto* row : rows)
        names.push_back (row->name.toStdString());

    return names;
}

// The result points into the content's own groups, so don't keep it across a rebuild. An unknown
// name gives null.
inline const GroupedParamContent::Group* findGroup (const GroupedParamContent& content, const juce::String& name)
{
    for (const auto& group : content.groups)
        if (group.name == name)
            return &group;

    return nullptr;
}

/** The name of the group that holds the row with this name, or "" when none does. */
inline std::string groupOfRow (const GroupedParamContent& content, const juce::String& rowName)
{
    for (const auto& group : content.groups)
        for (auto* row : group.rows)
            if (row->name == rowName)
                return group.name.toStdString();

    return {};
}
} // namespace ParamListTestSupport

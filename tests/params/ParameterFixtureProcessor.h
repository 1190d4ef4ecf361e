/*
 * Gives a test a plug-in with a parameter list of its choosing, where the order of the add calls
 * decides the parameter indices.
 */
#pragma once

#include "FixedTextParameter.h"
#include "support/PlainProcessor.h"

#include <initializer_list>

/** An in-process plug-in whose parameters are given by the test, in order. */
class ParameterFixtureProcessor : public PlainProcessor<>
{
public:
    ParameterFixtureProcessor() = default;

    explicit ParameterFixtureProcessor (std::initializer_list<const char*> names)
    {
        for (auto* n : names)
            add (n);
    }

    FixedTextParameter& add (const juce::String& name, const juce::String& valueText = {},
                             const juce::String& label = {}, bool boolean = false)
    {
        auto parameter = std::make_unique<FixedTextParameter> (name, valueText, label, boolean);
        /* Taken before release() empties the pointer. The processor then owns the parameter, so
           the reference lasts as long as the processor does. */
        auto& added = *parameter;
        addParameter (parameter.release());
        return added;
    }
};

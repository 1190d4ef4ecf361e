// A host asks each built deliverable's edit controller which parameter a MIDI controller drives,
// for whatever bus, channel and controller number it likes (Steinberg's validator asks for 130).
// JUCE's wrapper keeps a table of channels by controllers; a question outside it has no answer.

#include "DeliverableBundles.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>

#include <dlfcn.h>

#include <cstring>
#include <string>
#include <tuple>

using namespace Steinberg;

namespace
{
using Bundle = DeliverableBundle;

struct Question
{
    const char* name;
    int32 bus;
    int16 channel;
    Vst::CtrlNumber controller;
    bool assigned;
};

const Question kQuestions[] = {
    {"FirstController", 0, 0, 0, true},
    {"Volume", 0, 0, Vst::kCtrlVolume, true},
    {"LastChannelPitchBend", 0, 15, Vst::kPitchBend, true},
    {"ControllerPastTheTable", 0, 0, Vst::kCountCtrlNumber, false},
    {"ControllerFarPastTheTable", 0, 0, 30000, false},
    {"ControllerNegative", 0, 0, -1, false},
    {"ChannelSixteen", 0, 16, Vst::kCtrlVolume, false},
    {"ChannelNegative", 0, -1, Vst::kCtrlVolume, false},
    {"SecondBus", 1, 0, Vst::kCtrlVolume, false},
    {"BusFive", 5, 0, Vst::kCtrlVolume, false},
    {"BusNegative", -1, 0, Vst::kCtrlVolume, false},
};

class DeliverableMidiMapping : public ::testing::TestWithParam<std::tuple<Bundle, Question>>
{
protected:
    void SetUp() override
    {
        // JUCE's host loads the module and enters it; the test then takes its factory as any
        // host would and pairs a component with its edit controller itself, since JUCE keeps
        // its own controller to itself.
        juce::String error;
        hosted = instantiateDeliverable (bundle(), error);
        ASSERT_NE (nullptr, hosted) << error;

        const auto libraries =
            juce::File (bundle().path).getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so");
        ASSERT_EQ (1, libraries.size());

        module = dlopen (libraries.getFirst().getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE (nullptr, module) << dlerror();

        using GetFactory = IPluginFactory* (*) ();
        const auto getFactory = reinterpret_cast<GetFactory> (dlsym (module, "GetPluginFactory"));
        ASSERT_NE (nullptr, getFactory);
        *factory.receive() = getFactory();
        ASSERT_NE (nullptr, factory.get());

        const auto failed = plugin.create (*factory.get(), nullptr);
        ASSERT_TRUE (failed.empty()) << failed;

        ASSERT_EQ (kResultOk, plugin.controller->queryInterface (Vst::IMidiMapping_iid, mapping.receive()));
    }

    void TearDown() override
    {
        mapping.reset();
        plugin.release();
        factory.reset();

        if (module != nullptr)
            dlclose (module);

        hosted.reset();
    }

    /** Whether the controller has a parameter of that id. */
    bool hasParameter (Vst::ParamID id) const
    {
        for (int32 i = 0; i < plugin.controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info{};

            if (plugin.controller->getParameterInfo (i, info) == kResultOk && info.id == id)
                return true;
        }

        return false;
    }

    static const Bundle& bundle() { return std::get<0> (GetParam()); }
    static const Question& question() { return std::get<1> (GetParam()); }

    std::unique_ptr<juce::AudioPluginInstance> hosted;
    void* module = nullptr;
    Held<IPluginFactory> factory;
    ComponentAndController plugin;
    Held<Vst::IMidiMapping> mapping;
};

std::string nameOf (const ::testing::TestParamInfo<DeliverableMidiMapping::ParamType>& info)
{
    return std::string (std::get<0> (info.param).name) + "_" + std::get<1> (info.param).name;
}
} // namespace

TEST_P (DeliverableMidiMapping, AssignmentOnlyWithinTheTable)
{
    constexpr Vst::ParamID untouched = 0xdeadbeef;
    Vst::ParamID id = untouched;
    const auto result =
        mapping->getMidiControllerAssignment (question().bus, question().channel, question().controller, id);

    if (question().assigned)
    {
        EXPECT_EQ (kResultTrue, result);
        EXPECT_TRUE (hasParameter (id)) << id;
    }
    else
    {
        EXPECT_EQ (kResultFalse, result);
    }
}

INSTANTIATE_TEST_SUITE_P (Questions, DeliverableMidiMapping,
                          ::testing::Combine (::testing::ValuesIn (kDeliverableBundles),
                                              ::testing::ValuesIn (kQuestions)),
                          nameOf);

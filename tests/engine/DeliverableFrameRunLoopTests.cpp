// A host that offers its run loop only through the frame of an editor it opens, as VST3 hosts on
// Linux may, loads each built deliverable itself, opens and closes Korvane's editor, and restores a
// project from a worker thread: when the call returns, the plug-in the project names plays and a
// save names it. The host's context offers no run loop, so once the editor's frame is gone the
// plug-in's messages run only if the plug-in runs them itself.

#include "DeliverableBundles.h"
#include "engine/PluginState.h"
#include "support/MessageLoop.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace Steinberg;

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 256;

bool sameIid (const TUID a, const TUID b)
{
    return std::memcmp (a, b, sizeof (TUID)) == 0;
}

/** The host's objects live as long as the test: references are not counted. */
#define KORVANE_TEST_UNCOUNTED                                                                                         \
    uint32 PLUGIN_API addRef() override                                                                                \
    {                                                                                                                  \
        return 1;                                                                                                      \
    }                                                                                                                  \
    uint32 PLUGIN_API release() override                                                                               \
    {                                                                                                                  \
        return 1;                                                                                                      \
    }

/** The host's application context: a name and nothing else, no run loop among it. */
class HostApplication final : public Vst::IHostApplication
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (sameIid (iid, FUnknown_iid) || sameIid (iid, Vst::IHostApplication_iid))
        {
            *obj = static_cast<Vst::IHostApplication*> (this);
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    KORVANE_TEST_UNCOUNTED

    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char16 text[] = u"Frame Run Loop Host";
        std::copy (std::begin (text), std::end (text), name);
        return kResultOk;
    }

    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kNotImplemented;
    }
};

/** The host's run loop, which its UI thread turns, and the editor's frame that offers it. */
class FrameWithRunLoop final : public IPlugFrame, public Linux::IRunLoop
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (sameIid (iid, FUnknown_iid) || sameIid (iid, IPlugFrame_iid))
        {
            *obj = static_cast<IPlugFrame*> (this);
            return kResultOk;
        }

        if (sameIid (iid, Linux::IRunLoop_iid))
        {
            *obj = static_cast<Linux::IRunLoop*> (this);
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    KORVANE_TEST_UNCOUNTED

    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
    {
        return view != nullptr && newSize != nullptr ? view->onSize (newSize) : kInvalidArgument;
    }

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        handlers.push_back ({handler, fd});
        return kResultOk;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        handlers.erase (std::remove_if (handlers.begin(), handlers.end(),
                                        [handler] (const Registration& r) { return r.handler == handler; }),
                        handlers.end());
        return kResultOk;
    }

    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override
    {
        timers.push_back ({handler, milliseconds, juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds});
        return kResultOk;
    }

    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        timers.erase (
            std::remove_if (timers.begin(), timers.end(), [handler] (const Timer& t) { return t.handler == handler; }),
            timers.end());
        return kResultOk;
    }

    /** One turn of the loop: calls the handlers of the descriptors that are ready and the timers
        that are due. A handler may register or unregister handlers while it runs. */
    void turn()
    {
        std::vector<pollfd> fds;

        for (const auto& r : handlers)
            fds.push_back ({r.fd, POLLIN, 0});

        if (fds.empty() || poll (fds.data(), fds.size(), 5) <= 0)
        {
            if (fds.empty())
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        else
        {
            const auto ready = handlers;

            for (size_t i = 0; i < fds.size(); ++i)
            {
                if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                    continue;

                const auto stillRegistered = std::any_of (
                    handlers.begin(), handlers.end(),
                    [&] (const Registration& r) { return r.handler == ready[i].handler && r.fd == ready[i].fd; });

                if (stillRegistered)
                {
                    ready[i].handler->onFDIsSet (ready[i].fd);
                    ++callsRun;
                }
            }
        }

        const auto now = juce::Time::getMillisecondCounter();
        const auto due = timers;

        for (const auto& t : due)
        {
            if (now < t.next)
                continue;

            for (auto& registered : timers)
                if (registered.handler == t.handler)
                    registered.next = now + (juce::uint32) registered.interval;

            t.handler->onTimer();
            ++callsRun;
        }
    }

    int calls() const { return callsRun; }

private:
    struct Registration
    {
        Linux::IEventHandler* handler;
        Linux::FileDescriptor fd;
    };

    struct Timer
    {
        Linux::ITimerHandler* handler;
        Linux::TimerInterval interval;
        juce::uint32 next;
    };

    std::vector<Registration> handlers;
    std::vector<Timer> timers;
    int callsRun = 0;
};

/** A stream over bytes in memory, as hosts hand a plug-in its state and take it back. */
class MemoryStream final : public IBStream
{
public:
    MemoryStream() = default;
    explicit MemoryStream (const juce::MemoryBlock& initial)
        : bytes (initial)
    {
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (sameIid (iid, FUnknown_iid) || sameIid (iid, IBStream_iid))
        {
            *obj = static_cast<IBStream*> (this);
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    KORVANE_TEST_UNCOUNTED

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const auto count = (int32) juce::jlimit<juce::int64> (0, numBytes, (juce::int64) bytes.getSize() - position);
        std::memcpy (buffer, juce::addBytesToPointer (bytes.getData(), position), (size_t) count);
        position += count;

        if (numBytesRead != nullptr)
            *numBytesRead = count;

        return kResultOk;
    }

    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        if (numBytes < 0)
            return kInvalidArgument;

        if ((size_t) (position + numBytes) > bytes.getSize())
            bytes.setSize ((size_t) (position + numBytes));

        bytes.copyFrom (buffer, (int) position, (size_t) numBytes);
        position += numBytes;

        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;

        return kResultOk;
    }

    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : (int64) bytes.getSize();
        position = juce::jlimit<int64> (0, (int64) bytes.getSize(), base + pos);

        if (result != nullptr)
            *result = position;

        return kResultOk;
    }

    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos != nullptr)
            *pos = position;

        return kResultOk;
    }

    const juce::MemoryBlock& data() const { return bytes; }

private:
    juce::MemoryBlock bytes;
    int64 position = 0;
};

/** What a block rendered with silent input sounds like. */
enum class Sound
{
    silence, // nothing hosted
    quarter, // every sample 0.25: the slow-state synth
    other    // anything else: the clock effect's ramp, the test instrument's tone
};

void PrintTo (Sound sound, std::ostream* os)
{
    *os << (sound == Sound::silence ? "silence" : sound == Sound::quarter ? "a quarter" : "something else");
}

/** One deliverable as the host loads it: its own module, factory, component and controller,
    prepared and processing, with no run loop in the host's context. */
class FrameRunLoopHost : public ::testing::TestWithParam<DeliverableBundle>
{
protected:
    void SetUp() override
    {
        const auto libraries =
            juce::File (GetParam().path).getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so");
        ASSERT_EQ (1, libraries.size());

        // Kept open to the end of the process, as a host keeps a plug-in's library.
        module = dlopen (libraries.getFirst().getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (nullptr, module) << dlerror();

        using Entry = bool (*) (void*);
        const auto entry = reinterpret_cast<Entry> (dlsym (module, "ModuleEntry"));
        ASSERT_NE (nullptr, entry);
        ASSERT_TRUE (entry (module));
        entered = true;

        using GetFactory = IPluginFactory* (*) ();
        const auto getFactory = reinterpret_cast<GetFactory> (dlsym (module, "GetPluginFactory"));
        ASSERT_NE (nullptr, getFactory);
        *factory.receive() = getFactory();
        ASSERT_NE (nullptr, factory.get());

        Held<IPluginFactory3> factory3;
        ASSERT_EQ (kResultOk, factory->queryInterface (IPluginFactory3_iid, factory3.receive()));
        factory3->setHostContext (&application);

        const auto failed = plugin.create (*factory.get(), &application);
        ASSERT_TRUE (failed.empty()) << failed;

        ASSERT_EQ (kResultOk, plugin.component->queryInterface (Vst::IAudioProcessor_iid, processor.receive()));
        hasInput = plugin.component->getBusCount (Vst::kAudio, Vst::kInput) > 0;

        Vst::SpeakerArrangement stereo[] = {Vst::SpeakerArr::kStereo};
        ASSERT_EQ (kResultTrue, processor->setBusArrangements (stereo, hasInput ? 1 : 0, stereo, 1));

        plugin.component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);

        if (hasInput)
            plugin.component->activateBus (Vst::kAudio, Vst::kInput, 0, true);

        if (plugin.component->getBusCount (Vst::kEvent, Vst::kInput) > 0)
            plugin.component->activateBus (Vst::kEvent, Vst::kInput, 0, true);

        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, kBlockSize, kSampleRate};
        ASSERT_EQ (kResultOk, processor->setupProcessing (setup));
        ASSERT_EQ (kResultOk, plugin.component->setActive (true));
        processor->setProcessing (true);
        processing = true;
    }

    void TearDown() override
    {
        if (processing)
        {
            processor->setProcessing (false);
            plugin.component->setActive (false);
        }

        processor.reset();
        plugin.release();
        factory.reset();

        if (entered)
            if (const auto exit = reinterpret_cast<bool (*)()> (dlsym (module, "ModuleExit")))
                exit();
    }

    /** One block with silent input, as the host's audio thread renders it. */
    Sound renderBlock()
    {
        std::vector<float> in[2], out[2];
        float* inputs[2];
        float* outputs[2];

        for (int channel = 0; channel < 2; ++channel)
        {
            in[channel].assign (kBlockSize, 0.0f);
            out[channel].assign (kBlockSize, -1.0f);
            inputs[channel] = in[channel].data();
            outputs[channel] = out[channel].data();
        }

        Vst::AudioBusBuffers inputBus;
        inputBus.numChannels = 2;
        inputBus.channelBuffers32 = inputs;
        Vst::AudioBusBuffers outputBus;
        outputBus.numChannels = 2;
        outputBus.channelBuffers32 = outputs;

        Vst::ProcessData data;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = kBlockSize;
        data.numInputs = hasInput ? 1 : 0;
        data.inputs = hasInput ? &inputBus : nullptr;
        data.numOutputs = 1;
        data.outputs = &outputBus;

        if (processor->process (data) != kResultOk)
            return Sound::other;

        const auto everySampleIs = [&] (float value)
        {
            for (const auto& channel : out)
                for (const auto sample : channel)
                    if (sample != value)
                        return false;

            return true;
        };

        return everySampleIs (0.25f) ? Sound::quarter : everySampleIs (0.0f) ? Sound::silence : Sound::other;
    }

    /** Korvane's state as the host saves it. */
    std::optional<PluginState> save()
    {
        MemoryStream stream;

        if (plugin.component->getState (&stream) != kResultOk)
            return std::nullopt;

        return PluginState::readFrom (stream.data().getData(), (int) stream.data().getSize());
    }

    /** A state of Korvane's that names the plug-in. */
    static juce::MemoryBlock stateNaming (const juce::PluginDescription& description)
    {
        PluginState state;
        state.description = description;
        state.hasPlugin = true;
        juce::MemoryBlock blob;
        EXPECT_TRUE (state.writeTo (blob));
        return blob;
    }

    tresult restore (const juce::MemoryBlock& blob)
    {
        MemoryStream stream (blob);
        return plugin.component->setState (&stream);
    }

    /** Restores on the host's UI thread, turning its run loop until the plug-in plays. */
    bool restoreAndAwait (const juce::PluginDescription& description, Sound sound)
    {
        restore (stateNaming (description));

        for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) kMessageLoopDeadlineMs;
             juce::Time::getMillisecondCounter() < end;)
        {
            if (renderBlock() == sound)
                return true;

            frame.turn();
        }

        return false;
    }

    /** Opens Korvane's editor with the frame, turns the host's run loop until the plug-in's
        messages have run through it, does what is asked while the editor is open, and closes
        the editor. */
    void openAndCloseEditor (const std::function<void()>& whileOpen = {})
    {
        juce::Component parent;
        parent.setSize (400, 300);
        parent.addToDesktop (0);
        parent.setVisible (true);

        Held<IPlugView> view;
        *view.receive() = plugin.controller->createView (Vst::ViewType::kEditor);
        ASSERT_NE (nullptr, view.get());
        ASSERT_EQ (kResultTrue, view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID));
        view->setFrame (&frame);
        ASSERT_EQ (kResultTrue, view->attached (parent.getWindowHandle(), kPlatformTypeX11EmbedWindowID));

        const auto before = frame.calls();
        EXPECT_TRUE (runMessageLoopUntil (
            [&]
            {
                frame.turn();
                return frame.calls() > before + 5;
            }))
            << "the plug-in's messages never ran through the frame's run loop";

        if (whileOpen)
            whileOpen();

        view->removed();
        view->setFrame (nullptr);
    }

    HostApplication application;
    FrameWithRunLoop frame;
    void* module = nullptr;
    bool entered = false;
    bool processing = false;
    bool hasInput = false;
    Held<IPluginFactory> factory;
    ComponentAndController plugin;
    Held<Vst::IAudioProcessor> processor;
};
} // namespace

TEST_P (FrameRunLoopHost, RestoreFromAWorkerThreadAfterTheEditorClosedIsInPlaceWhenTheCallReturns)
{
    const auto slowSynth = TestPlugins::describe ("KorvaneTestSlowState", 1);
    const auto clock = TestPlugins::describe ("KorvaneTestClock");
    ASSERT_EQ (Sound::silence, renderBlock());

    // Both plug-ins are loaded once first, so the restore below loads one already examined and
    // takes no longer than a load.
    ASSERT_TRUE (restoreAndAwait (slowSynth, Sound::quarter));
    ASSERT_TRUE (restoreAndAwait (clock, Sound::other));

    // Twice: the plug-in's messages go over to the host's loop with the frame and back each time.
    openAndCloseEditor();
    openAndCloseEditor();

    const auto blob = stateNaming (slowSynth);
    tresult restored = kInternalError;
    Sound heard = Sound::other;
    std::optional<PluginState> saved;

    // The host's UI thread turns its run loop while the worker restores, renders and saves.
    std::atomic<bool> done{false};
    std::thread worker (
        [&]
        {
            restored = restore (blob);
            heard = renderBlock();
            saved = save();
            done = true;
        });

    while (!done)
        frame.turn();

    worker.join();

    EXPECT_EQ (kResultOk, restored);
    EXPECT_EQ (Sound::quarter, heard) << "the plug-in the project names does not play";
    ASSERT_TRUE (saved.has_value());
    EXPECT_TRUE (saved->hasPlugin);
    EXPECT_EQ (slowSynth.name, saved->description.name);
}

// A plug-in made with JUCE makes its editor under its own message manager's lock, and its messages
// run on whichever thread ran them last: the host's, while Korvane's editor is open. Korvane's
// editor, opened again, makes the hosted editor on the host's thread and must find that lock.
TEST_P (FrameRunLoopHost, EditorOpensAgainWhileAPluginMadeWithJuceIsHosted)
{
    const auto instrument = TestPlugins::describe ("KorvaneTestInstrument");

    openAndCloseEditor (
        [&]
        {
            // As a load from the window: on the host's thread, now the message thread.
            restore (stateNaming (instrument));
            EXPECT_TRUE (runMessageLoopUntil (
                [&]
                {
                    frame.turn();
                    return renderBlock() == Sound::other;
                }));
        });

    openAndCloseEditor();
    EXPECT_EQ (Sound::other, renderBlock());
}

INSTANTIATE_TEST_SUITE_P (Built, FrameRunLoopHost, ::testing::ValuesIn (kDeliverableBundles),
                          [] (const auto& info) { return std::string (info.param.name); });

#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

/** The program PresetStoreProgram running beside the test on the same home (it inherits the
    test's environment), driven one command at a time. Killed when this goes. */
class OtherPresetProgram
{
public:
    OtherPresetProgram()
    {
        int toChild[2] = {-1, -1};
        int fromChild[2] = {-1, -1};

        if (::pipe (toChild) != 0 || ::pipe (fromChild) != 0)
            return;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, toChild[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2 (&actions, fromChild[1], STDOUT_FILENO);

        for (const int end : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
            posix_spawn_file_actions_addclose (&actions, end);

        char* argv[] = {const_cast<char*> (KORVANE_PRESET_STORE_PROGRAM), nullptr};
        started = ::posix_spawn (&pid, argv[0], &actions, nullptr, argv, environ) == 0;
        posix_spawn_file_actions_destroy (&actions);

        ::close (toChild[0]);
        ::close (fromChild[1]);
        input = toChild[1];
        output = fromChild[0];

        started = started && readLine (60000) == "ready";
    }

    ~OtherPresetProgram()
    {
        if (input >= 0)
            ::close (input);

        kill();

        if (output >= 0)
            ::close (output);
    }

    OtherPresetProgram (const OtherPresetProgram&) = delete;
    OtherPresetProgram& operator= (const OtherPresetProgram&) = delete;

    bool isRunning() const { return started && pid > 0; }

    /** Sends the command without waiting for its answer. */
    bool send (const juce::String& command)
    {
        const auto line = (command + "\n").toStdString();
        return input >= 0 && ::write (input, line.data(), line.size()) == (ssize_t) line.size();
    }

    /** The next line of the program's answers; empty when none came within the time. */
    juce::String readLine (int timeoutMs = 60000)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        for (;;)
        {
            if (const auto end = pending.find ('\n'); end != std::string::npos)
            {
                const auto line = pending.substr (0, end);
                pending.erase (0, end + 1);
                return juce::String (line);
            }

            const auto now = juce::Time::getMillisecondCounter();

            if (output < 0 || now >= deadline)
                return {};

            pollfd ready{output, POLLIN, 0};

            if (::poll (&ready, 1, (int) (deadline - now)) <= 0)
                continue;

            char buffer[4096];
            const auto got = ::read (output, buffer, sizeof (buffer));

            if (got > 0)
                pending.append (buffer, (size_t) got);
            else if (got == 0 || errno != EINTR)
                return {};
        }
    }

    /** Sends the command and waits for its answer. */
    juce::String ask (const juce::String& command) { return send (command) ? readLine() : juce::String(); }

    /** Kills the program at once, wherever it is, and waits for it to be gone. */
    void kill()
    {
        if (pid <= 0)
            return;

        ::kill (pid, SIGKILL);

        while (::waitpid (pid, nullptr, 0) < 0 && errno == EINTR)
        {
        }

        pid = -1;
    }

private:
    pid_t pid = -1;
    bool started = false;
    int input = -1;
    int output = -1;
    std::string pending;
};

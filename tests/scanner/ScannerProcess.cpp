/*
 * Runs the scanner program as a child process and collects what it writes to standard output, in
 * two ways. One goes through juce::ChildProcess with a time limit and kills a child that overruns
 * it; the other calls posix_spawn and waitpid directly, waits without limit and can tell an exit
 * from a death by signal. Both put the program's path in front of the caller's arguments and hand
 * back a result whose started flag stays false when no child was launched.
 */
#include "ScannerProcess.h"

#include "support/TestPaths.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
juce::StringArray withProgram (const juce::StringArray& arguments)
{
    juce::StringArray commandLine (TestPaths::scanner().getFullPathName());
    commandLine.addArray (arguments);
    return commandLine;
}

void readAll (juce::ChildProcess& process, juce::MemoryBlock& destination)
{
    // With false the stream replaces what destination held; its destructor trims the block to the
    // bytes written.
    juce::MemoryOutputStream stream (destination, false);
    char buffer[4096];

    for (;;)
    {
        const auto numRead = process.readProcessOutput (buffer, (int) sizeof (buffer));

        if (numRead <= 0)
            break;

        stream.write (buffer, (size_t) numRead);
    }
}
} // namespace

ScannerRun runScanner (const juce::StringArray& arguments, int maxWaitMs)
{
    ScannerRun run;
    juce::ChildProcess process;
    run.started = process.start (withProgram (arguments), juce::ChildProcess::wantStdOut);

    if (!run.started)
        return run;

    // The documents are far smaller than a pipe's buffer, so waiting before reading cannot
    // block the child in its write.
    run.endedByItself = process.waitForProcessToFinish (maxWaitMs);

    if (!run.endedByItself)
        process.kill();

    readAll (process, run.output);
    run.exitCode = process.getExitCode();
    return run;
}

ProcessEnd runScannerAndWait (const juce::StringArray& arguments)
{
    ProcessEnd end;
    const auto commandLine = withProgram (arguments);

    std::vector<char*> argv;

    // The pointers lead into the strings of commandLine, which must stay alive and unchanged until
    // posix_spawn has returned.
    for (const auto& argument : commandLine)
        argv.push_back (const_cast<char*> (argument.toRawUTF8()));

    argv.push_back (nullptr);

    int pipeEnds[2] = {};

    if (pipe (pipeEnds) != 0)
        return end;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addclose (&actions, pipeEnds[0]);
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose (&actions, pipeEnds[1]);

    pid_t pid = 0;
    end.started = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy (&actions);
    // The parent must drop its own write end, or the read below would never see the end of the
    // output.
    close (pipeEnds[1]);

    if (end.started)
    {
        char buffer[4096];

        // Output is drained before waitpid: a child that fills the pipe would otherwise block in
        // its write and never exit.
        for (;;)
        {
            const auto numRead = read (pipeEnds[0], buffer, sizeof (buffer));

            if (numRead > 0)
                end.output.append (buffer, (size_t) numRead);
            else if (numRead == 0 || errno != EINTR)
                break;
        }

        int status = 0;

        while (waitpid (pid, &status, 0) < 0 && errno == EINTR)
        {
        }

        end.exited = WIFEXITED (status);
        end.exitStatus = end.exited ? WEXITSTATUS (status) : -1;
        end.killedBySignal = WIFSIGNALED (status);
        end.signal = end.killedBySignal ? WTERMSIG (status) : 0;
    }

    close (pipeEnds[0]);
    return end;
}

/*
 * Child processes are started through one posix_spawnp helper, with files standing in for a
 * terminal, and their exit status is collected in one of two ways. runProgram blocks until its
 * child ends, then reads the temporary files back and deletes them. BackgroundProgram keeps the
 * child's id and polls it, so a test can go on meanwhile; its `finished` flag records that the
 * child has been reaped, after which the id must not be waited on or killed again.
 */
#include "ProgramRun.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

extern char** environ;

namespace lumenfold::test
{
CommandLine::CommandLine (const std::string& program, const juce::StringArray& arguments)
{
    strings.push_back (program);
    for (const auto& argument : arguments)
        strings.push_back (argument.toStdString());

    // Pointers are taken only once every string is in place: a later push_back could move the
    // strings and leave these dangling. The closing null is how exec finds the end of the
    // arguments.
    for (auto& text : strings)
        pointers.push_back (text.data());
    pointers.push_back (nullptr);
}

namespace
{
/** Starts the program in the folder with no input, its output (and, if a file is named, its
    errors) in files; the child's id, or -1 if it could not be started. */
pid_t startProgram (const std::string& program, const juce::StringArray& arguments, const juce::File& folder,
                    const juce::File& outFile, const juce::File* errFile)
{
    const CommandLine commandLine (program, arguments);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, outFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (errFile != nullptr)
        posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, errFile->getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    // The child inherits this process's working folder, so it is switched just for the spawn and
    // put back whether or not that succeeds. The switch is process-wide: other threads see it too.
    const auto previous = juce::File::getCurrentWorkingDirectory();
    folder.setAsCurrentWorkingDirectory();
    pid_t child = -1;
    // posix_spawnp returns an error number and may leave the id unspecified, hence the reset to -1
    // that callers test for.
    if (posix_spawnp (&child, commandLine.program(), &actions, nullptr, commandLine.argv(), environ) != 0)
        child = -1;
    previous.setAsCurrentWorkingDirectory();
    posix_spawn_file_actions_destroy (&actions);
    return child;
}
} // namespace

RunResult runProgram (const std::string& program, const juce::StringArray& arguments,
                      const juce::File& workingDirectory)
{
    const auto outFile = juce::File::createTempFile (".out"), errFile = juce::File::createTempFile (".err");
    const auto child = startProgram (program, arguments, workingDirectory, outFile, &errFile);

    RunResult result;
    int status = 0;

    rusage usage {};

    // wait4 also fills in the resource usage of this one child. The check on the id matters, as
    // waiting for -1 would mean any child. A failed start or death by signal leaves exitCode at
    // -1.
    if (child > 0 && wait4 (child, &status, 0, &usage) == child && WIFEXITED (status))
        result.exitCode = WEXITSTATUS (status);

    result.peakResidentKilobytes = usage.ru_maxrss;

    result.out = outFile.loadFileAsString().toStdString();
    result.err = errFile.loadFileAsString().toStdString();
    outFile.deleteFile();
    errFile.deleteFile();
    return result;
}

std::string withoutCarriageReturns (std::string text)
{
    text.erase (std::remove (text.begin(), text.end(), '\r'), text.end());
    return text;
}

// `output` is declared before `child`, so it is ready when the spawn uses it. With no error file,
// the program's errors go wherever the test's own go.
BackgroundProgram::BackgroundProgram (const std::string& program, const juce::StringArray& arguments, const juce::File& folder)
    : output (folder.getChildFile ("background.out")),
      child (startProgram (program, arguments, folder, output, nullptr))
{
}

BackgroundProgram::~BackgroundProgram()
{
    if (child > 0 && ! finished)
    {
        // The wait after the kill reaps the child, so no zombie is left behind.
        kill (child, SIGKILL);
        waitpid (child, nullptr, 0);
    }
}

int BackgroundProgram::waitForExit (std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;

    while (child > 0 && ! finished && std::chrono::steady_clock::now() < deadline)
    {
        int status = 0;

        // WNOHANG gives 0 while the child runs, and its id once, when it has ended. The status is
        // therefore stored, and a later call returns it without waiting again.
        if (waitpid (child, &status, WNOHANG) == child)
        {
            finished = true;
            exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        }
        else
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }

    return finished ? exitCode : -1;
}
} // namespace lumenfold::test

#pragma once

/*  Running a program the way a user does from a shell: arguments, a working folder, no
    terminal, and its output, errors and exit status afterwards. */

#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace lumenfold::test
{
struct RunResult
{
    int exitCode = -1;
    std::string out, err;
    long peakResidentKilobytes = 0;   // the most memory the program held at once
};

/** The program (a path, or a name looked up on PATH) and its arguments as exec wants them,
    built before any fork. */
class CommandLine
{
public:
    CommandLine (const std::string& program, const juce::StringArray& arguments);

    CommandLine (const CommandLine&) = delete;
    CommandLine& operator= (const CommandLine&) = delete;

    const char* program() const { return strings.front().c_str(); }
    char* const* argv() const { return pointers.data(); }

private:
    std::vector<std::string> strings;
    std::vector<char*> pointers;
};

/** Runs the program to its end with no input and its output and errors in files. */
RunResult runProgram (const std::string& program, const juce::StringArray& arguments,
                      const juce::File& workingDirectory);

/** Text as a Windows program writes it, with its line ends made Unix ones. */
std::string withoutCarriageReturns (std::string text);

/** A program started in the background, its output in a file; ended if still running when
    this object goes. */
class BackgroundProgram
{
public:
    BackgroundProgram (const std::string& program, const juce::StringArray& arguments, const juce::File& folder);
    ~BackgroundProgram();

    BackgroundProgram (const BackgroundProgram&) = delete;
    BackgroundProgram& operator= (const BackgroundProgram&) = delete;

    /** The exit status, or -1 if the program is still running after the given time (or was
        ended by a signal: stillRunning() tells them apart). */
    int waitForExit (std::chrono::seconds limit);

    bool stillRunning() const { return child > 0 && ! finished; }

    std::string out() const { return withoutCarriageReturns (output.loadFileAsString().toStdString()); }

private:
    juce::File output;
    pid_t child = -1;
    bool finished = false;
    int exitCode = -1;
};
} // namespace lumenfold::test

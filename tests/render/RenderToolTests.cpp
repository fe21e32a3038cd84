/*  lumenfold-render end to end: the program is run as a user runs it, on WAV files written
    here, and its output files, messages and exit codes are checked. */

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include "presets/FactoryPresetTable.h"
#include "HostileStates.h"
#include "PictureDifferences.h"
#include "ProgramRun.h"
#include "ScratchFolder.h"
#include "Signals.h"
#include "Vst3PresetFiles.h"
#include "WavFiles.h"

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace
{
using namespace lumenfold::test;

// The tool's own folder plays no part in these tests: callers pass bare names such as "in.wav" and
// look for the results in workingDirectory, so the program has to run there.
RunResult runTool (const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    return runProgram (LUMENFOLD_RENDER_TOOL, arguments, workingDirectory);
}

/** Runs the program on a pseudo-terminal and returns everything it showed there. */
std::string runOnTerminal (const juce::StringArray& arguments, const juce::File& workingDirectory, int& exitCode)
{
    // The argument array and the directory's path are made before the fork. Between fork and exec
    // the child should keep to plain system calls, since another thread of the parent may have
    // held a lock, the allocator's for instance, when it was copied.
    const CommandLine commandLine (LUMENFOLD_RENDER_TOOL, arguments);
    const auto directory = workingDirectory.getFullPathName().toStdString();
    int terminal = -1;
    // forkpty gives the child the pseudo-terminal as its standard input, output and error, so the
    // program finds itself on a real terminal, and what it writes to either output arrives mixed
    // in one stream. The parent gets the other end in terminal.
    const auto child = forkpty (&terminal, nullptr, nullptr, nullptr);

    if (child == 0)
    {
        // The folder is changed before the program is started, because relative file names in the
        // arguments count from it. execv comes back only when it fails.
        if (chdir (directory.c_str()) == 0)
            execv (commandLine.program(), commandLine.argv());

        // Reached when the folder or the program could not be opened. _exit, unlike exit, skips
        // the exit handlers and the buffered output the child copied from the test process, which
        // would otherwise appear twice. The caller sees 127, the shell's code for a command it
        // cannot find.
        _exit (127);
    }

    std::string shown;
    char chunk[4096];

    // Reading has to go on while the program runs: a pseudo-terminal buffers little, and a program
    // whose output nobody takes would block in its write and never finish.
    for (;;)
    {
        pollfd wait { terminal, POLLIN, 0 };

        // The limit of 60 seconds is for one wait, not for the whole run: each piece of output
        // starts it afresh, so a long render that keeps drawing its bar is not cut off.
        if (poll (&wait, 1, 60000) <= 0)
            break;

        const auto got = read (terminal, chunk, sizeof (chunk));

        // Both results end the loop: once the last user of the terminal has closed it, Linux
        // answers the read with an error (EIO) where a pipe would give 0.
        if (got <= 0)
            break;  // the program has exited and closed the terminal

        // The count is passed along because read puts no terminating zero after the bytes.
        shown.append (chunk, (size_t) got);
    }

    int status = 0;
    // The child is collected before the terminal is closed. Closing first would hang up on a
    // program that is still running and could end it by SIGHUP, which would show up here as a
    // wrong exit code.
    waitpid (child, &status, 0);
    // A program ended by a signal has no exit code; -1 stands for that, so it cannot pass for a
    // success or for an ordinary error code.
    exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    close (terminal);
    return shown;
}

// One level for all channels together: the squares are pooled before the mean is taken, so a
// stereo buffer with 1.0 throughout one channel and silence in the other gives sqrt (1/2), about
// 0.71. The range must lie inside the buffer, and length and the channel count must not be 0, or
// the division gives NaN.
double rms (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    double sum = 0;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int n = start; n < start + length; ++n)
            sum += (double) buffer.getSample (c, n) * buffer.getSample (c, n);

    return std::sqrt (sum / (buffer.getNumChannels() * (double) length));
}

double decibels (double gain) { return 20.0 * std::log10 (std::max (gain, 1.0e-12)); }

/** A 48 kHz integer WAV file as a header may describe one: the format's fields as given, the
    data chunk claiming dataBytes, and then as many bytes of a quiet tone as are present. */
juce::MemoryBlock wavWithHeader (int channels, int bits, int blockAlign, juce::uint32 dataBytes, size_t bytesPresent)
{
    // The header is 44 bytes long, and the RIFF size counts what follows its first 8, hence 36 +
    // dataBytes. The sum is unsigned and wraps: a claim of 0xfffffff0 bytes leaves 20 in that
    // field. Nothing here checks the fields against each other, so a caller can describe a file
    // that contradicts itself.
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4); out.writeInt ((int) (36 + dataBytes)); out.write ("WAVEfmt ", 8); out.writeInt (16);
    out.writeShort (1); out.writeShort ((short) channels); out.writeInt (48000); out.writeInt (48000 * blockAlign);
    out.writeShort ((short) blockAlign); out.writeShort ((short) bits); out.write ("data", 4); out.writeInt ((int) dataBytes);

    // Written as 16-bit values whatever bits says, so for other depths just the header is
    // meaningful. Halving i gives two neighbouring values the same phase: values 0 and 1 take sin
    // (0), values 2 and 3 sin (0.05), which in a stereo file is the same tone on both channels. An
    // odd last byte is left out.
    for (size_t i = 0; i < bytesPresent / 2; ++i)
        out.writeShort ((short) (3000.0 * std::sin ((double) (i / 2) * 0.05)));

    return out.getMemoryBlock();
}

// Common ground for the tests: a scratch folder, the program run inside it, and its results read
// back. GoogleTest builds a new object for each test, so no test sees another's members. Use run()
// where a failure or a warning is expected, and render() where the program must succeed without a
// word.
class RenderTool : public ::testing::Test
{
protected:
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    // Runs in the same folder that file() looks in, so a bare name in the arguments and file()
    // with that name mean the same file.
    RunResult run (const juce::StringArray& arguments) const { return runTool (arguments, folder); }

    /** Renders and reads back the result, failing the test if the program fails. */
    Audio render (juce::StringArray arguments, const juce::String& outputName)
    {
        // The array was taken by value, so these additions do not reach the caller, who can go on
        // using one list for several renders.
        arguments.addArray ({ "-o", outputName, "--quiet" });
        const auto result = run (arguments);
        // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
        // function that returns one.
        EXPECT_EQ (result.exitCode, 0) << result.err;
        // Warnings go to standard error even with --quiet, so a render that clips, for example,
        // fails here although its exit code is 0.
        EXPECT_EQ (result.err, "");
        return readWav (file (outputName));
    }

    // Names of files and folders directly in the scratch folder, for comparing the folder before
    // and after a run. It notices what was added, removed or renamed, but not changed contents;
    // tests that care about those read the files as well.
    juce::StringArray folderContents() const
    {
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getFileName());
        // A directory is listed in no particular order, so without sorting two equal folders could
        // compare as different.
        names.sort (false);
        return names;
    }

    // Must stay above folder: members are initialised in the order they are declared, and folder
    // refers to what this one returns.
    ScratchFolder scratch { "lumenfold-render-test" };
    const juce::File& folder = scratch.get();
};

// Renders an impulse with and without echoes and looks for the first sample that differs. The
// distance follows from the reference engine's arithmetic: at time 0 the length is 5000 * 0 + 100
// = 100 samples, and the line is read 2 samples further back, so an impulse at 1000 comes back at
// 1102.
TEST_F (RenderTool, FirstEchoArrives102SamplesAfterTheImpulse)
{
    writeWav (file ("impulse.wav"), impulse (2, 24000, 1000), 48000.0, 32);

    // The float format keeps small differences that rounding to integers could hide, and a tail of
    // 0 makes the output as long as the input. With decay at 0 the echo's feedback is 0 too.
    const juce::StringArray common { "impulse.wav", "--format", "float32", "--tail", "0",
                                     "--set", "decay=0", "--set", "amount=0", "--set", "time=0" };
    auto dry = common, echoed = common;
    dry.addArray ({ "--set", "delayAmount=0" });
    echoed.addArray ({ "--set", "delayAmount=1" });

    const auto without = render (dry, "dry.wav");
    const auto with = render (echoed, "echoed.wav");
    ASSERT_EQ (with.samples.getNumSamples(), 24000);
    ASSERT_EQ (without.samples.getNumSamples(), 24000);

    for (int c = 0; c < 2; ++c)
    {
        // Stays -1 if the two renders never differ, which then fails the check with a value that
        // says so. Exact comparison is right here: up to the echo both runs do the same arithmetic
        // on the same input.
        int firstDifference = -1;

        for (int n = 0; n < 24000 && firstDifference < 0; ++n)
            if (with.samples.getSample (c, n) != without.samples.getSample (c, n))
                firstDifference = n;

        EXPECT_EQ (firstDifference, 1000 + 102) << "channel " << c;
    }
}

TEST_F (RenderTool, AMovedKnobStartsAtItsFirstValueAndMovesOnBlockByBlock)
{
    // The shimmer moved from 0 to 1 over the input: the first block is the render with the
    // shimmer at 0, and the echoes grow from there.
    writeWav (file ("noise.wav"), noise (2, 24000, 5, 0.3f), 48000.0, 32);
    // With time at 0 the first echoes return after 102 samples, well inside the first 512, so a
    // shimmer that did not start at 0 would already be heard in the part that must be identical.
    const juce::StringArray common { "noise.wav", "--format", "float32", "--tail", "0", "--set", "time=0" };
    auto still = common, moving = common;
    still.addArray ({ "--set", "shimmer=0" });
    moving.addArray ({ "--move", "shimmer=0:1" });

    const auto without = render (still, "still.wav");
    const auto moved = render (moving, "moving.wav");
    ASSERT_EQ (moved.samples.getNumSamples(), 24000);

    // Sums the squared differences of the left channel over [from, to). As no term is negative, a
    // sum of exactly 0 means that the samples are all equal.
    auto energyOfTheDifference = [&] (int from, int to)
    {
        double sum = 0.0;

        for (int n = from; n < to; ++n)
            sum += std::pow (moved.samples.getSample (0, n) - without.samples.getSample (0, n), 2.0);

        return sum;
    };

    EXPECT_EQ (energyOfTheDifference (0, 512), 0.0);
    // Both stretches are 4000 samples long, so their sums compare directly. The second lies at the
    // end of the move, where the shimmer is near 1. The factor of 100 in energy is a factor of 10
    // in amplitude.
    EXPECT_GT (energyOfTheDifference (20000, 24000), 100.0 * energyOfTheDifference (512, 4512));
}

TEST_F (RenderTool, DefaultSettingsKeepTheLevelAndAddATail)
{
    constexpr int length = 96000;
    writeWav (file ("noise.wav"), noise (2, length, 7, 0.25f), 48000.0, 24);

    const auto out = render ({ "noise.wav" }, "out.wav");
    // ASSERT, because the levels below are measured over the first length samples of the output
    // and need them to be there.
    ASSERT_GT (out.samples.getNumSamples(), length) << "a tail follows the input";
    EXPECT_EQ (out.sampleRate, 48000.0);
    // No --format was given, so this also fixes the default for a 24-bit input: 24-bit integers
    // out.
    EXPECT_EQ (out.bits, 24u);
    EXPECT_FALSE (out.isFloat);
    EXPECT_TRUE (allFinite (out.samples));

    // The input is made again by the same call instead of being kept, which relies on noise()
    // giving the same samples for the same arguments. The output is measured over the input's
    // length alone; the fading tail would pull its level down.
    const auto inputLevel = decibels (rms (noise (2, length, 7, 0.25f), 0, length));
    const auto outputLevel = decibels (rms (out.samples, 0, length));
    // 9 dB either way is a factor of about 2.8 in amplitude: wide enough for the effect's
    // colouring, narrow enough to catch a lost or a runaway signal.
    EXPECT_NEAR (outputLevel, inputLevel, 9.0) << "input " << inputLevel << " dB, output " << outputLevel << " dB";
}

TEST_F (RenderTool, DefaultTailLetsEchoesAndReverbDieAway)
{
    constexpr int length = 48000;
    writeWav (file ("noise.wav"), noise (1, length, 7, 0.5f), 48000.0, 16);

    // The slow case for the tail's length. In the reference engine, decay 1 feeds 0.9 of each echo
    // back, a loss of about 0.92 dB a pass, so a fall of 80 dB takes some 87 passes.
    const auto out = render ({ "noise.wav", "--format", "float32", "--set", "shimmer=1", "--set", "shadow=1",
                               "--set", "decay=1", "--set", "scatter=1" }, "out.wav");
    ASSERT_EQ (out.samples.getNumChannels(), 1) << "a mono file stays mono";

    const auto total = out.samples.getNumSamples();
    // Has to hold before the levels are read: the last check reaches back 4800 samples from the
    // end, and the one before it reads 4800 samples from the input's end onwards.
    ASSERT_GT (total, length + 48000) << "echoes at full decay ring for well over a second";
    EXPECT_TRUE (allFinite (out.samples));
    EXPECT_GT (decibels (rms (out.samples, length, 4800)), -40.0) << "still ringing when the input stops";
    // The start of the tail is judged by its RMS, but its last 0.1 s by its peak, the stricter
    // measure: one sample above 0.0001 fails it. A tail cut off while still sounding is caught
    // here.
    EXPECT_LT (decibels (out.samples.getMagnitude (total - 4800, 4800)), -80.0) << "died away by the end";
}

TEST_F (RenderTool, ImpressionToneSoundsFromTheFirstBlock)
{
    // The renderer sets every value before it prepares the plug-in, as hosts restore a project.
    writeWav (file ("in.wav"), noise (2, 20000, 5, 0.3f), 48000.0, 24);

    // The two runs differ in the tone alone, so any difference between the files comes from it. If
    // the value were taken up too late or not at all, both would render alike.
    for (const auto* tone : { "0", "1" })
    {
        const auto result = run ({ "in.wav", "-o", juce::String ("tone-") + tone + ".wav", "--quiet", "--format", "float32",
                                   "--set", "impression=1", "--set", juce::String ("tone=") + tone });
        ASSERT_EQ (result.exitCode, 0) << result.err;
    }

    // Compared as whole files, header included; one differing byte is enough.
    juce::MemoryBlock low, high;
    file ("tone-0.wav").loadFileAsData (low);
    file ("tone-1.wav").loadFileAsData (high);
    EXPECT_FALSE (low == high) << "impression tone 1 renders as impression tone 0";
}

TEST_F (RenderTool, SavedStateRendersIdentically)
{
    writeWav (file ("in.wav"), noise (2, 30000, 7, 0.3f), 44100.0, 24);

    // The state is saved by the same run that renders first.wav, so the file and the sound come
    // from the same settings. The second run is given no --set at all: what it renders can come
    // from the state alone.
    const auto saved = run ({ "in.wav", "-o", "first.wav", "--quiet", "--save-state", "state.vstpreset",
                              "--set", "shine=0.7", "--set", "shimmer=0.6", "--set", "tone=0.9", "--set", "shadow=0.4" });
    ASSERT_EQ (saved.exitCode, 0) << saved.err;
    ASSERT_TRUE (file ("state.vstpreset").existsAsFile());

    const auto loaded = run ({ "in.wav", "-o", "second.wav", "--quiet", "--load-state", "state.vstpreset" });
    ASSERT_EQ (loaded.exitCode, 0) << loaded.err;
    // The control: without it, a program that ignored both the settings and the state would pass
    // the comparison of the first two files.
    const auto plain = run ({ "in.wav", "-o", "plain.wav", "--quiet" });
    ASSERT_EQ (plain.exitCode, 0) << plain.err;

    juce::MemoryBlock first, second, withoutState;
    file ("first.wav").loadFileAsData (first);
    file ("second.wav").loadFileAsData (second);
    file ("plain.wav").loadFileAsData (withoutState);
    EXPECT_TRUE (first == second) << "the loaded state renders exactly as the saved settings";
    EXPECT_FALSE (first == withoutState) << "the state carries the settings";

    const auto listed = run ({ "--list", "--load-state", "state.vstpreset" });
    // The text searched for includes the padding between name and value, so a change to the list's
    // column width has to be made here as well.
    EXPECT_NE (listed.out.find ("shine             0.70"), std::string::npos) << listed.out;
}

TEST_F (RenderTool, TheQualityIsKeptByTheSavedStateAndAWrongWordIsRefused)
{
    // A sine at 4507 Hz: its fifth harmonic, 22535 Hz, lies just above half the sample rate (22050
    // Hz), so distortion computed at the file's own rate folds it down to 44100 - 22535 = 21565
    // Hz.
    juce::AudioBuffer<float> tone (2, 24000);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (c, i, 0.5f * (float) std::sin (2.0 * 3.14159265358979 * 4507.0 * i / 44100.0));

    writeWav (file ("in.wav"), tone, 44100.0, 24);
    const juce::StringArray shine { "in.wav", "--set", "shine=1", "--set", "shine tone=0.5", "--format", "float32" };

    auto saving = shine;
    saving.addArray ({ "--quality", "high", "--save-state", "high.vstpreset" });
    const auto high = render (saving, "high.wav");
    // This run repeats the --set values but names no quality, so High can reach it through the
    // state file alone.
    auto loading = shine;
    loading.addArray ({ "--load-state", "high.vstpreset" });
    const auto reloaded = render (loading, "reloaded.wav");
    auto standard = shine;
    standard.addArray ({ "--quality", "standard" });
    const auto plain = render (standard, "standard.wav");

    juce::MemoryBlock a, b, c;
    file ("high.wav").loadFileAsData (a);
    file ("reloaded.wav").loadFileAsData (b);
    file ("standard.wav").loadFileAsData (c);
    EXPECT_TRUE (a == b) << "the saved state reopens High";
    // Shows that the quality changes the sound at these settings; if it did not, the check above
    // would hold even for a state that had lost it.
    EXPECT_FALSE (a == c);
    EXPECT_EQ (high.samples.getNumSamples(), plain.samples.getNumSamples()) << "the latency is dropped, not added";

    const auto wrong = run ({ "in.wav", "-o", "out.wav", "--quality", "ultra" });
    EXPECT_NE (wrong.exitCode, 0);
    // The whole message is compared, final newline included, so its wording and the list of
    // accepted words are fixed here.
    EXPECT_EQ (wrong.err, "lumenfold-render: error: --quality takes standard, high or high-for-renders, not 'ultra'\n");
    EXPECT_FALSE (file ("out.wav").exists());
}

// One round trip: the channels and bit depth of the input file, and the word given to --format for
// the output.
struct BypassCase
{
    int channels, bits;
    const char* format;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in BypassCase's namespace;
// without it a failing case would be shown as raw bytes.
void PrintTo (const BypassCase& c, std::ostream* os) { *os << c.channels << " channels, " << c.bits << " bits, " << c.format; }

// WithParamInterface and not TestWithParam, which would bring in ::testing::Test a second time
// beside the one RenderTool already derives from.
class RenderToolBypass : public RenderTool, public ::testing::WithParamInterface<BypassCase> {};

TEST_P (RenderToolBypass, GivesTheInputBackUnchanged)
{
    const auto [channels, bits, format] = GetParam();
    const auto input = noise (channels, 20000, 11, 0.9f);
    writeWav (file ("in.wav"), input, 96000.0, bits);
    // The output is compared with the file as read back and not with the generated noise: writing
    // 16 or 24 bits has already rounded the samples, and the rounded ones are what the program was
    // given.
    const auto written = readWav (file ("in.wav"));

    // Bypassed, there is no tail.
    const auto out = render ({ "in.wav", "--bypass", "--format", format, "--block", "333",
                               "--set", "shine=1", "--set", "shimmer=1", "--set", "shadow=1" }, "out.wav");
    ASSERT_EQ (out.samples.getNumChannels(), channels);
    ASSERT_EQ (out.samples.getNumSamples(), 20000);
    EXPECT_EQ (out.sampleRate, 96000.0);

    // The exact match must also hold at the end of the input: 20000 samples in blocks of 333 are
    // 60 full blocks and a last one of 20.
    for (int c = 0; c < channels; ++c)
        for (int n = 0; n < 20000; ++n)
            ASSERT_EQ (out.samples.getSample (c, n), written.samples.getSample (c, n)) << "channel " << c << " sample " << n;
}

// In each case the output format can hold the input's values exactly, 16 bits in 24 included. A
// narrowing case such as 24 bits to 16 would not belong here, as the test demands equal samples.
INSTANTIATE_TEST_SUITE_P (Formats, RenderToolBypass,
                          ::testing::Values (BypassCase { 2, 32, "float32" }, BypassCase { 1, 32, "float32" },
                                             BypassCase { 2, 24, "int24" }, BypassCase { 1, 16, "int24" }),
                          [] (const auto& test)
                          {
                              // Makes names such as "1ch16bitToint24". GoogleTest accepts letters,
                              // digits and underscores here and wants each name to be unique, so
                              // new cases must differ in one of the three fields.
                              return std::to_string (test.param.channels) + "ch" + std::to_string (test.param.bits)
                                   + "bitTo" + test.param.format;
                          });

TEST_F (RenderTool, BadInputsGiveOneErrorLineAndWriteNothing)
{
    writeWav (file ("in.wav"), noise (2, 1000, 7, 0.3f), 48000.0, 24);
    writeWav (file ("surround.wav"), noise (3, 1000, 7, 0.3f), 48000.0, 24);
    file ("text.wav").replaceWithText ("not audio");
    const auto whole = wavWithHeader (2, 16, 4, 4000, 4000);
    // 30 bytes end inside the format chunk, whose contents run from byte 20 to byte 36.
    file ("cut.wav").replaceWithData (whole.getData(), 30);
    // Both headers are complete and of the right length, with one impossible field each: 7 bits
    // per sample, or frames of 0 bytes, a value that a reader would divide by to count the frames.
    const auto sevenBits = wavWithHeader (2, 7, 2, 4000, 4000), noAlignment = wavWithHeader (2, 16, 0, 4000, 4000);
    file ("seven-bits.wav").replaceWithData (sevenBits.getData(), sevenBits.getSize());
    file ("no-alignment.wav").replaceWithData (noAlignment.getData(), noAlignment.getSize());
    // Named like a WAV file but holding something else. It is used below as an output, to see that
    // the name alone does not get a user's file replaced.
    file ("notes.txt.wav").replaceWithText ("my notes, not audio");
    file ("long.vstpreset").replaceWithText ("a preset");
    file ("broken.vstpreset").replaceWithText ("not a preset");
    file ("a-folder.wav").createDirectory();
    // The link's target is relative and so is looked up in the link's own folder: link.wav is
    // in.wav under another name. Writing to it would destroy the input, which a comparison of the
    // two paths as text would not notice.
    ASSERT_EQ (symlink ("in.wav", file ("link.wav").getFullPathName().toRawUTF8()), 0);
    // Taken after all the fixtures are in place; a file created below this line would look like
    // one the program had left behind.
    const auto before = folderContents();

    // The says text is a part of the expected message and not the whole of it, so a case pins the
    // reason for the refusal but not the full wording.
    struct Case { juce::StringArray arguments; const char* says; };
    const Case cases[] = {
        { { "missing.wav", "-o", "out.wav" },                          "no input file" },
        { { "a-folder.wav", "-o", "out.wav" },                         "is a folder" },
        { { "text.wav", "-o", "out.wav" },                             "is not a WAV file" },
        { { "cut.wav", "-o", "out.wav" },                              "is cut short inside its header" },
        { { "seven-bits.wav", "-o", "out.wav" },                       "have 7 bits" },
        { { "no-alignment.wav", "-o", "out.wav" },                     "frames are 0 bytes long" },
        { { "in.wav", "-o", "song.mp3" },                              "must be a WAV file" },
        { { "in.wav", "-o", "long.vstpreset" },                        "must be a WAV file" },
        { { "in.wav", "-o", ".wav" },                                  "must be a WAV file" },
        { { "in.wav", "-o", "notes.txt.wav" },                         "refusing to replace" },
        { { "surround.wav", "-o", "out.wav" },                         "has 3 channels" },
        { { "in.wav", "-o", "out.wav", "--set", "loudness=0.5" },      "unknown parameter 'loudness'" },
        { { "in.wav", "-o", "out.wav", "--set", "shine=1.5" },         "from 0 to 1" },
        { { "in.wav", "-o", "out.wav", "--set", "shine=-0.1" },        "from 0 to 1" },
        { { "in.wav", "-o", "out.wav", "--set", "shine=loud" },        "from 0 to 1" },
        { { "in.wav", "-o", "out.wav", "--move", "loudness=0:1" },     "unknown parameter 'loudness'" },
        { { "in.wav", "-o", "out.wav", "--move", "shine=0.5" },        "--move takes PARAMETER=FROM:TO" },
        { { "in.wav", "-o", "out.wav", "--move", "shine=0:1.5" },      "from 0 to 1" },
        { { "in.wav", "-o", "out.wav", "--plugin", "nowhere.vst3" },   "(give the path of a lumenfold.vst3 bundle)" },
        { { "in.wav", "-o", "out.wav", "--load-state", "missing.vstpreset" }, "no state file '" },
        { { "in.wav", "-o", "in.wav" },                                "refusing to overwrite the input" },
        { { "in.wav", "-o", "link.wav" },                              "refusing to overwrite the input" },
        { { "in.wav", "-o", "out.wav", "--save-state", "in.wav" },     "refusing to overwrite the input" },
        { { "in.wav", "-o", "out.wav", "--load-state", "broken.vstpreset" }, "was refused: it is not a" },
        { { "in.wav", "-o", "missing-folder/out.wav" },                "no folder" },
        { { "in.wav", "-o", "out.wav", "--block", "0" },               "--block" },
        { { "in.wav", "-o", "out.wav", "--bogus" },                    "unknown option" },
        { { "in.wav" },                                                "nothing to do" },
    };

    for (const auto& [arguments, says] : cases)
    {
        const auto result = run (arguments);
        const auto description = arguments.joinIntoString (" ").toStdString();

        EXPECT_NE (result.exitCode, 0) << description;
        EXPECT_EQ (result.out, "") << description;
        // rfind with position 0 can match at the very start and nowhere else, so this asks whether
        // the message begins with the prefix.
        EXPECT_EQ (result.err.rfind ("lumenfold-render: error: ", 0), 0u) << description << ": " << result.err;
        EXPECT_NE (result.err.find (says), std::string::npos) << description << ": " << result.err;
        EXPECT_EQ (std::count (result.err.begin(), result.err.end(), '\n'), 1) << description << ": " << result.err;
        // Compared after each case and not once at the end, so a leftover file is reported with
        // the arguments that made it.
        EXPECT_EQ (folderContents(), before) << description;
    }

    // The folder listing compares names alone, so the files that cases tried to overwrite are read
    // again to see that their contents survived.
    EXPECT_EQ (readWav (file ("in.wav")).samples.getNumSamples(), 1000) << "the input is untouched";
    EXPECT_EQ (file ("notes.txt.wav").loadFileAsString(), "my notes, not audio");
    EXPECT_EQ (file ("long.vstpreset").loadFileAsString(), "a preset");
}

TEST_F (RenderTool, AHeaderClaimingMoreThanTheFileHoldsIsReadForWhatItHolds)
{
    // 0.1 s of stereo audio whose data chunk claims 0xfffffff0 bytes: some 6 hours.
    constexpr int frames = 4800;
    // 0xfffffff0 bytes in frames of 4 are the 1073741820 frames named in the warning below; the
    // 19200 bytes really present are 4800 frames, or 0.10 s.
    const auto lying = wavWithHeader (2, 16, 4, 0xfffffff0u, frames * 4);
    ASSERT_TRUE (file ("lying.wav").replaceWithData (lying.getData(), lying.getSize()));

    const auto started = std::chrono::steady_clock::now();
    // The output's extension is in capitals, so this run also shows that .WAV is accepted.
    const auto result = run ({ "lying.wav", "-o", "OUT.WAV", "--tail", "0", "--quiet" });
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    std::printf ("a lying header: %.2f s, %ld KiB at most: %s", took.count(), result.peakResidentKilobytes, result.err.c_str());

    EXPECT_EQ (result.exitCode, 0) << result.err;
    // The run succeeds with a warning, and the warning appears in spite of --quiet. render() could
    // not be used here, as it demands an empty standard error.
    EXPECT_EQ (result.err, "lumenfold-render: warning: '" + file ("lying.wav").getFullPathName().toStdString()
                           + "' claims 1073741820 frames but holds 4800 (0.10 s): rendering what it holds\n");
    EXPECT_EQ (readWav (file ("OUT.WAV")).samples.getNumSamples(), frames);
    // A generous limit for a tenth of a second of sound: it is there to catch a run that works
    // through the claimed hours, not to measure speed.
    EXPECT_LT (took.count(), 20.0);
}

TEST_F (RenderTool, MemoryStaysTheSameWhateverTheInputsLength)
{
    // Ten seconds and ten minutes of 16-bit stereo (sparse: silence that takes no disk). Held
    // whole, the long one's samples alone would take 230 MB in floats, in and out.
    auto silence = [&] (const juce::String& name, int seconds)
    {
        // Ten minutes are 600 * 48000 * 4 = 115200000 bytes, which the header's 32-bit size holds
        // with room to spare.
        const auto bytes = (juce::uint32) (seconds * 48000 * 4);
        // No samples are written, just the 44 bytes of the header, which declares the full length.
        const auto header = wavWithHeader (2, 16, 4, bytes, 0);
        ASSERT_TRUE (file (name).replaceWithData (header.getData(), header.getSize()));
        // truncate lengthens the file here: the added part is a hole that reads as zeros, so the
        // header's claim is true and the input counts as whole.
        ASSERT_EQ (truncate (file (name).getFullPathName().toRawUTF8(), (off_t) header.getSize() + bytes), 0);
    };
    silence ("short.wav", 10);
    silence ("long.wav", 600);

    const auto shortRun = run ({ "short.wav", "-o", "short-out.wav", "--tail", "0", "--quiet" });
    const auto longRun = run ({ "long.wav", "-o", "long-out.wav", "--tail", "0", "--quiet" });
    ASSERT_EQ (shortRun.exitCode, 0) << shortRun.err;
    ASSERT_EQ (longRun.exitCode, 0) << longRun.err;
    std::printf ("at most %ld KiB for 10 s, %ld KiB for 10 min\n", shortRun.peakResidentKilobytes, longRun.peakResidentKilobytes);

    // Opened through a reader for its length alone; loading ten minutes of samples into the test
    // would serve nothing. The reader takes over the released stream, and the argument true has
    // the stream deleted if no reader can be made.
    std::unique_ptr<juce::AudioFormatReader> rendered (juce::WavAudioFormat().createReaderFor (file ("long-out.wav").createInputStream().release(), true));
    ASSERT_NE (rendered, nullptr);
    EXPECT_EQ (rendered->lengthInSamples, 600 * 48000);
    // The difference of two runs, so what the program and its libraries need in any case cancels
    // out. The input is 60 times as long, yet may cost at most 20 MiB more.
    EXPECT_LT (longRun.peakResidentKilobytes - shortRun.peakResidentKilobytes, 20 * 1024);
}

TEST_F (RenderTool, AFloatOutputBeyondWhatAWavFileHoldsIsRefusedBeforeRendering)
{
    // Only a header: 16-bit stereo at 48 kHz declaring 600 million frames (3 h 28 min), which
    // as float samples are 4.5 GiB, beyond the 32-bit sizes of a WAV file.
    const auto header = [] (juce::uint32 frames)
    {
        juce::MemoryOutputStream out;
        // 600 million frames make 2400000000 bytes, more than a signed 32-bit integer holds but
        // within an unsigned one. The cast to int when it is written leaves the bits as they are.
        const auto dataBytes = frames * 4;
        out.write ("RIFF", 4); out.writeInt ((int) (36 + dataBytes)); out.write ("WAVEfmt ", 8); out.writeInt (16);
        out.writeShort (1); out.writeShort (2); out.writeInt (48000); out.writeInt (48000 * 4); out.writeShort (4);
        out.writeShort (16); out.write ("data", 4); out.writeInt ((int) dataBytes);
        return out.getMemoryBlock();
    };
    // The samples are there (a sparse file, taking no disk): a claim beyond the file is not believed.
    ASSERT_TRUE (file ("long.wav").replaceWithData (header (600'000'000).getData(), 44));
    // The ll suffix makes the product 64 bits wide; as a plain int it would overflow.
    ASSERT_EQ (truncate (file ("long.wav").getFullPathName().toRawUTF8(), 44 + 600'000'000ll * 4), 0);
    const auto before = folderContents();

    const auto result = run ({ "long.wav", "-o", "out.wav", "--format", "float32" });
    EXPECT_NE (result.exitCode, 0);
    // 600 million frames of two 4-byte floats are 4.8e9 bytes, or 4.5 GiB. At 3 bytes a sample the
    // same sound takes 3.6e9 bytes, which fits, hence the advice to use int24.
    EXPECT_EQ (result.err, "lumenfold-render: error: the output would be 4.5 GiB of float samples, beyond the 4 GiB a WAV "
                           "file holds; --format int24 writes a larger file, or render a shorter part\n");
    // The folder is as it was, so the size was checked before an output file was left there.
    EXPECT_EQ (folderContents(), before);
}

TEST_F (RenderTool, DoctoredOrDamagedPresetFilesAreRefusedInOneLine)
{
    // A preset from the build serves as the pattern for the altered ones, so each differs from a
    // valid file in just the part under test.
    juce::MemoryBlock realBytes;
    ASSERT_TRUE (juce::File (LUMENFOLD_BUILT_PRESETS).getChildFile ("Dark Hall.vstpreset").loadFileAsData (realBytes));
    const auto* begin = static_cast<const uint8_t*> (realBytes.getData());
    const std::vector<uint8_t> real (begin, begin + realBytes.getSize());

    std::vector<std::pair<std::string, std::vector<uint8_t>>> presets;

    // These keep the preset's outer structure and replace the contents of "Comp", the chunk that
    // holds the component's state; the loop further down does the reverse and damages the
    // structure around an intact state.
    for (const auto& [name, bytes] : hostileStates())
        presets.push_back ({ name, vstPreset (real, { { "Comp", bytes } }) });

    // The chunk list of the real preset with its component state's offset or size wrong.
    const auto entry = firstChunkEntry (real);
    // The first number is the field's place within the entry (0 the offset, 8 the size), the
    // second the value put there. The values sit at the edges: zero, one, past the end of the
    // file, beyond 32 bits, the sign bit of a 32-bit integer, and all bits set, which wraps round
    // as soon as something is added.
    for (const auto& [field, value] : { std::pair { 0, (uint64_t) 0 }, { 0, (uint64_t) 1 }, { 0, (uint64_t) real.size() + 1000 },
                                        { 0, ~(uint64_t) 0 }, { 8, (uint64_t) 0 }, { 8, (uint64_t) 1 }, { 8, (uint64_t) 1 << 40 },
                                        { 8, (uint64_t) 0x80000000u }, { 8, ~(uint64_t) 0 } })
    {
        // A fresh copy for each value, so that one field is wrong at a time.
        auto damaged = real;
        // Writes the value as 8 bytes, lowest first: 1 << 40 puts a 1 in byte 5 and zeros in the
        // others.
        for (int i = 0; i < 8; ++i)
            damaged[entry + (size_t) field + (size_t) i] = (uint8_t) (value >> (8 * i));

        presets.push_back ({ std::string (field == 0 ? "offset " : "size ") + std::to_string (value), damaged });
    }

    writeWav (file ("in.wav"), noise (2, 1000, 7, 0.3f), 48000.0, 24);

    for (const auto& [name, bytes] : presets)
    {
        const auto preset = file ("shared.vstpreset");
        // The same name is used again for each preset, so the command line stays the same and the
        // contents are what changes.
        ASSERT_TRUE (preset.replaceWithData (bytes.data(), bytes.size()));

        const auto result = run ({ "in.wav", "-o", "out.wav", "--load-state", "shared.vstpreset" });
        EXPECT_NE (result.exitCode, 0) << name;
        // The start of the message is compared as well as the exit code, since a crash need not
        // leave a code of 0 either. The reason that follows "was refused" is left open, as it may
        // differ from case to case.
        EXPECT_EQ (result.err.rfind ("lumenfold-render: error: '" + preset.getFullPathName().toStdString() + "' was refused", 0), 0u)
            << name << ": " << result.err;
        EXPECT_EQ (std::count (result.err.begin(), result.err.end(), '\n'), 1) << name << ": " << result.err;
        EXPECT_FALSE (file ("out.wav").exists()) << name;
    }
}

TEST_F (RenderTool, ClippingIn24BitsIsReportedOnceAndFloatKeepsIt)
{
    writeWav (file ("loud.wav"), noise (2, 24000, 5, 0.5f), 48000.0, 24);
    const juce::StringArray hot { "loud.wav", "--set", "shimmer=1", "--set", "decay=0.9", "--set", "scatter=0.1" };

    // Both renders start from the same settings and differ in format, so the float file can serve
    // as the measure of what the 24-bit one had to clip.
    auto floatArguments = hot;
    floatArguments.addArray ({ "-o", "hot-float.wav", "--format", "float32", "--quiet" });
    const auto asFloat = run (floatArguments);
    ASSERT_EQ (asFloat.exitCode, 0) << asFloat.err;
    EXPECT_EQ (asFloat.err, "") << "nothing is clipped in a float file";

    // What the float render holds beyond full scale is what the 24-bit render reports.
    const auto kept = readWav (file ("hot-float.wav")).samples;
    // Counts single samples, not frames: a frame too loud on both channels counts twice. The limit
    // is the largest 24-bit value, 8388607, so a sample of exactly 1.0 (8388608 after scaling)
    // already counts.
    int beyond = 0;
    for (int c = 0; c < kept.getNumChannels(); ++c)
        for (int n = 0; n < kept.getNumSamples(); ++n)
            beyond += std::abs ((double) kept.getSample (c, n)) * 8388608.0 > 8388607.0 ? 1 : 0;
    // Without this the test could pass its setup with nothing clipped and then fail further down
    // on a missing warning, which would be harder to read.
    ASSERT_GT (beyond, 0) << "the settings are meant to overload";

    auto intArguments = hot;
    intArguments.addArray ({ "-o", "hot-int.wav", "--quiet" });
    const auto asInt = run (intArguments);
    ASSERT_EQ (asInt.exitCode, 0) << asInt.err;
    // The peak over all channels of the float render, to one decimal as the warning prints it.
    const auto peak = juce::String (juce::Decibels::gainToDecibels (kept.getMagnitude (0, kept.getNumSamples())), 1);
    EXPECT_EQ (asInt.err, "lumenfold-render: warning: " + std::to_string (beyond) + " samples went beyond full scale and were clipped in '"
                          + file ("hot-int.wav").getFullPathName().toStdString() + "' (peak +" + peak.toStdString()
                          + " dBFS); --format float32 keeps them\n");

    // Within full scale, a 24-bit render says nothing.
    writeWav (file ("soft.wav"), noise (2, 24000, 5, 0.2f), 48000.0, 24);
    const auto quiet = run ({ "soft.wav", "-o", "quiet.wav", "--quiet" });
    EXPECT_EQ (quiet.exitCode, 0);
    EXPECT_EQ (quiet.err, "");
}

TEST_F (RenderTool, FloatFilesCarryTheStandardHeaderThatSoxReadsWithoutAWarning)
{
    writeWav (file ("in.wav"), noise (2, 4800, 5, 0.3f), 48000.0, 24);
    const auto result = run ({ "in.wav", "-o", "out.wav", "--format", "float32", "--quiet" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    // An 18-byte format chunk for format 3 (float), then a fact chunk with the frame count.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file ("out.wav").loadFileAsData (bytes));
    const auto* b = static_cast<const uint8_t*> (bytes.getData());
    // Puts four bytes together lowest first, as WAV stores them, whatever the byte order or
    // alignment rules of the machine.
    auto word = [b] (size_t at) { return (uint32_t) b[at] | (uint32_t) b[at + 1] << 8 | (uint32_t) b[at + 2] << 16 | (uint32_t) b[at + 3] << 24; };
    // 58 bytes are all that comes before the samples: 12 of RIFF header, 26 of format chunk (8 +
    // 18), 12 of fact chunk and 8 of data header. The fixed positions read below all lie within
    // them.
    ASSERT_GT (bytes.getSize(), 58u);
    EXPECT_EQ (std::string ((const char*) b + 12, 4), "fmt ");
    EXPECT_EQ (word (16), 18u);
    EXPECT_EQ (b[20] | b[21] << 8, 3);
    EXPECT_EQ (std::string ((const char*) b + 38, 4), "fact");
    const auto frames = readWav (file ("out.wav")).samples.getNumSamples();
    // The fact chunk starts at 38; its name and size take 8 bytes, so its count is at 46. It
    // counts frames, not samples of all channels.
    EXPECT_EQ (word (46), (uint32_t) frames);
    EXPECT_EQ (word (4), bytes.getSize() - 8);

    // A missing soxi fails the test instead of skipping it, so the outside check cannot drop out
    // unnoticed.
    if (! juce::File ("/usr/bin/soxi").existsAsFile())
        FAIL() << "needs soxi: install the Debian package sox";

    // -s prints just the number of samples per channel, which is the frame count.
    const auto soxi = runProgram ("/usr/bin/soxi", { "-s", file ("out.wav").getFullPathName() }, folder);
    EXPECT_EQ (soxi.exitCode, 0);
    EXPECT_EQ (soxi.err, "") << "sox warns about the header";
    EXPECT_EQ (std::stoi (soxi.out), frames);
}

TEST_F (RenderTool, ARunThatFailsLateLeavesNoneOfItsFiles)
{
    writeWav (file ("in.wav"), noise (2, 4800, 5, 0.3f), 48000.0, 24);
    // The input is already there, so the comparison at the end asks for exactly this one file to
    // remain.
    const auto before = folderContents();

    // The state and the sound are made, then the editor cannot be drawn (no Xvfb on the path
    // and a display that is not there).
    const auto result = runProgram ("/usr/bin/env", { "PATH=/nonexistent", "DISPLAY=:4321", LUMENFOLD_RENDER_TOOL, "in.wav", "-o", "out.wav",
                                                      "--save-state", "state.vstpreset", "--screenshot", "editor.png" }, folder);
    EXPECT_NE (result.exitCode, 0);
    // A line reporting success, printed before the last step had failed, would show up here.
    EXPECT_EQ (result.out, "");
    EXPECT_EQ (std::count (result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ (folderContents(), before) << "files left behind";
}

/** A drum pattern at 120 bpm, two bars of kick, snare and hats, drawn here so it is the same
    everywhere. */
juce::AudioBuffer<float> drumPattern (double rate)
{
    // At 120 beats a minute a beat lasts 0.5 s and an eighth 0.25 s: 12000 samples at 48 kHz.
    // Sixteen of them make two bars of four beats, and the extra half second lets the last hits
    // ring out.
    const auto eighth = (int) (rate * 0.25);
    juce::AudioBuffer<float> drums (2, eighth * 16 + (int) rate / 2);
    drums.clear();
    // The seed is fixed, and snare and hats draw from this one generator in turn, sample by
    // sample. Adding, removing or reordering a draw changes all the noise after it, and with it
    // the levels measured in the preset test.
    juce::Random random (17);

    for (int step = 0; step < 16; ++step)
    {
        const auto start = step * eighth;

        // A step's sounds may ring for two eighths and so run into the next step, which is why
        // they are added to the buffer and not set. The second condition keeps them inside it.
        for (int n = 0; n < eighth * 2 && start + n < drums.getNumSamples(); ++n)
        {
            const auto t = n / rate;
            float left = 0.0f, right = 0.0f;

            if (step % 4 == 0)   // kick: a falling sine
            {
                // The phase is the integral of a frequency of 50 + 60 * exp (-30 t) Hz, so the
                // pitch falls from 110 Hz towards 50. Putting the changing frequency straight into
                // sin (2 pi f t) would give a different sweep.
                const auto kick = (float) (std::sin (2.0 * juce::MathConstants<double>::pi * (50.0 * t + 60.0 * (1.0 - std::exp (-t * 30.0)) / 30.0))
                                           * std::exp (-t * 9.0));
                left += kick;
                right += kick;
            }

            // Steps are eighths, so 2, 6, 10 and 14 are beats two and four of each bar; the kick
            // has beats one and three.
            if (step % 4 == 2)   // snare: noise and a tone
            {
                const auto snare = (random.nextFloat() * 2.0f - 1.0f) * 0.6f * (float) std::exp (-t * 25.0)
                                 + 0.4f * (float) (std::sin (2.0 * juce::MathConstants<double>::pi * 190.0 * t) * std::exp (-t * 20.0));
                left += snare * 0.9f;
                right += snare;
            }

            if (n < eighth)      // hats: short noise ticks, a little to the right
            {
                const auto hat = (random.nextFloat() * 2.0f - 1.0f) * 0.25f * (float) std::exp (-t * 120.0);
                left += hat * 0.6f;
                right += hat;
            }

            drums.addSample (0, start + n, left);
            drums.addSample (1, start + n, right);
        }
    }

    return drums;
}

// The length is cut to what the buffer has, so an output shorter than its input is measured as far
// as it goes.
double rmsOver (const juce::AudioBuffer<float>& buffer, int length)
{
    return rms (buffer, 0, std::min (length, buffer.getNumSamples()));
}

TEST_F (RenderTool, FactoryPresetsStayBelowFullScaleAndKeepTheLoudness)
{
    // Three inputs peaking at -6 dBFS: a noise burst, a drum pattern and the demo phrase.
    constexpr double rate = 48000.0;
    constexpr float peak = 0.5f;
    // Scales a copy so that its loudest sample, over all channels, is 0.5; one gain for the whole
    // buffer keeps the balance between the channels. The audio must not be silent, as its peak is
    // the divisor.
    auto normalised = [] (juce::AudioBuffer<float> audio)
    {
        audio.applyGain (peak / audio.getMagnitude (0, audio.getNumSamples()));
        return audio;
    };

    // With no input file the program renders its built-in demo phrase; bypassed, it gives the
    // phrase without the effect, to be used as an input like the others.
    ASSERT_EQ (run ({ "-o", "demo-dry.wav", "--bypass", "--format", "float32", "--quiet" }).exitCode, 0);

    // Half a second of noise whose values fall as in nature (a sum of six uniform draws: about
    // 12 dB between peak and RMS), then half a second of silence.
    juce::AudioBuffer<float> burst (2, (int) rate);
    // Clearing first is what makes the second half silent, as the loop fills the first half alone.
    // Echoes and reverb sounding into that silence count towards the loudness.
    burst.clear();
    juce::Random random (23);
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < (int) rate / 2; ++n)
        {
            float sum = 0.0f;
            for (int k = 0; k < 6; ++k)
                sum += random.nextFloat() - 0.5f;
            burst.setSample (c, n, sum);
        }

    const std::pair<const char*, juce::AudioBuffer<float>> inputs[] {
        { "noise burst", normalised (burst) },
        { "drum pattern", normalised (drumPattern (rate)) },
        { "demo phrase", normalised (readWav (file ("demo-dry.wav")).samples) },
    };

    juce::String error;
    const auto presets = lumenfold::presets::readFactoryPresets (juce::File (LUMENFOLD_PRESET_TABLE), error);
    // At least twelve presets are expected, so an unreadable table fails here with its error
    // instead of passing through a loop that never runs.
    ASSERT_GE (presets.size(), 12u) << error;
    std::string table;

    for (const auto& preset : presets)
    {
        table += preset.name.paddedRight (' ', 14).toStdString();

        for (const auto& [name, input] : inputs)
        {
            writeWav (file ("input.wav"), input, rate, 32);
            const auto result = run ({ "input.wav", "-o", "out.wav", "--preset", preset.name, "--format", "float32", "--quiet" });
            ASSERT_EQ (result.exitCode, 0) << result.err;
            const auto out = readWav (file ("out.wav")).samples;

            const auto outPeak = decibels (out.getMagnitude (0, out.getNumSamples()));
            // Both levels are taken over the input's length, so a long tail does not dilute the
            // output's. The peak above is taken over the whole output, tail included.
            const auto loudnessChange = decibels (rmsOver (out, input.getNumSamples())) - decibels (rmsOver (input, input.getNumSamples()));
            table += juce::String::formatted ("  %+5.1f dBFS %+5.1f dB", outPeak, loudnessChange).toStdString();

            // The inputs peak at -6 dBFS, so a preset may raise the peak by about 6 dB at most.
            // Float output matters here: an integer file would clip and hide the excess.
            EXPECT_LE (outPeak, 0.0) << preset.name << " on the " << name;
            EXPECT_LE (std::abs (loudnessChange), 3.0) << preset.name << " on the " << name;
        }

        table += "\n";
    }

    // Printed whether or not the limits held, as a table for adjusting presets; failed EXPECTs do
    // not stop the loop that fills it.
    std::cout << "preset          noise burst: peak, loudness   drum pattern            demo phrase\n" << table;
}

TEST_F (RenderTool, ListShowsEveryParameterWithValueAndText)
{
    const auto result = run ({ "--list", "--set", "shine=0.8", "--set", "decay=0.33" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    // Trimmed first, so the final newline does not add an empty line to the count.
    const auto lines = juce::StringArray::fromLines (juce::String (result.out).trim());
    ASSERT_EQ (lines.size(), 12) << result.out;   // a heading, ten parameters and the host bypass

    const char* names[] = { "impression", "impression tone", "shine", "shine tone", "scatter",
                            "shimmer", "shimmer tone", "shadow", "shadow tone", "decay" };

    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE (lines[i + 1].startsWith (juce::String (names[i]) + " ")) << lines[i + 1];

    EXPECT_TRUE (lines[3].contains ("0.80")) << lines[3];
    EXPECT_TRUE (lines[10].contains ("0.33")) << lines[10];
    EXPECT_TRUE (lines[11].startsWith ("Bypass")) << lines[11];
    EXPECT_EQ (folderContents(), juce::StringArray()) << "listing writes nothing";
}

TEST_F (RenderTool, LongRenderShowsProgressOnlyOnATerminal)
{
    int exitCode = -1;
    // With no input the demo phrase is rendered, and 40 seconds of tail make the run long enough
    // for the progress bar to appear.
    const auto shown = runOnTerminal ({ "-o", "demo.wav", "--tail", "40" }, folder, exitCode);
    ASSERT_EQ (exitCode, 0) << shown;
    EXPECT_NE (shown.find ("\rrendering ["), std::string::npos) << shown;
    EXPECT_NE (shown.find ("] 100%"), std::string::npos) << shown;
    // A percentage followed directly by a carriage return: the next drawing goes back to the start
    // of the line instead of beginning a new one.
    EXPECT_NE (shown.find (" 50%\r"), std::string::npos) << "redrawn in place on its way";
    EXPECT_NE (shown.find ("x real time"), std::string::npos) << shown;

    const auto quiet = runOnTerminal ({ "-o", "demo.wav", "--tail", "40", "--quiet" }, folder, exitCode);
    EXPECT_EQ (exitCode, 0);
    // The terminal receives both standard output and standard error, so an empty string means that
    // neither had anything.
    EXPECT_EQ (quiet, "");

    // The same render through run(), where the outputs are not a terminal: the summary still goes
    // to standard output, and nothing goes to standard error.
    const auto piped = run ({ "-o", "demo.wav", "--tail", "40" });
    EXPECT_EQ (piped.exitCode, 0);
    EXPECT_EQ (piped.err, "") << "no bar when not on a terminal";
    EXPECT_NE (piped.out.find ("rendered "), std::string::npos);
}

TEST_F (RenderTool, DemoPhraseIsSomethingToHear)
{
    const auto demo = render ({ "--set", "shimmer=0.5", "--set", "shadow=0.4" }, "demo.wav");
    ASSERT_EQ (demo.samples.getNumChannels(), 2);
    EXPECT_EQ (demo.sampleRate, 48000.0);
    EXPECT_GT (demo.samples.getNumSamples(), 48000 * 4);
    EXPECT_TRUE (allFinite (demo.samples));
    EXPECT_GT (demo.samples.getMagnitude (0, demo.samples.getNumSamples()), 0.1f);
    EXPECT_LT (demo.samples.getMagnitude (0, demo.samples.getNumSamples()), 0.9f) << "headroom, nothing clipped";

    // A second run with the same settings must give the same bytes, so neither the phrase nor the
    // effect may depend on the time or on an unseeded random number.
    const auto again = render ({ "--set", "shimmer=0.5", "--set", "shadow=0.4" }, "again.wav");
    juce::MemoryBlock first, second;
    file ("demo.wav").loadFileAsData (first);
    file ("again.wav").loadFileAsData (second);
    EXPECT_TRUE (first == second) << "the same every time";
}

// Bounds instead of exact colours, so a slight change of shade does not fail the test. In isLight
// blue may be a little lower than red and green, which lets a warm white pass.
bool isNearBlack (juce::Colour c) { return c.getRed() < 48 && c.getGreen() < 48 && c.getBlue() < 48; }
bool isLight (juce::Colour c) { return c.getRed() > 235 && c.getGreen() > 235 && c.getBlue() > 230; }

TEST_F (RenderTool, ScreenshotShowsTheEditorThroughTheHostsEditorPath)
{
    const auto result = run ({ "--screenshot", "editor.png", "--set", "decay=0" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto image = juce::ImageFileFormat::loadFrom (file ("editor.png"));
    ASSERT_TRUE (image.isValid());
    ASSERT_EQ (image.getWidth(), image.getHeight());
    ASSERT_GE (image.getWidth(), 400);

    // Positions on the editor's 400-unit layout, scaled to the picture.
    const auto scale = image.getWidth() / 400.0;
    // Turns layout units into pixels: in a picture 800 wide the scale is 2, and (215, 210) is read
    // at (430, 420). One scale serves both directions because the picture was found to be square.
    auto at = [&] (int x, int y) { return image.getPixelAt (juce::roundToInt (x * scale), juce::roundToInt (y * scale)); };

    EXPECT_TRUE (isLight (at (1, 1))) << at (1, 1).toDisplayString (false);
    // This point and the next lie on one row, 21 units apart, with the edge between the knob's
    // light and dark halves between them.
    EXPECT_TRUE (isLight (at (215, 210))) << "centre knob, light half";
    EXPECT_TRUE (isNearBlack (at (236, 210))) << "centre knob, dark half";
    EXPECT_TRUE (isNearBlack (at (197, 395))) << "the dividing bar";
}

TEST_F (RenderTool, AnEditorNobodyHasUsedTheKeyboardInLooksAsItAlwaysHasToThePixel)
{
    // The picture beside this test was taken before the knobs could show the keyboard's focus.
    const auto result = run ({ "--screenshot", "editor.png" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto now = juce::ImageFileFormat::loadFrom (file ("editor.png"));
    const auto before = juce::ImageFileFormat::loadFrom (juce::File (LUMENFOLD_UNTOUCHED_EDITOR));
    ASSERT_TRUE (now.isValid() && before.isValid());
    // The sizes must agree before pixels can be compared one with another.
    ASSERT_EQ (now.getBounds(), before.getBounds());

    // There is no tolerance, so a deliberate change to the editor's look also needs a new
    // reference picture; the message says which file that is.
    EXPECT_EQ (lumenfold::test::differencesBetween (now, before).count, 0) << "pixels differ from " << LUMENFOLD_UNTOUCHED_EDITOR;
}
} // namespace

namespace
{
//==============================================================================
/** The factory presets as a host's user meets them: each by name, through the VST3 module. */
TEST_F (RenderTool, EveryFactoryPresetLoadsToItsValuesRendersAndDiesAway)
{
    juce::String error;
    const auto presets = lumenfold::presets::readFactoryPresets (juce::File (LUMENFOLD_PRESET_TABLE), error);
    ASSERT_GE (presets.size(), 12u) << error;

    const auto listed = run ({ "--list-presets" });
    ASSERT_EQ (listed.exitCode, 0) << listed.err;
    const auto listedLines = juce::StringArray::fromLines (juce::String (listed.out).trim());
    // As many lines as presets; together with the search for each preset's line below, this leaves
    // no room for an extra one.
    ASSERT_EQ ((size_t) listedLines.size(), presets.size()) << listed.out;

    for (const auto& preset : presets)
    {
        SCOPED_TRACE (preset.name);
        // Each line is the preset's name, a tab and the full path of its file among the built
        // presets, so the listing must point at those very files.
        EXPECT_TRUE (listedLines.contains (preset.name + "\t" + juce::File (LUMENFOLD_BUILT_PRESETS)
                                                                    .getChildFile (preset.name + ".vstpreset").getFullPathName()));

        // Looked up whatever the letter case, as a user types it.
        const auto shown = run ({ "--preset", preset.name.toUpperCase(), "--list" });
        ASSERT_EQ (shown.exitCode, 0) << shown.err;
        const auto rows = juce::StringArray::fromLines (juce::String (shown.out).trim());
        ASSERT_EQ (rows.size(), 12) << shown.out;

        // The parameters keep their values on a 0.01 grid, so two decimals show them exactly.
        for (size_t i = 0; i < lumenfold::parameterTable.size(); ++i)
        {
            // The expected text comes from the preset table through the parameter's member
            // pointer, while the row shown has gone through the preset file and the plug-in; the
            // two meet here.
            const auto expected = juce::String (preset.values.*(lumenfold::parameterTable[i].setting), 2);
            const auto row = rows[(int) i + 1];
            ASSERT_TRUE (row.startsWith (lumenfold::parameterTable[i].name)) << row;
            // The name is cut off before the row is split at spaces, because names such as "shine
            // tone" contain one and would shift the cells. The padding between columns yields
            // empty cells, which are removed, so cell 0 is the value.
            auto cells = juce::StringArray::fromTokens (row.substring ((int) std::strlen (lumenfold::parameterTable[i].name)), " ", {});
            cells.removeEmptyStrings();
            EXPECT_EQ (cells[0], expected) << row;
        }

        const auto out = render ({ "--preset", preset.name, "--format", "float32" }, "preset.wav");
        const auto total = out.samples.getNumSamples();
        // Also makes sure that the last 480 samples, read below, exist.
        ASSERT_GT (total, 48000);
        EXPECT_TRUE (allFinite (out.samples));
        // Measured over the first half, so a long quiet tail does not weigh on the level.
        EXPECT_GT (decibels (rms (out.samples, 0, total / 2)), -40.0) << "something to hear";
        // The last 10 ms: a preset without echoes or reverb has a tail of a tenth of a second.
        EXPECT_LT (decibels (out.samples.getMagnitude (total - 480, 480)), -80.0) << "died away by the end";
    }

    const auto unknown = run ({ "--preset", "No Such Preset", "--list" });
    EXPECT_NE (unknown.exitCode, 0);
    EXPECT_EQ (unknown.err, "lumenfold-render: error: no preset named 'No Such Preset' (--list-presets shows them)\n");
}
} // namespace

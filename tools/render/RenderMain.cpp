/*  lumenfold-render: runs audio through the built lumenfold VST3 plug-in from the command line.
    See --help, or the README. */

#include "AudioFiles.h"
#include "DemoPhrase.h"
#include "EditorSnapshot.h"
#include "EditorWindow.h"
#include "HostedPlugin.h"
#include "OfflineRender.h"
#include "PresetFolders.h"
#if ! JUCE_WINDOWS
 #include "PrivateDisplay.h"
#endif
#include "ProgressBar.h"
#include "RenderOptions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdarg>

#if JUCE_WINDOWS
 #include <windows.h>
 #include <shellapi.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace lumenfold::render;

namespace
{
// Returns the failure exit code, so that a caller can report and leave in one statement.
int fail (const juce::String& message)
{
    std::fprintf (stderr, "lumenfold-render: error: %s\n", message.toRawUTF8());
    return EXIT_FAILURE;
}

/** Every check that needs no plug-in, so a mistake costs nothing and writes nothing. */
juce::String checkFiles (const RenderOptions& options)
{
    const juce::File* written[] = { &options.output, &options.saveState, &options.screenshot };
    const juce::File* read[] = { &options.input, &options.loadState };

    // An empty File stands for an option that was not given. Each target is compared with each
    // source, and the state file counts as a source: main() has already put a preset chosen by
    // name into loadState, so that file is protected from being overwritten too.
    for (const auto* target : written)
    {
        if (*target == juce::File())
            continue;

        for (const auto* source : read)
            if (*source != juce::File() && isSameFile (*source, *target))
                return "refusing to overwrite the input '" + source->getFullPathName() + "'";

        if (const auto problem = problemWritingTo (*target); problem.isNotEmpty())
            return problem;
    }

    if (options.output != juce::File())
        return problemWithOutput (options.output);

    return {};
}

/** printf into a line, whatever characters the paths in it hold. */
juce::String printed (const char* format, ...)
{
    // A line longer than 4095 bytes is cut there; vsnprintf still ends it with a zero.
    char line[4096];
    va_list arguments;
    va_start (arguments, format);
    std::vsnprintf (line, sizeof (line), format, arguments);
    va_end (arguments);
    return juce::String::fromUTF8 (line);
}

// What the steps of one run share: main() fills the options and the input, run() loads the
// plug-in, and the render and screenshot steps add their staged files and report lines.
struct Job
{
    RenderOptions options;
    std::unique_ptr<HostedPlugin> plugin;
    InputAudio input;
    StagedOutputs outputs;     // moved into place only once everything is made
    ClippedSamples clipped;
    juce::StringArray report;  // what was made, said once it is all in place
};

// Applies the options from the broadest to the narrowest, so that a later one overrides an earlier
// one: whole state, quality, single settings, start values of moves, bypass, then the user's own
// hand in the editor. Returns an empty string on success, otherwise the reason, which ends the run
// before anything is staged.
juce::String configurePlugin (Job& job)
{
    auto& plugin = *job.plugin;
    juce::String error;

    if (job.options.loadState != juce::File() && ! plugin.loadState (job.options.loadState, error))
        return error;

    // setQuality() reads the plug-in's current state, changes one attribute and puts it back, so
    // it has to follow loadState() to build on the loaded preset.
    if (job.options.quality.isNotEmpty() && ! plugin.setQuality (job.options.quality, error))
        return error;

    for (const auto& setting : job.options.settings)
    {
        auto* parameter = plugin.findParameter (setting.key);

        if (parameter == nullptr)
            return "unknown parameter '" + setting.key + "' (--list shows them)";

        // The value is the host's normalised one, from 0 to 1, not the number the plug-in
        // displays.
        parameter->setValueNotifyingHost (setting.value);
    }

    // A parameter that is both set and moved ends up at the move's start, which is also what the
    // table, the editor and the saved state then show.
    for (const auto& move : job.options.moves)
    {
        auto* parameter = plugin.findParameter (move.key);

        if (parameter == nullptr)
            return "unknown parameter '" + move.key + "' (--list shows them)";

        parameter->setValueNotifyingHost (move.from);
    }

    if (job.options.bypass && ! plugin.setBypass (true))
        return "the plug-in has no bypass switch";

    // Blocks until the window is closed, so the steps after it work with what the user turned. A
    // parameter that has a move is put back to its start value by the first block of a render.
    if (job.options.edit && ! editInWindow (plugin.instance(), error))
        return error;

    return {};
}

// Renders the input into a staged WAV file. The plug-in is prepared first because its tail depends
// on that, and the tail is needed to know the output's length before the file is opened.
juce::String renderAudio (Job& job)
{
    const auto& options = job.options;
    auto& plugin = *job.plugin;
    auto& input = job.input;
    const auto channels = input.getNumChannels();
    const auto rate = input.getSampleRate();
    juce::String error;

    if (! plugin.prepare (rate, options.blockSize, channels, error))
        return error;

    // Bypassed, nothing rings on.
    const auto tailSeconds = options.tailSeconds.value_or (options.bypass ? 0.0 : plugin.tailSeconds());
    // Rounded up, so that a fraction of a sample is not lost: 0.0001 s at 48000 Hz is 4.8 samples
    // and becomes 5.
    const auto tailSamples = (std::int64_t) std::ceil (tailSeconds * rate);
    const auto outputLength = input.getLength() + tailSamples;

    // Checked before staging, so a length the format cannot hold is refused without rendering
    // anything.
    if (const auto problem = problemWithWavLength (outputLength, channels, options.format); problem.isNotEmpty())
        return problem;

    // The samples go to this temporary file, while messages name the path the user gave.
    const auto temporary = job.outputs.stage (options.output, error);
    WavWriter output;

    if (temporary == juce::File())
        return error;

    if (! output.open (temporary, rate, channels, options.format, outputLength))
        return "cannot write '" + options.output.getFullPathName() + "'";

    const auto started = std::chrono::steady_clock::now();
    ProgressBar progress (! options.quiet);
    // Moving parameters take a new value at every block, in a straight line over the input.
    const auto inputLength = std::max ((std::int64_t) 1, input.getLength());
    const auto moveParameters = [&] (std::int64_t position)
    {
        // For an input of 480000 samples, the block starting at 240000 gives 0.5, so a move from
        // 0.2 to 0.8 stands at 0.5 there. The limit of 1 holds the end value through the tail, and
        // the minimum length of 1 avoids dividing by zero when the input is empty.
        const auto along = (float) std::min (1.0, (double) position / (double) inputLength);

        for (const auto& move : options.moves)
            if (auto* parameter = plugin.findParameter (move.key))
                parameter->setValueNotifyingHost (move.from + (move.to - move.from) * along);
    };

    RenderStreams streams;
    streams.numChannels = channels;
    streams.inputLength = input.getLength();
    streams.readInput = [&] (juce::AudioBuffer<float>& block, std::int64_t start, int length) { return input.read (block, start, length); };
    streams.writeOutput = [&] (const juce::AudioBuffer<float>& block, int length) { return output.write (block, length); };

    const auto rendered = renderThrough (plugin.instance(), streams, options.blockSize, tailSamples,
                                         [&] (double fraction) { progress.update (fraction); }, moveParameters);
    progress.finish();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;

    // close() stands first in the condition so that it runs even when the render has failed.
    if (! output.close() || ! rendered)
        return rendered ? "cannot write '" + options.output.getFullPathName() + "'"
                        : "cannot read the samples of '" + options.input.getFullPathName() + "'";

    job.clipped = output.clipping();

    if (! options.quiet)
    {
        const auto seconds = (double) outputLength / rate;
        // The length includes the tail: 15 s made in 0.05 s is reported as 300x real time. The
        // lower bound on the time taken keeps the division finite.
        job.report.add (printed ("rendered %.2f s (%s, %g Hz, %stail %.2f s) in %.3f s, %.0fx real time: %s",
                                                 seconds, channels == 1 ? "mono" : "stereo", rate,
                                                 options.bypass ? "bypassed, " : "", tailSeconds, took.count(),
                                                 seconds / juce::jmax (took.count(), 1.0e-9), options.output.getFullPathName().toRawUTF8()));
    }

    return {};
}

// Encodes the editor's picture in memory and stages the finished bytes, so the file joins the
// others at the commit.
juce::String saveScreenshot (Job& job)
{
    juce::String error;
    const auto image = snapshotEditor (job.plugin->instance(), error);

    if (! image.isValid())
        return error;

    juce::MemoryOutputStream png;

    // The encoder reports failure only by returning false, so an empty error here means that
    // encoding failed and not staging.
    if (! juce::PNGImageFormat().writeImageToStream (image, png)
        || ! job.outputs.stageBytes (job.options.screenshot, png.getData(), png.getDataSize(), error))
        return error.isNotEmpty() ? error : "cannot encode the editor's picture";

    if (! job.options.quiet)
        job.report.add (printed ("editor (%dx%d): %s", image.getWidth(), image.getHeight(),
                                                 job.options.screenshot.getFullPathName().toRawUTF8()));

    return {};
}

// Carries out the plug-in's part of the job in a fixed order; the first failure returns before the
// commit.
int run (Job& job)
{
    const auto& options = job.options;
    juce::String error;

    // The plug-in is created at the input's sample rate. Whether the bundle was requested only
    // changes the wording of the error when it is not there.
    job.plugin = HostedPlugin::load (locatePluginBundle (options.plugin), options.plugin != juce::File(),
                                     job.input.getSampleRate(), options.blockSize, error);

    if (job.plugin == nullptr)
        return fail (error);

    if (error = configurePlugin (job); error.isNotEmpty())
        return fail (error);

    // Goes to stdout at once instead of into the report, so the table appears even if a later step
    // fails.
    if (options.list)
        std::printf ("%s", job.plugin->describeParameters().toRawUTF8());

    // Taken before the render, because the moves change parameters block by block and the saved
    // state would otherwise hold their end values.
    if (options.saveState != juce::File())
    {
        const auto state = job.plugin->saveState();

        if (state.isEmpty() || ! job.outputs.stageBytes (options.saveState, state.getData(), state.getSize(), error))
            return fail (error.isNotEmpty() ? error : "the plug-in gave no state to save");
    }

    if (options.output != juce::File())
        if (error = renderAudio (job); error.isNotEmpty())
            return fail (error);

    // Taken after the render, so the picture shows moved parameters where the last block left
    // them.
    if (options.screenshot != juce::File())
        if (error = saveScreenshot (job); error.isNotEmpty())
            return fail (error);

    if (! job.outputs.commit (error))
        return fail (error);

    for (const auto& line : job.report)
        std::printf ("%s\n", line.toRawUTF8());

    // Goes to stderr even when quiet, and the run still counts as a success. A peak of 1.26 is
    // shown as +2.0 dBFS.
    if (job.clipped.count > 0)
        std::fprintf (stderr, "lumenfold-render: warning: %d samples went beyond full scale and were clipped in '%s' "
                              "(peak %+.1f dBFS); --format float32 keeps them\n",
                      job.clipped.count, options.output.getFullPathName().toRawUTF8(),
                      (double) juce::Decibels::gainToDecibels (job.clipped.peak));

    return EXIT_SUCCESS;
}
} // namespace

namespace
{
/** The arguments after the program's name. Windows hands main() its arguments in the ANSI code
    page, which cannot hold every name ("José Müller" comes as "Jos? M?ller" under many of
    them): there they are read from the command line as wide characters. */
juce::StringArray commandLineArguments (int argc, char* argv[])
{
    juce::StringArray arguments;

   #if JUCE_WINDOWS
    juce::ignoreUnused (argc, argv);
    int count = 0;

    // If the split fails the pointer is null and the list stays empty, as if no arguments were
    // given.
    if (auto** wide = CommandLineToArgvW (GetCommandLineW(), &count))
    {
        for (int i = 1; i < count; ++i)
            arguments.add (juce::String (wide[i]));

        // The strings were copied into the list above, so the one block that holds them all can
        // go.
        LocalFree (wide);
    }

    // What is printed is UTF-8, which the console then shows as it is.
    SetConsoleOutputCP (CP_UTF8);
   #else
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));
   #endif

    return arguments;
}
} // namespace

int main (int argc, char* argv[])
{
    const auto arguments = commandLineArguments (argc, argv);

    Job job;
    auto parsed = parseCommandLine (arguments);

    // Looked at before the parse error, so that asking for help works even when the rest of the
    // line is wrong.
    if (parsed.options.help)
    {
        std::printf ("%s", helpText().toRawUTF8());
        return EXIT_SUCCESS;
    }

    if (parsed.error.isNotEmpty())
        return fail (parsed.error);

    job.options = parsed.options;

    if (job.options.listPresets)
        for (const auto& preset : findPresets())
            std::printf ("%s\t%s\n", preset.name.toRawUTF8(), preset.file.getFullPathName().toRawUTF8());

    if (job.options.preset.isNotEmpty())
    {
        const auto preset = findPreset (job.options.preset);

        if (! preset.has_value())
            return fail ("no preset named '" + job.options.preset + "' (--list-presets shows them)");

        // From here on a named preset is an ordinary state file for checkFiles() and
        // configurePlugin().
        job.options.loadState = preset->file;
    }

    // A run that only lists presets ends here, without opening audio, a display or the plug-in.
    if (! job.options.needsThePlugin())
        return EXIT_SUCCESS;

    if (const auto problem = checkFiles (job.options); problem.isNotEmpty())
        return fail (problem);

    juce::String error;

    if (job.options.input != juce::File())
    {
        juce::String warning;

        if (! job.input.open (job.options.input, error, warning))
            return fail (error);

        if (warning.isNotEmpty())
            std::fprintf (stderr, "%s\n", warning.toRawUTF8());
    }
    else
    {
        // Without an output there is nothing to render, so the buffer is empty and only the sample
        // rate matters, for loading the plug-in.
        job.input.hold (job.options.output != juce::File() ? makeDemoPhrase() : juce::AudioBuffer<float>(), demoSampleRate);
    }

   #if ! JUCE_WINDOWS
    // The display must exist before the framework first looks for one.
    PrivateDisplay display;

    // Not with the editor window, which has to appear on the user's own screen.
    if (job.options.screenshot != juce::File() && ! job.options.edit)
    {
        std::string displayError;

        // start() sets DISPLAY only once it has succeeded, so after a failure the picture can
        // still be drawn on the display already named there; without one the run has to stop.
        if (! display.start (displayError) && std::getenv ("DISPLAY") == nullptr)
            return fail (displayError + " and DISPLAY is not set");
    }
   #endif

    // Declared after the private display, so it is shut down first, while the X server it is
    // connected to still runs.
    const juce::ScopedJuceInitialiser_GUI framework;
    const auto result = run (job);
    // The job was declared before the framework and outlives it, so the plug-in has to be released
    // here, while the framework is still up.
    job.plugin.reset();
    return result;
}

/*
 * Turns a command line into a checked set of options and supplies the help text that explains it.
 * parseCommandLine walks the arguments once, from left to right; an option that takes a value uses
 * up the next argument, and numbers go through parseNumber and paths through fileArgument before
 * they are stored. The error string steers the control flow: the first message written to it ends
 * the walk and skips the checks after it, so a caller must look at it before using the options.
 * Only the form of the arguments is judged here; no named file is opened and no parameter name is
 * looked up.
 */
#include "RenderOptions.h"

namespace lumenfold::render
{
namespace
{
// Both limits are inclusive, and the messages that refuse a value print them, so a change here
// alters the check and its text together.
constexpr int maximumBlockSize = 65536;
constexpr double maximumTailSeconds = 600.0;

/** A whole-string decimal number, or nothing ("0.5x", "", "nan" are not numbers here). */
std::optional<double> parseNumber (const juce::String& text)
{
    const auto trimmed = text.trim();

    // The character filter keeps out forms that strtod would accept, such as "inf" or "0x10".
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.+-eE"))
        return std::nullopt;

    // The bytes need a named string, because end points into its buffer and is compared with it
    // below.
    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    const auto value = std::strtod (utf8.c_str(), &end);

    // The end pointer must reach the last character, which refuses text that is a number only at
    // its start: "1-2" passes the filter above, but strtod stops at the "-". The finite check
    // refuses overflow, since "1e999" comes back as infinity.
    if (end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

juce::File fileArgument (const juce::String& path)
{
    // getChildFile returns an absolute path unchanged, so relative and absolute paths both work
    // here.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

/** The option's file in the options, if the argument names an option that takes a file. */
juce::File* fileOption (RenderOptions& options, const juce::String& argument)
{
    // With pointers to members, a further option that takes just a path needs only a row here and
    // a field in RenderOptions, not a branch of its own in parseCommandLine.
    static const std::pair<const char*, juce::File RenderOptions::*> files[] = {
        { "-o", &RenderOptions::output }, { "--output", &RenderOptions::output },
        { "--plugin", &RenderOptions::plugin }, { "--load-state", &RenderOptions::loadState },
        { "--save-state", &RenderOptions::saveState }, { "--screenshot", &RenderOptions::screenshot },
    };

    for (const auto& [name, member] : files)
        if (argument == name)
            return &(options.*member);

    return nullptr;
}
} // namespace

// A repeated option that holds one value overwrites the earlier one, while --set and --move add to
// their lists in the order given. --help does not end the parsing, so a mistake after it is still
// reported. On an error the options hold whatever was read before it.
ParseResult parseCommandLine (const juce::StringArray& arguments)
{
    ParseResult result;
    auto& options = result.options;

    for (int i = 0; i < arguments.size() && result.error.isEmpty(); ++i)
    {
        const auto& argument = arguments[i];

        // Moves i on to the value, so that the loop's own increment then steps past it. Whatever
        // comes next is taken, even if it looks like an option: "-o --list" names an output file
        // called --list.
        auto value = [&] (juce::String& into)
        {
            if (i + 1 >= arguments.size())
            {
                result.error = argument + " needs a value";
                return false;
            }

            into = arguments[++i];
            return true;
        };

        juce::String text;

        if (argument == "-h" || argument == "--help")
            options.help = true;
        else if (auto* file = fileOption (options, argument))
        {
            if (value (text)) *file = fileArgument (text);
        }
        else if (argument == "--set")
        {
            // The break leaves the argument loop; value has already written the message.
            if (! value (text))
                break;

            // Splitting at the last "=" lets a name contain that sign: "a=b=0.5" gives the key a=b
            // and the value 0.5. Quotes that reach the program as part of the name are taken off.
            const auto key = text.upToLastOccurrenceOf ("=", false, false).trim().unquoted();
            const auto number = parseNumber (text.fromLastOccurrenceOf ("=", false, false));

            // The "=" is tested first because both splits return the whole text when there is
            // none: a bare "0.5" would become key and value at once and pass the other checks.
            if (! text.containsChar ('=') || key.isEmpty())
                result.error = "--set takes PARAMETER=VALUE, not '" + text + "'";
            else if (! number.has_value() || *number < 0.0 || *number > 1.0)
                result.error = "the value for '" + key + "' must be a number from 0 to 1, not '"
                             + text.fromLastOccurrenceOf ("=", false, false) + "'";
            else
                options.settings.push_back ({ key, (float) *number });
        }
        else if (argument == "--move")
        {
            if (! value (text))
                break;

            const auto key = text.upToLastOccurrenceOf ("=", false, false).trim().unquoted();
            // What follows the last "=" is split again at its first ":", so "time=0.2:0.8" gives
            // 0.2 and 0.8. A second colon ends up in the latter part, as in "0.8:1", which
            // parseNumber refuses.
            const auto range = text.fromLastOccurrenceOf ("=", false, false);
            const auto from = parseNumber (range.upToFirstOccurrenceOf (":", false, false));
            const auto to = parseNumber (range.fromFirstOccurrenceOf (":", false, false));
            const auto inRange = [] (const std::optional<double>& number) { return number.has_value() && *number >= 0.0 && *number <= 1.0; };

            // The form is checked before the values, so a missing colon gets the message that
            // shows the syntax. The two values may come in either order: 0.8:0.2 is a falling
            // move.
            if (! text.containsChar ('=') || ! range.containsChar (':') || key.isEmpty())
                result.error = "--move takes PARAMETER=FROM:TO, not '" + text + "'";
            else if (! inRange (from) || ! inRange (to))
                result.error = "the values for '" + key + "' must be numbers from 0 to 1, not '" + range + "'";
            else
                options.moves.push_back ({ key, (float) *from, (float) *to });
        }
        else if (argument == "--preset")
        {
            // A blank name needs its own message, because an empty preset field means that none
            // was asked for. If the value is missing, the else branch stores an empty name, but
            // the error is already set and the loop ends.
            if (value (text) && text.trim().isEmpty())
                result.error = "--preset needs a preset's name (--list-presets shows them)";
            else
                options.preset = text.trim();
        }
        else if (argument == "--quality")
        {
            if (! value (text))
                break;

            // The match is exact, case included, so options.quality is either empty or one of
            // these three words.
            if (text == "standard" || text == "high" || text == "high-for-renders")
                options.quality = text;
            else
                result.error = "--quality takes standard, high or high-for-renders, not '" + text + "'";
        }
        else if (argument == "--format")
        {
            if (! value (text))
                break;

            if (text == "int24")
                options.format = SampleFormat::int24;
            else if (text == "float32")
                options.format = SampleFormat::float32;
            else
                result.error = "--format takes int24 or float32, not '" + text + "'";
        }
        else if (argument == "--block")
        {
            if (! value (text))
                break;

            const auto number = parseNumber (text);

            // The number is tested for presence before it is read, and for its range before the
            // cast to int, which therefore cannot overflow. "5e2" counts as the whole number 500,
            // while "0.5" is refused.
            if (! number.has_value() || *number != std::floor (*number) || *number < 1 || *number > maximumBlockSize)
                result.error = "--block takes a whole number of samples from 1 to " + juce::String (maximumBlockSize);
            else
                options.blockSize = (int) *number;
        }
        else if (argument == "--tail")
        {
            if (! value (text))
                break;

            const auto number = parseNumber (text);

            // Zero is a real answer, asking for no tail at all, and differs from leaving
            // tailSeconds empty.
            if (! number.has_value() || *number < 0.0 || *number > maximumTailSeconds)
                result.error = "--tail takes seconds from 0 to " + juce::String (maximumTailSeconds);
            else
                options.tailSeconds = *number;
        }
        else if (argument == "--bypass")
            options.bypass = true;
        else if (argument == "--edit")
            options.edit = true;
        else if (argument == "--list")
            options.list = true;
        else if (argument == "--list-presets")
            options.listPresets = true;
        else if (argument == "-q" || argument == "--quiet")
            options.quiet = true;
        else if (argument.startsWith ("-") && argument != "-")
            result.error = "unknown option '" + argument + "' (see --help)";
        else if (options.input != juce::File())
            result.error = "only one input file can be given";
        else
            options.input = fileArgument (argument);
    }

    // This waits until the walk is over, so the clash is found whichever option came first.
    if (result.error.isEmpty() && options.preset.isNotEmpty() && options.loadState != juce::File())
        result.error = "give --preset or --load-state, not both";

    // Options that only shape a render, such as --bypass or --load-state, do not count as
    // something to do, so a line with nothing else is refused.
    if (result.error.isEmpty() && ! options.help && ! options.needsThePlugin() && ! options.listPresets)
        result.error = "nothing to do: give -o OUTPUT.wav (see --help)";

    return result;
}

namespace
{
// Where this platform keeps what the help names: the installed plug-in, the preset folders, and
// how an editor gets on screen for a screenshot.
#if JUCE_WINDOWS
constexpr const char* installedBundles =
    "the installed one: %CommonProgramFiles%\\VST3\\lumenfold.vst3";
// Continuation lines start with 24 spaces to meet the help's description column once the text is
// inserted.
constexpr const char* presetFolderText =
    "factory presets or the VST3 preset folders (Documents\\VST3 Presets,\n"
    "                        then %ProgramData%\\VST3 Presets, each in quillmar\\lumenfold)";
constexpr const char* screenshotText =
    "draw the plug-in's editor and save it as a PNG (the editor opens in\n"
    "                        a window of its own for a moment and is copied from the screen)";
#else
// The help puts this inside a bracket that it closes itself, so the text must not bring its own.
constexpr const char* installedBundles =
    "the installed one: ~/.vst3/lumenfold.vst3, then in\n"
    "                        /usr/local/lib/vst3 or /usr/lib/vst3";
constexpr const char* presetFolderText =
    "factory presets or the VST3 preset folders (~/.vst3/presets, then\n"
    "                        /usr/share/vst3/presets and /usr/local/share/vst3/presets, each\n"
    "                        in quillmar/lumenfold)";
constexpr const char* screenshotText =
    "draw the plug-in's editor and save it as a PNG (on a private Xvfb\n"
    "                        server when Xvfb is installed, otherwise on $DISPLAY)";
#endif
} // namespace

juce::String helpText()
{
    // The three @ marks stand for the platform's texts and are filled in by the replace calls
    // below; a mark spelled differently there would be printed as it stands. Defaults such as 512
    // and int24 are written out by hand and must be kept in step with RenderOptions.
    return juce::String (R"(usage: lumenfold-render [INPUT.wav] -o OUTPUT.wav [options]

Runs an audio file through the lumenfold VST3 plug-in, loaded from disk the way a DAW loads it,
and writes the result. Without INPUT.wav it renders a built-in demo phrase (48 kHz stereo).

  -o, --output FILE     the WAV file to write (written in full, then moved into place)
  --plugin BUNDLE       the lumenfold.vst3 bundle to load (default: the one from this build,
                        then @INSTALLED@)
  --set PARAM=VALUE     set a parameter, by identifier (e.g. time) or display name (e.g.
                        "shine"), to a value from 0 to 1; may be given many times
  --move PARAM=FROM:TO  move a parameter, named as for --set, in a straight line from one value
                        to the other over the input's length, a new value at every block
  --bypass              switch the host bypass on: the plug-in passes the audio through
  --load-state FILE     load the plug-in's state from a .vstpreset file (before any --set)
  --preset NAME         load a preset by its name (before any --set), from this build's
                        @PRESETS@
  --list-presets        print the presets that --preset finds, with their files
  --edit                open the plug-in's editor in a window to turn its knobs; when the
                        window is closed, everything else uses what was set there
  --save-state FILE     save the plug-in's state, after every --set, to a .vstpreset file
  --list                print the parameters with their values and value texts
  --quality QUALITY     how the shine's curve is worked out: standard (as it was first made),
                        high (oversampled, nothing folds back; 32 samples of latency, which
                        the render drops) or high-for-renders (standard playing, high in a
                        render, so here high); kept by --save-state (after any --load-state)
  --format FORMAT       the output's samples: int24 (default) or float32
  --block SAMPLES       the block size handed to the plug-in (default 512)
  --tail SECONDS        how long to keep rendering after the input ends (default: the tail the
                        plug-in reports for its settings, so echoes and reverb die away; a
                        tenth of a second where neither sounds, none with --bypass)
  --screenshot FILE     @SCREENSHOT@
  -q, --quiet           no progress bar and no summary (the bar shows only on a terminal)
  -h, --help            this text

Input: WAV (RIFF or RF64), mono or stereo, any sample rate, 8/16/24/32-bit integer or
32-bit float. What a header claims beyond the end of the file is left out, with a warning.
A mono file is run through the plug-in's mono layout. The output must be a .wav file, and
replaces only a WAV file. The program never overwrites its input; on any error it prints one
line and writes nothing.
)")
        .replace ("@INSTALLED@", installedBundles)
        .replace ("@PRESETS@", presetFolderText)
        .replace ("@SCREENSHOT@", screenshotText);
}
} // namespace lumenfold::render

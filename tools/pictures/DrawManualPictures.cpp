/*  lumenfold-pictures: draws the manual's pictures from the engine itself (its filters'
    coefficients, and what it makes of an impulse, a burst and a phrase), with the framework's
    graphics and the editor's typeface.
        lumenfold-pictures OUTPUT_FOLDER
    writes every picture into the folder (docs/pictures for the manual) and prints each path.
    The same build draws the same pixels every time, so a test can hold the committed pictures
    to what the engine does now. */

#include "Chart.h"
#include "EngineMeasurements.h"
#include "presets/FactoryPresetTable.h"

#include "EchoStage.h"
#include "ShadowStage.h"
#include "ShineStage.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace lumenfold::pictures
{
namespace
{
/** Everything off but the bands at impression 0 (which leaves them flat): a plain start. */
EngineParameters quiet()
{
    // Fields not set here, such as the tone knobs, decay and time, keep the defaults of
    // EngineParameters, so a caller sets the knobs its picture depends on.
    EngineParameters settings;
    settings.amount = 0.0f;
    settings.glitter = settings.delayAmount = settings.reverbAmount = 0.0f;
    return settings;
}

/** A knob's setting as the manual writes it: 0, 0.25, 0.5, 1. */
juce::String knobValue (float value)
{
    // Two decimals always give the text a point, which stops the loop below before it can reach a
    // zero of the whole part. 0.5 goes "0.50", "0.5"; 1 goes "1.00", "1.", and the last line then
    // drops the bare point to leave "1"; 0 ends as "0" in the same way.
    auto text = juce::String (value, 2);

    while (text.endsWithChar ('0'))
        text = text.dropLastCharacters (1);

    return text.endsWithChar ('.') ? text.dropLastCharacters (1) : text;
}

using Curves = std::vector<std::pair<juce::String, std::vector<juce::Point<double>>>>;

// A curve's place in the list picks its stroke, and the legend entry asks for the same index, so
// the two agree. The frame goes first to lie under the curves, the legend last to lie over them.
void drawCurves (juce::Graphics& g, const Chart& chart, const Curves& curves)
{
    chart.drawFrame (g);
    std::vector<std::pair<juce::String, Look::Stroke>> legend;

    for (size_t i = 0; i < curves.size(); ++i)
    {
        chart.drawCurve (g, curves[i].second, Look::stroke (i));
        legend.emplace_back (curves[i].first, Look::stroke (i));
    }

    chart.drawLegend (g, legend);
}

// Measures inside the drawing callback: each row of cells holds one tone setting, with the left
// side in cell row * 2 and the right side in the cell after it, so row 2 fills cells 4 and 5.
bool drawBands (const juce::File& file)
{
    const float impressions[] { 0.25f, 0.5f, 1.0f }, tones[] { 0.0f, 0.5f, 1.0f };
    const auto frequencies = logSpaced (20.0, 20000.0, 480);

    return writeFigure (file, 1400, 1560, [&] (juce::Graphics& g)
    {
        // Repeats the width and height passed to writeFigure; the layout fits the picture only
        // while the two agree.
        auto area = drawHeading (g, juce::Rectangle<float> (1400.0f, 1560.0f), "impression and impression tone",
                                 "The bands' gain on each side, for three settings of impression, with everything else off.");
        const auto grid = cells (area, 3, 2, 26.0f);

        for (size_t row = 0; row < 3; ++row)
        {
            // Fresh lists for each row restart the stroke index, so impression 0.25 has the first
            // stroke in every chart.
            Curves left, right;

            for (const auto impression : impressions)
            {
                auto settings = quiet();
                settings.amount = impression;
                settings.tone = tones[row];
                // One run through the engine serves both charts of the row, as the response
                // carries both sides.
                const auto response = impulseResponse (settings, 16384);
                const auto label = "impression " + knobValue (impression);
                left.emplace_back (label, spectrumDb (response.left, frequencies));
                right.emplace_back (label, spectrumDb (response.right, frequencies));
            }

            const auto title = "impression tone " + knobValue (tones[row]);
            // Left and right share the range of -20 to 25 dB, so their curves can be compared by
            // eye.
            drawCurves (g, Chart (grid[row * 2], title + ", left", Axis::frequency(), Axis::linear (-20.0, 25.0, 5.0, "gain", "dB")), left);
            drawCurves (g, Chart (grid[row * 2 + 1], title + ", right", Axis::frequency(), Axis::linear (-20.0, 25.0, 5.0, "gain", "dB")), right);
        }
    });
}

// Reads the filter coefficients straight from each prepared stage and works out their response,
// with no audio run. That is why the level knobs can stay at 0 from quiet().
bool drawToneFilters (const juce::File& file)
{
    const float knobs[] { 0.0f, 0.5f, 1.0f };
    const auto frequencies = logSpaced (20.0, 20000.0, 480);
    Curves shine, shimmer, shadow;

    for (const auto knob : knobs)
    {
        auto settings = quiet();
        // One value goes to all three tone knobs, since each stage below is asked only for its own
        // filter.
        settings.glitterTone = settings.delayTone = settings.reverbTone = knob;
        const auto label = "tone " + knobValue (knob);

        // The stages are built anew for each knob value and prepared with it already in the
        // settings, so the coefficients can be read at once. The shine takes its settings in
        // prepare alone, the other two in the constructor as well.
        ShineStage shineStage;
        shineStage.prepare (measuringRate, 512, settings);
        shine.emplace_back (label, responseDb (shineStage.getPart().getToneCoefficients(), frequencies));

        EchoStage echoStage (settings);
        echoStage.prepare (measuringRate, 512, settings);
        shimmer.emplace_back (label, responseDb (echoStage.getPart().getToneCoefficients(), frequencies));

        ShadowStage shadowStage (settings);
        shadowStage.prepare (measuringRate, 512, settings);
        shadow.emplace_back (label, responseDb (shadowStage.getPart().getToneCoefficients(), frequencies));
    }

    return writeFigure (file, 1400, 560, [&] (juce::Graphics& g)
    {
        auto area = drawHeading (g, juce::Rectangle<float> (1400.0f, 560.0f), "the tone knobs",
                                 "Each layer's band-pass, before its level knob, at three settings of its tone knob.");
        const auto row = cells (area, 1, 3, 26.0f);
        const auto gain = Axis::linear (-40.0, 20.0, 10.0, "gain", "dB");
        drawCurves (g, Chart (row[0], "shine tone", Axis::frequency(), gain), shine);
        drawCurves (g, Chart (row[1], "shimmer tone", Axis::frequency(), gain), shimmer);
        drawCurves (g, Chart (row[2], "shadow tone", Axis::frequency(), gain), shadow);
    });
}

bool drawEchoes (const juce::File& file)
{
    const float scatters[] { 0.0f, 0.5f, 1.0f }, decays[] { 0.0f, 0.5f, 1.0f };
    // One time span for each scatter setting, matched by index: scatter 0 is drawn over 50 ms,
    // scatter 1 over 1200 ms. This array must stay as long as scatters.
    const double spansMs[] { 50.0, 600.0, 1200.0 };

    return writeFigure (file, 1400, 560, [&] (juce::Graphics& g)
    {
        auto area = drawHeading (g, juce::Rectangle<float> (1400.0f, 560.0f), "scatter, shimmer and decay",
                                 "A click (at -6 dBFS) through the echoes at full shimmer, shimmer tone 0.5: the left side's peaks.");
        const auto row = cells (area, 1, 3, 26.0f);

        for (size_t panel = 0; panel < 3; ++panel)
        {
            Curves curves;

            for (const auto decay : decays)
            {
                auto settings = quiet();
                settings.time = scatters[panel];
                settings.delayAmount = 1.0f;
                settings.delayTone = 0.5f;
                settings.decay = decay;
                const auto length = (size_t) (spansMs[panel] * measuringRate / 1000.0);
                // The 0.5 is the click's height, which is the -6 dBFS named in the heading.
                const auto response = impulseResponse (settings, length, 0.5f);
                // The step grows with the panel's span, from 50 / 300 = 0.17 ms to 1200 / 300 = 4
                // ms, so the panels are equally detailed. The floor of -90 is also the bottom of
                // the chart's axis.
                curves.emplace_back ("decay " + knobValue (decay), peakEnvelopeMs (response.left, spansMs[panel] / 300.0, -90.0));
            }

            // Five divisions whatever the span: ticks every 10, 120 or 240 ms.
            const auto step = spansMs[panel] / 5.0;
            drawCurves (g, Chart (row[panel], "scatter " + knobValue (scatters[panel]),
                                  Axis::linear (0.0, spansMs[panel], step, "time", "ms"), Axis::linear (-90.0, 0.0, 15.0, "peak", "dBFS")),
                        curves);
        }
    });
}

bool drawReverb (const juce::File& file)
{
    const float decays[] { 0.0f, 0.5f, 1.0f };
    constexpr double seconds = 8.0;
    Curves curves;

    for (const auto decay : decays)
    {
        auto settings = quiet();
        settings.reverbAmount = 1.0f;
        settings.reverbTone = 0.5f;
        settings.decay = decay;

        // A burst of 20 ms of noise at -6 dBFS, the same every time.
        StereoSignal burst ((size_t) (seconds * measuringRate));
        // Seeded inside the loop, so each decay setting gets the identical burst and the curves
        // differ by the knob alone. nextFloat gives 0 up to 1, which the line below maps to -0.5
        // up to 0.5, the same on both sides.
        juce::Random random (7);
        for (size_t i = 0; i < (size_t) (0.02 * measuringRate); ++i)
            burst.left[i] = burst.right[i] = (random.nextFloat() * 2.0f - 1.0f) * 0.5f;

        // The burst can be given away here because the next pass builds its own.
        const auto output = throughEngine (settings, std::move (burst));
        curves.emplace_back ("decay " + knobValue (decay), levelEnvelopeSeconds (output.left, 0.02, -120.0));
    }

    return writeFigure (file, 1100, 600, [&] (juce::Graphics& g)
    {
        auto area = drawHeading (g, juce::Rectangle<float> (1100.0f, 600.0f), "shadow and decay",
                                 "A 20 ms noise burst through the reverb at full shadow, shadow tone 0.5: the left side's level.");
        drawCurves (g, Chart (area, "the reverb's tail", Axis::linear (0.0, seconds, 1.0, "time", "s"),
                              Axis::linear (-120.0, 0.0, 20.0, "level", "dBFS")),
                    curves);
    });
}

bool drawShineQuality (const juce::File& file)
{
    // A sine sweeping from 40 Hz to 20 kHz in four seconds, at -6 dBFS, through the shine alone
    // (shine 1, shine tone 0.5), worked out at the stream's rate and oversampled.
    constexpr double seconds = 4.0, lowest = 40.0, highest = 24000.0, rangeDb = 70.0;
    StereoSignal sweep ((size_t) (seconds * measuringRate));
    // The phase is summed sample by sample because the frequency keeps changing; multiplying the
    // current frequency by the elapsed time would give the wrong pitch. Wrapping at two pi keeps
    // the number small and the sine precise over the whole sweep.
    double phase = 0.0;

    for (size_t i = 0; i < sweep.size(); ++i)
    {
        // Equal times cover equal ratios: the sweep starts at 40 Hz, passes 40 * sqrt(500), about
        // 894 Hz, halfway, and ends just short of 20 kHz.
        const auto frequency = 40.0 * std::pow (20000.0 / 40.0, (double) i / (double) sweep.size());
        sweep.left[i] = sweep.right[i] = 0.5f * (float) std::sin (phase);
        phase = std::fmod (phase + juce::MathConstants<double>::twoPi * frequency / measuringRate, juce::MathConstants<double>::twoPi);
    }

    auto settings = quiet();
    settings.glitter = 1.0f;
    settings.glitterTone = 0.5f;
    // The sweep is passed without a move, as the second run needs it too. Both runs differ only in
    // the quality.
    const auto standard = spectrogram (throughEngine (settings, sweep, Quality::standard), lowest, highest, 220, rangeDb);
    const auto high = spectrogram (throughEngine (settings, sweep, Quality::high), lowest, highest, 220, rangeDb);

    return writeFigure (file, 1400, 560, [&] (juce::Graphics& g)
    {
        auto area = drawHeading (g, juce::Rectangle<float> (1400.0f, 560.0f), "shine and the quality",
                                 "A sine sweeping up at -6 dBFS through shine 1, shine tone 0.5. The arcs are harmonics folded back; the faint ones left in High are the pulled-back samples' own.");
        const auto row = cells (area, 1, 2, 26.0f);
        const auto time = Axis::linear (0.0, seconds, 0.5, "time", "s");
        // The same limits as the spectrograms': the heat map is stretched over the whole plot, so
        // other limits would put the ticks at the wrong frequencies.
        const auto frequency = Axis::frequency (lowest, highest);

        // The tuples carry pointers to avoid copying the spectrograms. All entries of the braced
        // list must have one type, hence the explicit juce::String around the literals.
        for (const auto& [cell, columns, title] : { std::tuple (row[0], &standard, juce::String ("Standard")),
                                                    std::tuple (row[1], &high, juce::String ("High")) })
        {
            // The -70 is written out in the title and has to follow rangeDb if that changes.
            const Chart chart (cell, title + " (0 to -70 dBFS, dark is loud)", time, frequency);
            chart.drawFrame (g);
            chart.drawHeatMap (g, *columns);
        }
    });
}

// "Warm Room" becomes "preset-warm-room.png". Characters other than capitals and spaces pass
// through unchanged, so preset names must be usable in a file name and differ by more than case.
juce::String fileNameFor (const juce::String& presetName)
{
    return "preset-" + presetName.toLowerCase().replaceCharacter (' ', '-') + ".png";
}

bool drawPreset (const juce::File& file, const presets::FactoryPreset& preset, const StereoSignal& phrase)
{
    constexpr double lowest = 40.0, highest = 20000.0, rangeDb = 90.0;
    // Taken from the phrase itself, so the time axis follows if its length changes.
    const auto seconds = (double) phrase.size() / measuringRate;
    const auto dry = spectrogram (phrase, lowest, highest, 180, rangeDb);
    // Same limits, row count and range as the dry one, so equal darkness means equal level in both
    // panels.
    const auto wet = spectrogram (throughEngine (preset.values, phrase), lowest, highest, 180, rangeDb);

    return writeFigure (file, 1400, 560, [&] (juce::Graphics& g)
    {
        auto area = drawHeading (g, juce::Rectangle<float> (1400.0f, 560.0f), preset.name, preset.sound);
        const auto row = cells (area, 1, 2, 26.0f);
        const auto time = Axis::linear (0.0, seconds, 0.5, "time", "s");
        const auto frequency = Axis::frequency (lowest, highest);

        for (const auto& [cell, columns, title] : { std::tuple (row[0], &dry, juce::String ("the test phrase, dry")),
                                                    std::tuple (row[1], &wet, "through " + preset.name) })
        {
            const Chart chart (cell, title + " (0 to -90 dBFS, dark is loud)", time, frequency);
            chart.drawFrame (g);
            chart.drawHeatMap (g, *columns);
        }
    });
}
} // namespace
} // namespace lumenfold::pictures

// Gathers every picture as a file and a function that draws it, then runs them in order. Returns 2
// for wrong usage, 1 when the presets, the folder or a picture fails, and 0 once all are written.
int main (int argc, char** argv)
{
    using namespace lumenfold::pictures;

    if (argc != 2)
    {
        std::cerr << "usage: lumenfold-pictures OUTPUT_FOLDER\n";
        return 2;
    }

    // Declared ahead of the other framework objects, so it is destroyed after them.
    juce::ScopedJuceInitialiser_GUI framework;
    // A relative argument is resolved against the working directory; an absolute one is used as it
    // is.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    juce::String error;
    const auto presets = lumenfold::presets::readFactoryPresets (juce::File (LUMENFOLD_PRESET_TABLE), error);

    // An empty list counts as failure to read the table. It is tested first, so no folder is made
    // in that case, and the message below repeats the test to choose its text. A folder that
    // already exists is no error.
    if (presets.empty() || ! folder.createDirectory())
    {
        std::cerr << "lumenfold-pictures: " << (presets.empty() ? error : "cannot make " + folder.getFullPathName()) << "\n";
        return 1;
    }

    std::vector<std::pair<juce::File, std::function<bool (const juce::File&)>>> pictures {
        { folder.getChildFile ("bands.png"), drawBands },
        { folder.getChildFile ("tone-filters.png"), drawToneFilters },
        { folder.getChildFile ("echoes.png"), drawEchoes },
        { folder.getChildFile ("reverb.png"), drawReverb },
        { folder.getChildFile ("shine-quality.png"), drawShineQuality },
    };

    const auto phrase = testPhrase();

    // The lambdas hold references to the elements of presets and to phrase, so both must outlive
    // the list and stay unchanged until the loop below has run.
    for (const auto& preset : presets)
        pictures.emplace_back (folder.getChildFile (fileNameFor (preset.name)),
                               [&preset, &phrase] (const juce::File& file) { return drawPreset (file, preset, phrase); });

    // Stops at the first failure; pictures already written stay in the folder, and their paths
    // have been printed.
    for (const auto& [file, draw] : pictures)
    {
        if (! draw (file))
        {
            std::cerr << "lumenfold-pictures: cannot write " << file.getFullPathName() << "\n";
            return 1;
        }

        std::cout << file.getFullPathName() << "\n";
    }

    return 0;
}

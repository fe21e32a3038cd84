#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace lumenfold::pictures
{
/** The manual's look: the editor's ink on its paper, its typeface, and three strokes that tell
    curves apart without colour. */
struct Look
{
    static const juce::Colour ink, paper, grid;

    /** The editor's typeface at a height, in pixels. */
    static juce::Font font (float height);

    /** Solid, dashed and dotted, darkest first. */
    struct Stroke
    {
        juce::Colour colour;
        float thickness;
        std::vector<float> dashes;   // empty: solid
    };

    static Stroke stroke (size_t index);
};

/** One axis: its range, whether it is logarithmic, its ticks and how they read. */
struct Axis
{
    double from, to;
    bool logarithmic;
    juce::String title;
    std::vector<double> ticks;
    std::function<juce::String (double)> label;

    double proportionOf (double value) const;

    /** 20 Hz to 20 kHz, ticked at 50, 100, 200, ... */
    static Axis frequency (double from = 20.0, double to = 20000.0);
    static Axis linear (double from, double to, double tickStep, const juce::String& title, const juce::String& unit);
};

/** A framed plot with a title, a labelled grid and a legend, drawn into part of an image. */
class Chart
{
public:
    Chart (juce::Rectangle<float> area, juce::String title, Axis x, Axis y);

    /** The frame, grid, ticks, axis titles and the chart's title. */
    void drawFrame (juce::Graphics& g) const;

    /** A curve through (x, y) points, clipped to the plot. */
    void drawCurve (juce::Graphics& g, const std::vector<juce::Point<double>>& points, const Look::Stroke& stroke) const;

    /** Labels for the curves drawn, in the plot's top right corner. */
    void drawLegend (juce::Graphics& g, const std::vector<std::pair<juce::String, Look::Stroke>>& entries) const;

    /** A grid of values from 0 (paper) to 1 (ink), spread over the whole plot; rows run up the
        y axis, columns along the x axis. */
    void drawHeatMap (juce::Graphics& g, const std::vector<std::vector<float>>& columns) const;

    juce::Point<float> toPixel (double x, double y) const;
    juce::Rectangle<float> getPlot() const { return plot; }

private:
    juce::Rectangle<float> area, plot;
    juce::String title;
    Axis x, y;
};

/** Draws a figure of the given size on paper and writes it as a PNG; false if it cannot. */
bool writeFigure (const juce::File& file, int width, int height, const std::function<void (juce::Graphics&)>& draw);

/** Lays out rows x columns equal cells below a figure's heading, with gaps between them. */
std::vector<juce::Rectangle<float>> cells (juce::Rectangle<float> area, int rows, int columns, float gap);

/** The figure's heading across its top; returns what is left below it. */
juce::Rectangle<float> drawHeading (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& heading,
                                    const juce::String& subheading);
} // namespace lumenfold::pictures

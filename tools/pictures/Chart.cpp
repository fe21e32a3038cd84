/*
 * Draws figures as JUCE graphics and writes them out as PNG files. An axis turns a value into a
 * proportion of its range, and the chart turns two such proportions into a point in its plot
 * rectangle, which the frame and the curves both go through so that they line up. The frame
 * belongs first: its grid lines would otherwise cross the curves, and a heat map paints over
 * whatever the plot already holds. Figures are laid out by taking a heading off the top of an
 * area, then dividing what is left into cells.
 */
#include "Chart.h"

#include "BinaryData.h"

#include <cmath>

namespace lumenfold::pictures
{
const juce::Colour Look::ink { 0xff121212 };
const juce::Colour Look::paper { 0xfffdfbf8 };
const juce::Colour Look::grid { 0xffe4e0d8 };

juce::Font Look::font (float height)
{
    // Made on the first call and shared by later ones, from font data built into the program, so
    // the text does not depend on the fonts installed.
    static const auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::font_ttf, (size_t) BinaryData::font_ttfSize);
    return juce::Font (typeface).withHeight (height);
}

namespace
{
/** The path in the stroke's colour, solid or dashed as the stroke is. */
void drawWithStroke (juce::Graphics& g, const juce::Path& path, const Look::Stroke& stroke, const juce::PathStrokeType& type)
{
    g.setColour (stroke.colour);

    if (stroke.dashes.empty())
    {
        g.strokePath (path, type);
        return;
    }

    juce::Path dashed;
    // The dashed path is already the outline of each dash at the stroke's thickness, so it is
    // filled; stroking it would thicken it again. The lengths alternate between drawn and skipped,
    // so they come in pairs.
    type.createDashedStroke (dashed, path, stroke.dashes.data(), (int) stroke.dashes.size());
    g.fillPath (dashed);
}
} // namespace

Look::Stroke Look::stroke (size_t index)
{
    // The styles repeat after three: index 3 looks like index 0.
    switch (index % 3)
    {
        case 0:  return { ink, 2.2f, {} };
        case 1:  return { juce::Colour (0xff6b6760), 2.0f, { 9.0f, 5.0f } };
        default: return { juce::Colour (0xffa39e95), 2.4f, { 2.5f, 3.5f } };
    }
}

// 0 at from and 1 at to, not clamped: values outside the range give proportions below 0 or above
// 1. The two ends must differ.
double Axis::proportionOf (double value) const
{
    // Equal ratios take equal lengths: from 20 to 20000, the value 200 lies at log 10 / log 1000,
    // a third of the way. Value and both ends must be above zero.
    if (logarithmic)
        return std::log (value / from) / std::log (to / from);

    return (value - from) / (to - from);
}

Axis Axis::frequency (double from, double to)
{
    Axis axis { from, to, true, "frequency (Hz)", {}, [] (double hz)
    {
        return hz >= 1000.0 ? juce::String (hz / 1000.0) + "k" : juce::String ((int) hz);
    } };

    // Only these round values get a tick, so a range from 30 to 18000 is marked from 50 to 10000
    // and has none at its ends.
    for (const auto tick : { 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0 })
        if (tick >= from && tick <= to)
            axis.ticks.push_back (tick);

    return axis;
}

Axis Axis::linear (double from, double to, double tickStep, const juce::String& title, const juce::String& unit)
{
    // Enough decimals to reach the step's first digit: 0.5 gives 1, 0.05 gives 2, and steps of 1
    // or more give none.
    const auto decimals = tickStep >= 1.0 ? 0 : (int) std::ceil (-std::log10 (tickStep));
    Axis axis { from, to, false, title + (unit.isEmpty() ? juce::String() : " (" + unit + ")"), {},
                [decimals] (double value) { return juce::String (value, decimals); } };

    // Repeated adding gathers rounding errors, so a millionth of a step is allowed past the end to
    // keep the last tick, and a sum that close to zero becomes exactly 0. The step must be
    // positive for the loop to end.
    for (auto tick = from; tick <= to + tickStep * 1.0e-6; tick += tickStep)
        axis.ticks.push_back (std::abs (tick) < tickStep * 1.0e-6 ? 0.0 : tick);

    return axis;
}

Chart::Chart (juce::Rectangle<float> areaToUse, juce::String titleToUse, Axis xToUse, Axis yToUse)
    : area (areaToUse), title (std::move (titleToUse)), x (std::move (xToUse)), y (std::move (yToUse))
{
    // Room for the title above, the y labels and title on the left, and the x labels and title
    // below: an area of 400 by 300 leaves a plot of 322 by 220.
    plot = area.withTrimmedTop (30.0f).withTrimmedLeft (66.0f).withTrimmedBottom (50.0f).withTrimmedRight (12.0f);
}

juce::Point<float> Chart::toPixel (double xValue, double yValue) const
{
    // Pixel rows count downwards, so y is measured up from the bottom edge.
    return { plot.getX() + (float) x.proportionOf (xValue) * plot.getWidth(),
             plot.getBottom() - (float) y.proportionOf (yValue) * plot.getHeight() };
}

void Chart::drawFrame (juce::Graphics& g) const
{
    g.setColour (Look::ink);
    g.setFont (Look::font (19.0f));
    g.drawText (title, area.withHeight (26.0f).withTrimmedLeft (66.0f), juce::Justification::centredLeft);

    g.setFont (Look::font (15.0f));

    for (const auto tick : x.ticks)
    {
        // Only x is used here; y.from merely fills the other place with a value that is valid on
        // either kind of axis.
        const auto px = toPixel (tick, y.from).x;
        g.setColour (Look::grid);
        g.drawVerticalLine (juce::roundToInt (px), plot.getY(), plot.getBottom());
        g.setColour (Look::ink);
        g.drawText (x.label (tick), juce::Rectangle<float> (px - 30.0f, plot.getBottom() + 4.0f, 60.0f, 18.0f),
                    juce::Justification::centredTop);
    }

    for (const auto tick : y.ticks)
    {
        const auto py = toPixel (x.from, tick).y;
        g.setColour (Look::grid);
        g.drawHorizontalLine (juce::roundToInt (py), plot.getX(), plot.getRight());
        g.setColour (Look::ink);
        g.drawText (y.label (tick), juce::Rectangle<float> (plot.getX() - 46.0f, py - 9.0f, 40.0f, 18.0f),
                    juce::Justification::centredRight);
    }

    g.setColour (Look::ink);
    g.drawRect (plot, 1.0f);

    g.setFont (Look::font (16.0f));
    g.drawText (x.title, juce::Rectangle<float> (plot.getX(), plot.getBottom() + 24.0f, plot.getWidth(), 20.0f),
                juce::Justification::centred);

    // The y axis's title, turned to read upwards along the axis.
    juce::Graphics::ScopedSaveState state (g);
    const auto centre = juce::Point<float> (area.getX() + 11.0f, plot.getCentreY());
    // The turn is about the text's own centre, so the box is laid out unturned, as wide as the
    // plot is high, and ends up upright beside it. The saved state undoes the turn on return.
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, centre.x, centre.y));
    g.drawText (y.title, juce::Rectangle<float> (plot.getHeight(), 20.0f).withCentre (centre), juce::Justification::centred);
}

void Chart::drawCurve (juce::Graphics& g, const std::vector<juce::Point<double>>& points, const Look::Stroke& stroke) const
{
    juce::Path path;

    for (const auto& point : points)
    {
        // Values beyond the range run along the plot's edge. Clamping before the conversion also
        // keeps zero and below out of a logarithmic y axis; min and max allow for an axis that
        // runs downwards.
        const auto clampedY = juce::jlimit (std::min (y.from, y.to), std::max (y.from, y.to), point.y);
        const auto pixel = toPixel (point.x, clampedY);

        if (&point == &points.front())
            path.startNewSubPath (pixel);
        else
            path.lineTo (pixel);
    }

    juce::Graphics::ScopedSaveState state (g);
    // x is not clamped, so the clip cuts off what lies outside the plot, wide strokes and round
    // ends included.
    g.reduceClipRegion (plot.toNearestInt());
    drawWithStroke (g, path, stroke, { stroke.thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
}

void Chart::drawLegend (juce::Graphics& g, const std::vector<std::pair<juce::String, Look::Stroke>>& entries) const
{
    const auto rowHeight = 20.0f, width = 170.0f;
    auto box = juce::Rectangle<float> (plot.getRight() - width - 8.0f, plot.getY() + 8.0f, width,
                                       rowHeight * (float) entries.size() + 8.0f);
    g.setColour (Look::paper.withAlpha (0.92f));
    g.fillRect (box);
    g.setColour (Look::grid.darker (0.2f));
    g.drawRect (box, 1.0f);
    g.setFont (Look::font (15.0f));

    auto row = box.reduced (6.0f, 4.0f).withHeight (rowHeight);

    for (const auto& [label, stroke] : entries)
    {
        const auto y0 = row.getCentreY();
        juce::Path sample;
        sample.startNewSubPath (row.getX(), y0);
        sample.lineTo (row.getX() + 34.0f, y0);

        drawWithStroke (g, sample, stroke, juce::PathStrokeType (stroke.thickness));

        g.setColour (Look::ink);
        g.drawText (label, row.withTrimmedLeft (42.0f), juce::Justification::centredLeft);
        row.translate (0.0f, rowHeight);
    }
}

void Chart::drawHeatMap (juce::Graphics& g, const std::vector<std::vector<float>>& columns) const
{
    // The height comes from the first column, so the others must be at least as long.
    if (columns.empty() || columns.front().empty())
        return;

    const auto width = (int) columns.size(), height = (int) columns.front().size();
    juce::Image picture (juce::Image::RGB, width, height, false, juce::SoftwareImageType());

    // One pixel per value, with row 0 at the bottom; 0 is paper and 1 is ink. The axes are not
    // consulted: columns and rows are spread evenly, so on a logarithmic axis the caller must
    // space the data to match.
    for (int column = 0; column < width; ++column)
        for (int row = 0; row < height; ++row)
            picture.setPixelAt (column, height - 1 - row,
                                Look::paper.interpolatedWith (Look::ink, juce::jlimit (0.0f, 1.0f, columns[(size_t) column][(size_t) row])));

    // Nearest-neighbour scaling keeps the cells sharp instead of blending them.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImage (picture, plot);
    g.setColour (Look::ink);
    // The picture has covered the frame's border, so it is drawn again.
    g.drawRect (plot, 1.0f);
}

bool writeFigure (const juce::File& file, int width, int height, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::RGB, width, height, true, juce::SoftwareImageType());

    {
        // The graphics context ends with this block, so the drawing is complete before the image
        // is encoded.
        juce::Graphics g (image);
        g.fillAll (Look::paper);
        draw (g);
    }

    // A file output stream appends to an existing file, so the old picture has to go first.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}

std::vector<juce::Rectangle<float>> cells (juce::Rectangle<float> area, int rows, int columns, float gap)
{
    std::vector<juce::Rectangle<float>> result;
    // The gaps lie only between cells: 4 columns in a width of 130 with a gap of 10 are 25 wide
    // each. Cells are returned row by row, so a cell's index is row * columns + column.
    const auto cellWidth = (area.getWidth() - gap * (float) (columns - 1)) / (float) columns;
    const auto cellHeight = (area.getHeight() - gap * (float) (rows - 1)) / (float) rows;

    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            result.emplace_back (area.getX() + (float) column * (cellWidth + gap), area.getY() + (float) row * (cellHeight + gap),
                                 cellWidth, cellHeight);

    return result;
}

juce::Rectangle<float> drawHeading (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& heading,
                                    const juce::String& subheading)
{
    area = area.reduced (24.0f, 16.0f);
    g.setColour (Look::ink);
    g.setFont (Look::font (30.0f));
    g.drawText (heading, area.removeFromTop (36.0f), juce::Justification::centredLeft);
    g.setFont (Look::font (17.0f));
    g.setColour (Look::ink.withAlpha (0.75f));
    g.drawText (subheading, area.removeFromTop (24.0f), juce::Justification::centredLeft);
    // What remains below the heading: an area of 800 by 600 comes back as 752 by 494.
    return area.withTrimmedTop (14.0f);
}
} // namespace lumenfold::pictures

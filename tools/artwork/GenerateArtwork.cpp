/*  Draws the editor's artwork and writes the four pictures into a folder:

        bg-og.png   the background: opaque RGB, off-white ground with a faint doodle pattern
        bg-raw.png  the line art alone on plain white, RGBA, every pixel opaque
        bg-c.png    the line art over the doodles at alpha 26 on a transparent ground, RGBA
        bg-fun.png  a grainy off-white ground with fine coloured noise and grey doodles, RGB

    Everything comes from fixed seeds and the framework's software renderer, so running it
    again writes the same files. Usage: lumenfold-artwork OUTPUT_FOLDER
*/

#include <juce_graphics/juce_graphics.h>
#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
constexpr int size = 800;
constexpr float splitLeft = 393.0f, splitRight = 399.0f;
const juce::Point<float> faceCentre { 396.0f, 420.0f };
constexpr float faceRadius = 228.0f;

const juce::Colour ink { 0xff121212 };
const juce::Colour paper { 0xfffdfbf8 };

/** Little marks scattered over the ground on a jittered grid. */
void drawDoodles (juce::Graphics& g, juce::Colour colour, juce::int64 seed)
{
    juce::Random random (seed);
    g.setColour (colour);
    const juce::PathStrokeType stroke (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    for (int row = 0; row < size / 36 + 1; ++row)
    {
        for (int column = 0; column < size / 36 + 1; ++column)
        {
            const auto x = (float) column * 36.0f + 6.0f + random.nextFloat() * 24.0f;
            const auto y = (float) row * 36.0f + 6.0f + random.nextFloat() * 24.0f;
            const auto scale = 4.0f + random.nextFloat() * 5.0f;
            const auto angle = random.nextFloat() * juce::MathConstants<float>::twoPi;
            juce::Path mark;

            switch (random.nextInt (6))
            {
                case 0: // a small ring
                    mark.addEllipse (-scale, -scale, 2.0f * scale, 2.0f * scale);
                    break;

                case 1: // a spiral
                    mark.startNewSubPath (0.0f, 0.0f);
                    for (float t = 0.0f; t < 4.0f * juce::MathConstants<float>::pi; t += 0.25f)
                        mark.lineTo (std::cos (t) * t * scale * 0.09f, std::sin (t) * t * scale * 0.09f);
                    break;

                case 2: // a squiggle
                    mark.startNewSubPath (-1.5f * scale, 0.0f);
                    for (float t = -1.5f; t <= 1.5f; t += 0.1f)
                        mark.lineTo (t * scale, std::sin (t * 4.0f) * scale * 0.35f);
                    break;

                case 3: // a cross
                    mark.startNewSubPath (-scale * 0.7f, 0.0f);
                    mark.lineTo (scale * 0.7f, 0.0f);
                    mark.startNewSubPath (0.0f, -scale * 0.7f);
                    mark.lineTo (0.0f, scale * 0.7f);
                    break;

                case 4: // a star
                    mark.addStar ({}, 5, scale * 0.35f, scale * 0.9f);
                    break;

                default: // three dots
                    for (int i = 0; i < 3; ++i)
                        mark.addEllipse ((float) i * scale * 0.6f - scale * 0.6f, 0.0f, 1.6f, 1.6f);
                    break;
            }

            mark.applyTransform (juce::AffineTransform::rotation (angle).translated (x, y));
            g.strokePath (mark, stroke);
        }
    }
}

juce::Path eye (juce::Point<float> centre, float width, float height)
{
    juce::Path p;
    p.startNewSubPath (centre.x - width * 0.5f, centre.y);
    p.quadraticTo (centre.x, centre.y - height, centre.x + width * 0.5f, centre.y);
    p.quadraticTo (centre.x, centre.y + height * 0.8f, centre.x - width * 0.5f, centre.y);
    return p;
}

/** The face: outlined on the left, a solid half-disc with white dots on the right, split by
    a vertical bar over the full height. */
void drawFace (juce::Graphics& g, juce::Colour faceFill, juce::Colour dotColour)
{
    const juce::PathStrokeType line (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const juce::PathStrokeType fine (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const auto cx = faceCentre.x, cy = faceCentre.y, r = faceRadius;
    g.setColour (ink);

    // Right: the solid half-disc.
    juce::Path half;
    half.addPieSegment (cx - r, cy - r, 2.0f * r, 2.0f * r, 0.0f, juce::MathConstants<float>::pi, 0.0f);
    g.fillPath (half);
    g.fillRect (juce::Rectangle<float> (cx, cy - r - 0.5f, 3.0f, 2.0f * r)); // no seam along the split

    // Left: clean paper inside the head, its outline, the neck and the shoulder.
    juce::Path inside;
    inside.addPieSegment (cx - r, cy - r, 2.0f * r, 2.0f * r, juce::MathConstants<float>::pi, juce::MathConstants<float>::twoPi, 0.0f);
    g.setColour (faceFill);
    g.fillPath (inside);
    g.setColour (ink);

    juce::Path outline;
    outline.addCentredArc (cx, cy, r, r, 0.0f, juce::MathConstants<float>::pi, juce::MathConstants<float>::twoPi, true);
    g.strokePath (outline, line);

    juce::Path neck;
    neck.startNewSubPath (cx - 70.0f, cy + r - 12.0f);
    neck.cubicTo (cx - 66.0f, cy + r + 40.0f, cx - 70.0f, cy + r + 70.0f, cx - 150.0f, (float) size - 20.0f);
    neck.startNewSubPath (cx - 150.0f, (float) size - 20.0f);
    neck.quadraticTo (cx - 210.0f, (float) size - 8.0f, cx - 236.0f, (float) size + 10.0f);
    g.strokePath (neck, line);

    // Hair: strands following the crown from the parting down the side of the head.
    for (int i = 0; i < 5; ++i)
    {
        const auto radius = r - 16.0f - (float) i * 11.0f;
        const auto start = juce::MathConstants<float>::twoPi - 0.04f - (float) i * 0.05f;
        const auto end = juce::MathConstants<float>::twoPi - 1.05f - (float) i * 0.16f;
        juce::Path strand;
        strand.addCentredArc (cx, cy, radius, radius, 0.0f, start, end, true);
        g.strokePath (strand, fine);
    }

    // Brow, eye, lashes.
    juce::Path brow;
    brow.startNewSubPath (cx - 130.0f, cy - 78.0f);
    brow.quadraticTo (cx - 82.0f, cy - 104.0f, cx - 34.0f, cy - 84.0f);
    g.strokePath (brow, line);

    const juce::Point<float> eyeCentre { cx - 82.0f, cy - 44.0f };
    g.strokePath (eye (eyeCentre, 84.0f, 30.0f), line);
    g.fillEllipse (eyeCentre.x - 11.0f, eyeCentre.y - 13.0f, 22.0f, 22.0f);

    for (int i = 0; i < 4; ++i)
    {
        const auto x = eyeCentre.x - 30.0f + (float) i * 18.0f;
        juce::Path lash;
        lash.startNewSubPath (x, eyeCentre.y - 16.0f + std::abs ((float) i - 1.5f) * 4.0f);
        lash.lineTo (x - 6.0f, eyeCentre.y - 30.0f + std::abs ((float) i - 1.5f) * 4.0f);
        g.strokePath (lash, fine);
    }

    // Nose, along the split, and the cheek.
    juce::Path nose;
    nose.startNewSubPath (cx - 8.0f, cy - 60.0f);
    nose.cubicTo (cx - 14.0f, cy - 10.0f, cx - 44.0f, cy + 30.0f, cx - 36.0f, cy + 52.0f);
    nose.quadraticTo (cx - 26.0f, cy + 64.0f, cx - 6.0f, cy + 58.0f);
    g.strokePath (nose, line);


    // Lips.
    juce::Path lips;
    lips.startNewSubPath (cx - 4.0f, cy + 118.0f);
    lips.quadraticTo (cx - 30.0f, cy + 104.0f, cx - 66.0f, cy + 122.0f);
    lips.quadraticTo (cx - 36.0f, cy + 150.0f, cx - 4.0f, cy + 140.0f);
    lips.startNewSubPath (cx - 66.0f, cy + 122.0f);
    lips.lineTo (cx - 4.0f, cy + 126.0f);
    g.strokePath (lips, line);

    // Dots on the dark side, all within it; the largest sits under the centre knob.
    struct Dot { float x, y, radius; };
    const Dot dots[] {
        { 450.0f, 422.0f, 30.0f }, { 560.0f, 300.0f, 15.0f }, { 520.0f, 250.0f, 8.0f },
        { 600.0f, 384.0f, 14.0f }, { 600.0f, 466.0f, 8.0f },  { 540.0f, 560.0f, 12.0f },
        { 420.0f, 626.0f, 6.0f },  { 436.0f, 268.0f, 10.0f }, { 580.0f, 520.0f, 5.0f },
        { 496.0f, 330.0f, 4.0f },  { 590.0f, 330.0f, 5.0f },  { 510.0f, 600.0f, 7.0f },
        { 548.0f, 280.0f, 4.0f },  { 470.0f, 214.0f, 5.0f },  { 612.0f, 440.0f, 4.0f },
        { 528.0f, 370.0f, 3.0f },  { 470.0f, 620.0f, 3.0f },  { 420.0f, 330.0f, 4.0f },
    };

    g.setColour (dotColour);
    for (const auto& dot : dots)
        g.fillEllipse (dot.x - dot.radius, dot.y - dot.radius, 2.0f * dot.radius, 2.0f * dot.radius);

    // The split, over the full height.
    g.setColour (ink);
    g.fillRect (juce::Rectangle<float> (splitLeft, 0.0f, splitRight - splitLeft, (float) size));
}

/** Fine grain and coloured specks over a slightly darker ground. */
void drawGrain (juce::Image& image, juce::int64 seed)
{
    juce::Random random (seed);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);

    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            const auto grain = (juce::uint8) (238 + random.nextInt (12));
            auto colour = juce::Colour (grain, (juce::uint8) (grain - 2), (juce::uint8) (grain - 6));

            if (random.nextInt (9) == 0)
                colour = colour.withRotatedHue (random.nextFloat()).withMultipliedSaturation (1.0f)
                               .interpolatedWith (juce::Colour::fromHSV (random.nextFloat(), 0.5f, 0.9f, 1.0f), 0.18f);

            pixels.setPixelColour (x, y, colour);
        }
    }
}

bool write (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}

juce::Image render (juce::Image::PixelFormat format, std::function<void (juce::Graphics&, juce::Image&)> ground,
                    juce::Colour faceColour, juce::Colour dotColour)
{
    juce::Image image (format, size, size, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        ground (g, image);
    }
    juce::Graphics g (image);
    drawFace (g, faceColour, dotColour);
    return image;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: lumenfold-artwork OUTPUT_FOLDER\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI framework;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    const auto doodle = paper.darker (0.06f);

    const auto background = render (juce::Image::RGB, [&] (juce::Graphics& g, juce::Image&)
    {
        g.fillAll (paper);
        drawDoodles (g, doodle, 1);
    }, paper, paper);

    const auto plain = render (juce::Image::ARGB, [] (juce::Graphics& g, juce::Image&)
    {
        g.fillAll (juce::Colours::white);
    }, juce::Colours::white, juce::Colours::white);

    const auto clear = render (juce::Image::ARGB, [] (juce::Graphics& g, juce::Image&)
    {
        drawDoodles (g, juce::Colours::black.withAlpha ((juce::uint8) 26), 1);
    }, juce::Colours::transparentBlack, juce::Colours::white);

    const auto grainy = render (juce::Image::RGB, [] (juce::Graphics& g, juce::Image& image)
    {
        drawGrain (image, 2);
        drawDoodles (g, juce::Colour (0xff9a968f), 1);
    }, juce::Colour (0xfff1ede6), paper);

    const std::pair<const char*, const juce::Image*> outputs[] {
        { "bg-og.png", &background }, { "bg-raw.png", &plain }, { "bg-c.png", &clear }, { "bg-fun.png", &grainy },
    };

    for (const auto& [name, image] : outputs)
    {
        const auto file = folder.getChildFile (name);

        if (! write (*image, file))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }

        std::cout << file.getFullPathName() << "\n";
    }

    return 0;
}

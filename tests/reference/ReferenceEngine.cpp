#include "ReferenceEngine.h"

#include <cmath>
#include <iostream>

namespace lumenfold::test
{
ReferenceEngine::ReferenceEngine (const EngineParameters& initialParameters)
    : parameters (initialParameters)
{
    delaySamples = sweepPeriod = (int) ((float) delayTimeScale * value ("time") + 100.0f);

    // Room for reads as far back as the longest echo (its delay plus the two samples the echo
    // timing is built on) and for the sample such a read interpolates towards; the framework
    // version at hand keeps one cell fewer than the maximum delay it is given plus two.
    delayLine.setMaximumDelayInSamples (delayTimeScale + 100 + 2 + 1);

    reverbParams.roomSize = value ("decay");
    reverbParams.damping = 1.0f;
    reverbParams.wetLevel = 1.0f;
    reverbParams.dryLevel = 0.0f;
    reverbParams.width = 1.0f;
    reverbParams.freezeMode = 0.0f;
    reverb.setParameters (reverbParams);
}

void ReferenceEngine::generateLogFrequencies (float start, float end, int divisions, float* out)
{
    if (start <= 0 || end <= 0 || divisions <= 0)
    {
        std::cerr << "Invalid input: start, end, and divisions should be positive non-zero values." << std::endl;
        return;
    }

    float ls = std::log (start);
    float le = std::log (std::max (start + 200.0f, end));
    float step = (le - ls) / (float) divisions;

    for (int i = 0; i < divisions; ++i)
        out[i] = std::exp ((float) i * step + ls);
}

void ReferenceEngine::designFilters (bool placeCentres)
{
    designBands (placeCentres);
    designToneFilters();
}

void ReferenceEngine::designBands (bool placeCentres)
{
    if (sampleRate <= 0)
        return;

    // The band centres move with the tone at every other point of the grid.
    if (placeCentres)
    {
        const auto t = tone.at (0);
        generateLogFrequencies (t * 2000 + bandRangeStart, t * 4000 + bandRangeEnd, numBands, bandFrequencies);
    }

    for (size_t b = 0; b < 16; ++b)
    {
        // On the way to a new amount the gains come from one exponential (their square roots,
        // as the design takes them); where it stands, from the power.
        float a = amount.at (0);
        const auto onTheWay = amount.position + 1 < amount.length;
        const auto root = std::exp (a * 1.15129254649702284f);
        float up = onTheWay ? root * root : std::pow (bandGainBase, a);
        float down = onTheWay ? (1.0f / root) * (1.0f / root) : std::pow (bandGainBase, a * -1.0f);
        float rightGain = b % 2 == 0 ? up : down;
        float leftGain = b % 2 == 0 ? down : up;

        bandsRight[b].coefficients = juce::dsp::IIR::Coefficients<float>::makePeakFilter (sampleRate, bandFrequencies[b], bandQ, rightGain);
        bandsLeft[b].coefficients = juce::dsp::IIR::Coefficients<float>::makePeakFilter (sampleRate, bandFrequencies[b], bandQ, leftGain);
    }
}

void ReferenceEngine::designToneFilters()
{
    if (sampleRate <= 0)
        return;

    auto bandPass = [this] (std::array<Filter, 2>& filter, float centre)
    {
        const auto coefficients = juce::dsp::IIR::Coefficients<float>::makeBandPass (sampleRate, centre, 3.0f);
        filter[0].coefficients = coefficients;
        filter[1].coefficients = coefficients;
    };

    bandPass (delayToneFilter, delayTone.at (0) * delayToneRange + delayToneMin);
    bandPass (reverbToneFilter, reverbTone.at (0) * reverbToneRange + reverbToneMin);
    bandPass (glitterToneFilter, glitterTone.at (0) * glitterToneRange + glitterToneMin);
}

void ReferenceEngine::prepareToPlay (double newSampleRate, int samplesPerBlock, int)
{
    sampleRate = newSampleRate;
    const auto glideLength = std::max (1, (int) std::lround (glideSeconds * sampleRate));

    for (auto* glide : { &amount, &tone, &glitterTone, &delayTone, &reverbTone,
                         &glitterGain, &pullBack, &delayGain, &feedback, &reverbGain })
        glide->length = glideLength;

    delayDistance.length = glideLength;

    setTargets (true);

    forEachFilter ([] (Filter& filter) { filter.reset(); });

    delayLine.prepare ({ newSampleRate, (juce::uint32) samplesPerBlock, 2 });
    reverb.setSampleRate (sampleRate);
    processedSincePreparation = false;
    streamCounter = 0;
}

void ReferenceEngine::setParameters (const EngineParameters& newParameters, bool atOnce)
{
    parameters = newParameters;
    setTargets (atOnce || ! processedSincePreparation);
}

void ReferenceEngine::setTargets (bool atOnce)
{
    amount.set (value ("amount"), atOnce);
    tone.set (value ("tone"), atOnce);
    glitterTone.set (value ("glitterTone"), atOnce);
    delayTone.set (value ("delayTone"), atOnce);
    reverbTone.set (value ("reverbTone"), atOnce);

    glitterGain.set ((float) ((double) value ("glitter") * 0.7), atOnce);
    pullBack.set (1.0f - (float) ((double) value ("glitter") * 0.05), atOnce);
    delayGain.set (value ("delayAmount") * 6.0f, atOnce);
    feedback.set (value ("decay") * feedbackScale, atOnce);
    reverbGain.set (value ("reverbAmount") * 2.0f, atOnce);

    // Taken at once, a new length starts from empty lines and the sweep's counter runs on; a
    // gliding one keeps the echoes, and the sweep follows it turn by turn (below).
    if (const auto newDelaySamples = (int) ((float) delayTimeScale * value ("time") + 100.0f); newDelaySamples != delaySamples)
    {
        if (atOnce)
        {
            delayLine.reset();
            sweepPeriod = newDelaySamples;
            modCounter %= newDelaySamples;
            exactSweep = true;
        }

        lengthStoodStill = atOnce;
        delaySamples = newDelaySamples;
    }

    delayDistance.set ((float) (delaySamples + 2), atOnce);

    if (atOnce)
        designFilters (true);

    reverbParams.roomSize = value ("decay");
    reverb.setParameters (reverbParams);
}

float ReferenceEngine::approximateSweep (int r, int P, bool left)
{
    // sin (pi x) on [0, 1] by a polynomial in float arithmetic.
    const auto sineOfPiTimes = [] (float x)
    {
        x = std::min (x, 1.0f - x);
        const auto x2 = x * x;
        return x * ((((7.775342464e-02f * x2 - 5.983425975e-01f) * x2 + 2.550086498e+00f) * x2 - 5.167710781e+00f) * x2 + 3.141592741e+00f);
    };

    if (! left)
        return -sineOfPiTimes ((float) r / (float) P);

    const auto a = (float) r / (float) P * 2.0f;
    return a < 1.0f ? sineOfPiTimes (a) : -sineOfPiTimes (a - 1.0f);
}

void ReferenceEngine::processBlock (juce::AudioBuffer<float>& buffer)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    auto* L = buffer.getWritePointer (0);
    auto* R = buffer.getWritePointer (1);

    if (n > 0)
        processedSincePreparation = true;

    for (int j = 0; j < n; ++j)
    {
        if (streamCounter % bandInterval == 0)
            designBands (streamCounter % centreInterval == 0);

        if (streamCounter % controlInterval == 0)
            designToneFilters();

        // Band stage
        float left = L[j], right = R[j];

        for (auto& band : bandsLeft)
            left = band.processSample (left);

        for (auto& band : bandsRight)
            right = band.processSample (right);

        // Glitter stage
        float gl = glitterToneFilter[0].processSample (left);
        float gr = glitterToneFilter[1].processSample (right);

        float kl = streamCounter % 5 == 1 ? pullBack.at (0) : 1.0f;
        gl = (float) std::tanh ((double) gl * (double) kl * 20.0);

        float kr = streamCounter % 6 == 3 ? pullBack.at (0) : 1.0f;
        float t = (float) ((double) gr * (double) kr);
        float u = t * 15.0f * -5.0f;
        float v = std::exp (u);
        gr = (float) (2.0 / ((double) v + 1.0) - 1.0);

        // Delay stage
        float dl = delayToneFilter[0].processSample (left);
        float dr = delayToneFilter[1].processSample (right);

        float fb = feedback.at (0);
        delayLine.setDelay (delayDistance.at (0));
        float y1 = delayLine.popSample (0);
        delayLine.pushSample (0, y1 * fb + dl);
        float y2 = delayLine.popSample (1);
        delayLine.pushSample (1, y2 * fb + dr);

        int P = sweepPeriod;
        int c = modCounter;
        int r = c % P;

        if (exactSweep)
        {
            float a = (float) r / (float) P * 2.0f;
            dl = (float) std::sin ((double) a * juce::MathConstants<double>::pi) * y1;
            float b = (float) r / (float) P * 2.0f * -0.5f;
            dr = (float) std::sin ((double) b * juce::MathConstants<double>::pi) * y2;
        }
        else
        {
            dl = approximateSweep (r, P, true) * y1;
            dr = approximateSweep (r, P, false) * y2;
        }

        modCounter = c + 1 == P ? 0 : c + 1;

        // A new turn: its period moves towards the distance the line will be read at next, if
        // the length stands still then or the two have drifted apart (in turns per sample) by
        // more than 5e-5; by 5e-5 at most, and a sample at least. The factors are the sines
        // where the period is the length after a whole turn of it standing still, and for as
        // long as the period stays what it was then.
        if (modCounter == 0)
        {
            const auto lengthStandsStill = delayDistance.position + 2 >= delayDistance.length;
            const auto settled = lengthStoodStill && lengthStandsStill;
            lengthStoodStill = lengthStandsStill;
            const auto wanted = (int) std::lround (delayDistance.at (1) - 2.0f);

            const auto periodBefore = sweepPeriod;

            if (wanted != sweepPeriod && (lengthStandsStill || std::abs (1.0 / sweepPeriod - 1.0 / wanted) > 5.0e-5))
            {
                const auto slope = 1.0 / sweepPeriod;
                const auto aimed = std::clamp (1.0 / wanted, slope - 5.0e-5, slope + 5.0e-5);
                const auto next = (int) std::lround (1.0 / aimed);
                sweepPeriod = next != sweepPeriod ? next : sweepPeriod + (wanted > sweepPeriod ? 1 : -1);
            }

            exactSweep = (settled && sweepPeriod == delaySamples) || (sweepPeriod == periodBefore && exactSweep);
        }

        // Reverb stage
        float rl = left, rr = right;
        reverb.processStereo (&rl, &rr, 1);
        rl = reverbToneFilter[0].processSample (rl);
        rr = reverbToneFilter[1].processSample (rr);

        // Mix, each part at its level as a buffer's gain scales it (a gain of zero clears it)
        auto scaled = [] (float sample, float gain) { return gain == 0.0f ? 0.0f : sample * gain; };
        const auto g = glitterGain.at (0), w = reverbGain.at (0), m = delayGain.at (0);
        L[j] = left + scaled (gl, g) + scaled (rl, w) + scaled (dl, m);
        R[j] = right + scaled (gr, g) + scaled (rr, w) + scaled (dr, m);

        for (auto* glide : { &amount, &tone, &glitterTone, &delayTone, &reverbTone,
                             &glitterGain, &pullBack, &delayGain, &feedback, &reverbGain })
            glide->position = std::min (glide->position + 1, glide->length);

        delayDistance.position = std::min (delayDistance.position + 1, delayDistance.length);

        // Like the framework's filters, every filter's state is snapped to zero now and then:
        // here at fixed points of the stream.
        if (++streamCounter % snapInterval == 0)
            forEachFilter ([] (Filter& filter) { filter.snapToZero(); });
    }
}
} // namespace lumenfold::test

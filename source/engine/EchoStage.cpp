#include "EchoStage.h"

#include <algorithm>
#include <cmath>

namespace lumenfold
{
EchoStage::EchoStage (const EngineParameters& parameters)
{
    // Everything the audio thread may touch is allocated up front, so that a change of time
    // never allocates.
    const auto longestDelay = delaySamplesFor (1.0f);
    lineLeft.allocate (longestDelay + 2);
    lineRight.allocate (longestDelay + 2);
    sweep.allocate (longestDelay);
    setLength (delaySamplesFor (parameters.time));
}

void EchoStage::prepare (double sampleRate, int maximumBlockSize, const EngineParameters& parameters)
{
    part.prepare (sampleRate, maximumBlockSize);
    feedback.setLength (Glides::lengthAt (sampleRate));
    distance.setLength (Glides::lengthAt (sampleRate));
    distance.setRange ((float) (delaySamplesFor (0.0f) + 2), (float) (delaySamplesFor (1.0f) + 2));
    setParameters (parameters, Change::jump);
    clearState();   // preparing starts from empty lines, whether or not the length changed
}

void EchoStage::setParameters (const EngineParameters& parameters, Change how) noexcept
{
    if (const auto length = delaySamplesFor (parameters.time); length != delaySamples)
    {
        if (how == Change::jump)
            setLength (length);
        else
            glideToLength (length);
    }

    distance.change ((float) (delaySamples + 2), how);
    part.setTone (parameters.delayTone, how);
    part.setGain (parameters.delayAmount * maximumGain, how);
    feedback.change (parameters.decay * feedbackScale, how);
}

void EchoStage::setLength (int newDelaySamples) noexcept
{
    // Taken at once, a new length empties both lines. The sweep keeps its phase: the counter
    // stays below the period by taking the remainder that the phase would be read from anyway.
    delaySamples = sweepPeriod = newDelaySamples;
    lengthStoodStillThisTurn = true;
    lineLeft.clear();
    lineRight.clear();
    sweep.setPeriod (delaySamples);
    sweepPhase %= delaySamples;
}

void EchoStage::glideToLength (int newDelaySamples) noexcept
{
    delaySamples = newDelaySamples;
    lengthStoodStillThisTurn = false;
}

void EchoStage::beginTurn (float lengthNow, bool lengthStandsStill) noexcept
{
    // The sweep runs once per echo. Every turn starts and ends with factors of zero, so a new
    // period taken here continues it without a step; but its slope there is the new period's,
    // and a short period far from the old one bends the echoes audibly (a click), so it moves a
    // little a turn (nextSweepPeriod). While the length glides, the period follows it only once
    // they have drifted apart by more than a step (a sweep much faster than its echoes sounds
    // like neither setting), and those turns' factors come from a polynomial, so that a moving
    // length costs little; where it stands, the period reaches it exactly.
    constexpr double allowedDrift = 5.0e-5;   // in turns per sample
    const auto wanted = (int) std::lround (lengthNow);
    const auto settled = lengthStoodStillThisTurn && lengthStandsStill;
    lengthStoodStillThisTurn = lengthStandsStill;

    if (wanted != sweepPeriod && (lengthStandsStill || std::abs (1.0 / sweepPeriod - 1.0 / wanted) > allowedDrift))
        sweepPeriod = nextSweepPeriod (sweepPeriod, wanted);

    // The sines, once the length has stood still for a whole turn and the period is the length.
    sweep.setPeriod (sweepPeriod, settled && sweepPeriod == delaySamples);
}

int EchoStage::nextSweepPeriod (int period, int length) noexcept
{
    constexpr double largestSlopeStep = 5.0e-5;   // in turns per sample: half a sample at 100
    const auto slope = 1.0 / period, target = 1.0 / length;
    const auto next = (int) std::lround (1.0 / std::clamp (target, slope - largestSlopeStep, slope + largestSlopeStep));
    return next != period ? next : period + (length > period ? 1 : -1);
}

void EchoStage::advanceGlides (int numSamples) noexcept
{
    part.advanceGlides (numSamples);
    feedback.advance (numSamples);
    distance.advance (numSamples);
}

void EchoStage::finishGlides() noexcept
{
    part.finishGlides();
    feedback.finish();
    distance.finish();
}

void EchoStage::reset() noexcept
{
    clearState();
    sweepPhase = 0;
}

void EchoStage::clearState() noexcept
{
    part.reset();
    lineLeft.clear();
    lineRight.clear();
    silentSamples = 0;
}

void EchoStage::skipSilence (int numSamples) noexcept
{
    // Nothing glides here; a period still to be taken is taken at the turn it would be.
    while ((sweepPeriod != delaySamples || ! sweep.isExact()) && numSamples >= sweepPeriod - sweepPhase)
    {
        numSamples -= sweepPeriod - sweepPhase;
        sweepPhase = 0;
        beginTurn ((float) delaySamples, true);
    }

    if (numSamples > 0)
        sweepPhase = (int) (((juce::int64) sweepPhase + numSamples) % sweepPeriod);
}

void EchoStage::runLines (int numSamples, bool inputIsSilent) noexcept
{
    if (inputIsSilent)
        letInaudibleEchoesGo (numSamples);
    else
        silentSamples = 0;

    auto* left = part.left();
    auto* right = part.right();

    if (feedback.isGliding() || distance.isGliding())
    {
        runLinesGliding (left, right, numSamples);
        return;
    }

    const auto steadyFeedback = feedback.getTarget();
    const auto length = delaySamples + 2;

    for (int i = 0; i < numSamples;)
    {
       #if LUMENFOLD_SSE
        // Four stereo samples at once wherever the sweep does not wrap round within them and
        // both lines can take them as one; otherwise one at a time.
        if (right != nullptr && i + 4 <= numSamples && runFour (left + i, right + i))
        {
            i += 4;
            continue;
        }
       #endif

        runOne (left[i], right != nullptr ? right + i : nullptr, length, steadyFeedback, true, [this] { return (float) delaySamples; });
        ++i;
    }
}

void EchoStage::runLinesGliding (float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples;)
    {
       #if LUMENFOLD_SSE
        if (right != nullptr && i + 4 <= numSamples && runFourGliding (left + i, right + i, i))
        {
            i += 4;
            continue;
        }
       #endif

        runOne (left[i], right != nullptr ? right + i : nullptr, distance.valueAt (i), feedback.valueAt (i),
                distance.isOverAt (i + 1), [this, i] { return distance.valueAt (i + 1) - 2.0f; });
        ++i;
    }
}

template <typename Distance, typename LengthThen>
inline void EchoStage::runOne (float& left, float* right, Distance readAt, float feedbackNow, bool lengthStandsStillNext,
                               LengthThen&& lengthNext) noexcept
{
    const auto echoLeft = lineLeft.read (readAt);
    lineLeft.push (echoLeft * feedbackNow + left);

    const auto phase = sweepPhase;
    sweep.prepare (phase);
    left = sweep.left (phase) * echoLeft;

    if (right != nullptr)
    {
        const auto echoRight = lineRight.read (readAt);
        lineRight.push (echoRight * feedbackNow + *right);
        *right = sweep.right (phase) * echoRight;
    }

    sweepPhase = phaseAfter (phase, lengthStandsStillNext, lengthNext);
}

#if LUMENFOLD_SSE
template <typename LengthThen>
inline void EchoStage::sweepFour (float* left, float* right, __m128 echoLeft, __m128 echoRight, bool lengthStandsStillNext,
                                  LengthThen&& lengthNext) noexcept
{
    sweep.prepareFour (sweepPhase);
    _mm_storeu_ps (left, _mm_mul_ps (_mm_loadu_ps (sweep.leftFrom (sweepPhase)), echoLeft));
    _mm_storeu_ps (right, _mm_mul_ps (_mm_loadu_ps (sweep.rightFrom (sweepPhase)), echoRight));
    sweepPhase = phaseAfter (sweepPhase + 3, lengthStandsStillNext, lengthNext);
}

bool EchoStage::runFour (float* left, float* right) noexcept
{
    if (sweepPhase + 4 > sweepPeriod || lineLeft.getPosition() != lineRight.getPosition())
        return false;

    const auto feedbackVector = _mm_set1_ps (feedback.getTarget());
    const auto length = delaySamples + 2;
    FeedbackDelayLine::FourSteps stepsLeft, stepsRight;

    if (! lineLeft.planFour (length, _mm_loadu_ps (left), feedbackVector, stepsLeft)
        || ! lineRight.planFour (length, _mm_loadu_ps (right), feedbackVector, stepsRight))
        return false;

    lineLeft.takeFour (stepsLeft);
    lineRight.takeFour (stepsRight);
    sweepFour (left, right, stepsLeft.read, stepsRight.read, true, [this] { return (float) delaySamples; });
    return true;
}
#endif

#if LUMENFOLD_SSE
bool EchoStage::runFourGliding (float* left, float* right, int offset) noexcept
{
    // The shortest distance (a length of 100, plus two) is far beyond four, so the four reads
    // never land on the cells the four pushes write, and can all be taken first.
    if (sweepPhase + 4 > sweepPeriod || lineLeft.getPosition() != lineRight.getPosition() || ! lineLeft.canPushFour())
        return false;

    const auto distances = distance.fourValuesAt (offset);
    const auto feedbacks = feedback.fourValuesAt (offset);
    const auto echoLeft = lineLeft.readFour (distances);
    const auto echoRight = lineRight.readFour (distances);
    lineLeft.pushFour (_mm_add_ps (_mm_mul_ps (echoLeft, feedbacks), _mm_loadu_ps (left)));
    lineRight.pushFour (_mm_add_ps (_mm_mul_ps (echoRight, feedbacks), _mm_loadu_ps (right)));
    sweepFour (left, right, echoLeft, echoRight, distance.isOverAt (offset + 4), [this, offset] { return distance.valueAt (offset + 4) - 2.0f; });
    return true;
}
#endif

void EchoStage::letInaudibleEchoesGo (int numSamples) noexcept
{
    // Echoes fade by the feedback on every round, but they reach exact zero, and the stage its
    // rest, only where floats run out, hundreds of decibels down: at full decay and time, a
    // minute and a half of silence at full cost. Once a whole round of silence has gone in, the
    // lines hold nothing but echoes, and are looked at once a round: when every one of them is
    // below -140 dBFS even at the largest amount, they are emptied.
    silentSamples += numSamples;

    if (silentSamples < delaySamples + 2)
        return;

    silentSamples = 0;

    if (lineLeft.isEveryValueWithin (inaudibleEcho) && lineRight.isEveryValueWithin (inaudibleEcho))
    {
        lineLeft.clear();
        lineRight.clear();
    }
}
} // namespace lumenfold

#pragma once

#include "EngineParameters.h"
#include "TonedPart.h"
#include "dsp/DelayModulation.h"
#include "dsp/FeedbackDelayLine.h"
#include "dsp/TapeGlide.h"

namespace lumenfold
{
/** Echo: the banded signal, band-passed, into a feedback delay per channel whose echoes are
    swept by a sine that runs once per echo period. A new echo length is glided to as a tape
    delay's heads would move, reading the lines at a distance that slides from the old length to
    the new one, so the echoes ring on through it. */
class EchoStage
{
public:
    /** Allocates the lines for the longest echo and sets the length for the given settings. */
    explicit EchoStage (const EngineParameters& parameters);

    /** How much of each echo comes round again at full decay. */
    static constexpr float feedbackScale = 0.9f;

    /** The amount's scale; the band-pass and the sweep never raise the level. */
    static constexpr float maximumGain = 6.0f;

    /** Below this in the lines an echo could reach the output only below -140 dBFS. */
    static constexpr float inaudibleEcho = 1.0e-7f / maximumGain;

    /** The delay length, in samples, that a value of time gives. */
    static int delaySamplesFor (float time) noexcept { return (int) (5000.0f * time + 100.0f); }

    void prepare (double sampleRate, int maximumBlockSize, const EngineParameters& parameters);

    /** Follows new settings. Gliding, the echoes in the lines ring on through every change;
        taken at once, a new delay length (time) empties the lines. */
    void setParameters (const EngineParameters& parameters, Change how) noexcept;

    bool needsControlGrid() const noexcept { return part.needsControlGrid(); }
    void followControlGrid (int offset) noexcept { part.followControlGrid (offset); }
    bool isGliding() const noexcept        { return part.isGliding() || feedback.isGliding() || distance.isGliding(); }
    void advanceGlides (int numSamples) noexcept;
    void finishGlides() noexcept;

    /** The section's input, to be band-passed (the engine filters it alongside the shine
        stage's) and then run through the lines. */
    TonedPart& getPart() noexcept { return part; }

    /** Runs the filtered section through the lines, leaving the swept echoes in its place.
        inputIsSilent says that every sample of the banded section was zero. */
    void runLines (int numSamples, bool inputIsSilent) noexcept;
    void addTo (float* left, float* right, int numSamples) noexcept { part.addTo (left, right, numSamples); }

    /** Moves the sweep on as the given number of samples would, when the lines are known to hold nothing. */
    void skipSilence (int numSamples) noexcept;

    void reset() noexcept;
    void snapToZero() noexcept     { part.snapToZero(); }
    bool isAtRest() const noexcept { return part.isAtRest() && lineLeft.isAtRest() && lineRight.isAtRest(); }
    bool isFinite() const noexcept { return part.isFinite() && lineLeft.isFinite() && lineRight.isFinite(); }

    /** Empties the filter and the lines; the sweep runs on where it is. */
    void clearState() noexcept;


private:
    friend class EngineProbe;   // the tests' one view inside

    void setLength (int newDelaySamples) noexcept;
    void glideToLength (int newDelaySamples) noexcept;
    void beginTurn (float lengthNow, bool lengthStandsStill) noexcept;

public:
    /** The sweep's period for the next turn, on its way from period to the echo length. */
    static int nextSweepPeriod (int period, int length) noexcept;

private:
    /** The phase after this one; at the end of a turn, the next turn begins with the echo
        length as lengthThen() gives it, which is asked only then. */
    template <typename LengthThen>
    inline int phaseAfter (int phase, bool lengthStandsStillThen, LengthThen&& lengthThen) noexcept
    {
        if (phase + 1 < sweepPeriod)
            return phase + 1;

        beginTurn (lengthThen(), lengthStandsStillThen);
        return 0;
    }
    void runLinesGliding (float* left, float* right, int numSamples) noexcept;

    /** One sample through the lines, read at a whole or a sliding distance; right is null for
        a single channel. */
    template <typename Distance, typename LengthThen>
    void runOne (float& left, float* right, Distance readAt, float feedbackNow, bool lengthStandsStillNext, LengthThen&& lengthNext) noexcept;
    void letInaudibleEchoesGo (int numSamples) noexcept;

   #if LUMENFOLD_SSE
    /** The next four stereo samples at once, when they can be: false, with nothing done, if not. */
    bool runFour (float* left, float* right) noexcept;

    /** The same while the distance or the feedback glides, offset samples from where the glides stand. */
    bool runFourGliding (float* left, float* right, int offset) noexcept;

    /** Four samples of the echoes read out, swept into the section, and the sweep four steps on. */
    template <typename LengthThen>
    void sweepFour (float* left, float* right, __m128 echoLeft, __m128 echoRight, bool lengthStandsStillNext, LengthThen&& lengthNext) noexcept;
   #endif

    TonedPart part { 400.0f, 10000.0f };
    FeedbackDelayLine lineLeft, lineRight;
    DelayModulation sweep;
    int delaySamples = 0, sweepPhase = 0;
    // The sweep's period: at the start of every turn it moves towards the distance the lines
    // are read at (nextSweepPeriod), once the two have drifted apart audibly or the length
    // stands still.
    int sweepPeriod = 0;
    bool lengthStoodStillThisTurn = true;
    int silentSamples = 0;   // since the input last held sound, or since the lines were last looked at
    SettingGlide feedback;
    TapeGlide distance;   // how far back the lines are read: the delay length plus two
};
} // namespace lumenfold

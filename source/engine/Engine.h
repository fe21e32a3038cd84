#pragma once

#include "BandStage.h"
#include "DelayedOutput.h"
#include "EchoStage.h"
#include "EngineParameters.h"
#include "ShadowStage.h"
#include "ShineStage.h"
#include "Quality.h"

namespace lumenfold
{
/** The effect, one or two channels: the bands, then shine, echo and shadow side by side on the
    banded signal, added to it.

    Everything is allocated in the constructor and in prepare; setParameters, process and reset
    allocate nothing, lock nothing and never wait, so all three may run on the audio thread. The
    engine itself is not thread-safe: its owner hands it new settings on the audio thread. */
class Engine
{
public:
    explicit Engine (const EngineParameters& initialParameters = {});

    /** numChannels is 1 or 2: whether process gets a right channel. Blocks may be of any
        length; longer ones than the prepared maximum are worked through in sections. */
    void prepare (double sampleRate, int maximumBlockSize, int numChannels);

    /** Follows new settings: each one that changes glides to its new value over Glides::glideSeconds,
        or is taken at once when asked to (a restored project). Settings given before the first
        block after preparation are taken at once, and before the first prepare they are only
        kept, for prepare to use. A setting offered as NaN keeps its value; the others are held
        to 0..1. */
    void setParameters (const EngineParameters& newParameters, Change how = Change::glide) noexcept;
    const EngineParameters& getParameters() const noexcept { return parameters; }

    /** How the shine's curve is worked out; a change fades from one way to the other (first the
        output's delay, then the curve, or the other way back), each over the glide time, or is
        taken at once as settings are. */
    void setQuality (Quality newQuality, Change how = Change::glide) noexcept;
    Quality getQuality() const noexcept { return quality; }

    /** Whether the host renders offline, which High for renders follows. */
    void setRenderingOffline (bool offline) noexcept;

    /** How late the output comes, in samples, with the quality chosen. */
    int getLatencySamples() const noexcept { return latencySamplesOf (quality); }

    bool isPrepared() const noexcept     { return sampleRate > 0.0; }
    int getNumChannels() const noexcept  { return numChannels; }

    /** Processes in place; right is null for a single channel. Does nothing until prepared.
        Samples that are not finite count as silence, and the output is always finite. */
    void process (float* left, float* right, int numSamples) noexcept;

    /** Empties every stage and restarts the echo sweep, as if freshly prepared. */
    void reset() noexcept;

    /** Empties every stage's memory (filters, echo lines, reverb) for a host's reset, ends every
        glide at its new value and starts the stream's count again; the echo sweep counts on, as
        it does through preparation. */
    void clearMemory() noexcept;

    /** How long the echoes and the reverb take, at their loudest, to fall below -90 dB after the
        input stops, where they sound at all (the bands' and the shine's ringing is far shorter):
        hosts keep rendering that long after the last note. */
    static double tailLengthSeconds (const EngineParameters& parameters, double sampleRate) noexcept;

private:
    friend class EngineProbe;   // the tests' one view inside
    /** Runs the stages over the block; false when they were all at rest and the input silent,
        so that the block was left as it came (silence). */
    bool render (float* left, float* right, int numSamples, bool inputIsSilent) noexcept;
    void recoverFromOverflow (float* left, float* right, int numSamples) noexcept;
    void processSection (float* left, float* right, int numSamples, bool inputIsSilent) noexcept;

    template <typename NeedsGrid, typename FollowGrid, typename Run>
    void acrossTheControlGrid (int numSamples, NeedsGrid&& needsGrid, FollowGrid&& followGrid, Run&& run) noexcept;
    void processSilence (float* left, float* right, int numSamples) noexcept;
    void snapToZero() noexcept;
    bool stagesBeforeTheShadowAreAtRest() const noexcept;
    bool isGliding() const noexcept;
    void followQuality (Change how) noexcept;
    void moveOn (int numSamples) noexcept;
    void moveStreamOn (int numSamples) noexcept;

    EngineParameters parameters;
    double sampleRate = 0.0;
    int maximumBlockSize = 0, numChannels = 2;
    bool processedSincePreparation = false;

    // The filters' states are snapped to zero, as the framework's filters snap theirs once per
    // block, at fixed points of the stream, so that the sound never depends on how the host
    // cuts its blocks. Where the stream stands between two such points:
    static constexpr int snapInterval = 4096;
    int streamPhase = 0;

    BandStage bands;
    ShineStage shine;
    EchoStage echo;
    ShadowStage shadow;
    DelayedOutput delayedOutput;
    Quality quality = Quality::standard;
    bool renderingOffline = false;

    // How much of the engine has come to rest, every state exactly zero, after silence. Silence
    // into such stages gives silence out, so they are skipped. The reverb comes to rest when
    // it lets go of its ring, once the input has been silent for the ring's time (see ShadowStage).
    enum class Rest { busy, shadowRinging, all };
    Rest rest = Rest::busy;
};
} // namespace lumenfold

#pragma once

namespace lumenfold
{
/** How the shine's curve is worked out. Standard is the first design's sound, sample for
    sample. High works it out at sixteen times the rate, so that nothing it makes above half
    the rate folds back; its filters delay the whole output by latencyOfHigh samples. High for
    renders plays as Standard (delayed alike, so that the host's compensation never changes)
    and renders as High. */
enum class Quality
{
    standard,
    high,
    highForRenders
};

inline constexpr int latencyOfHigh = 32;

/** The latency an instance reports to its host with this choice, in samples. */
constexpr int latencySamplesOf (Quality quality) noexcept
{
    return quality == Quality::standard ? 0 : latencyOfHigh;
}

/** Whether the curve is worked out oversampled, playing or rendering offline. */
constexpr bool isOversampled (Quality quality, bool renderingOffline) noexcept
{
    return quality == Quality::high || (quality == Quality::highForRenders && renderingOffline);
}
} // namespace lumenfold

#pragma once

#include <algorithm>
#include <array>

namespace lumenfold
{
/** The ten settings the engine follows, each from 0 to 1, at the values a new instance starts with. */
struct EngineParameters
{
    float amount = 0.5f;        // how far the bands boost and cut, mirrored between the channels
    float tone = 0.25f;         // shifts the bands upwards
    float glitter = 0.0f;       // level of the shaped copy
    float glitterTone = 0.0f;   // its band-pass centre
    float time = 0.0f;          // the echo period
    float delayAmount = 0.0f;   // level of the echoes
    float delayTone = 0.0f;     // their band-pass centre
    float reverbAmount = 0.0f;  // level of the reverb
    float reverbTone = 0.0f;    // its band-pass centre
    float decay = 0.25f;        // echo feedback and reverb room size
};

/** What a setting becomes when a value is offered for it, whoever offers it (host automation,
    a saved state, a preset, the command line): a value that is not a number is ignored and the
    setting keeps its current value; anything else, infinities included, is held to 0..1. */
constexpr float acceptedSettingValue (float offered, float current) noexcept
{
    if (offered != offered)   // NaN; std::isnan is not constexpr before C++23
        return current;

    return std::clamp (offered, 0.0f, 1.0f);
}

/** Every setting of the struct, for walking through them all. */
inline constexpr std::array<float EngineParameters::*, 10> allSettings {
    &EngineParameters::amount, &EngineParameters::tone, &EngineParameters::glitter,
    &EngineParameters::glitterTone, &EngineParameters::time, &EngineParameters::delayAmount,
    &EngineParameters::delayTone, &EngineParameters::reverbAmount, &EngineParameters::reverbTone,
    &EngineParameters::decay
};

/** The settings that offered values give, setting by setting, from the current ones. */
constexpr EngineParameters acceptedSettings (const EngineParameters& offered, const EngineParameters& current) noexcept
{
    auto accepted = current;

    for (auto setting : allSettings)
        accepted.*setting = acceptedSettingValue (offered.*setting, current.*setting);

    return accepted;
}

/** Every setting holds the same value. */
inline bool operator== (const EngineParameters& a, const EngineParameters& b) noexcept
{
    for (auto setting : allSettings)
        if (a.*setting != b.*setting)
            return false;

    return true;
}

inline bool operator!= (const EngineParameters& a, const EngineParameters& b) noexcept { return ! (a == b); }
} // namespace lumenfold

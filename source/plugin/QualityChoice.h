#pragma once

#include "engine/Quality.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

namespace lumenfold
{
/** The quality choices as a musician and a saved state name them. */
struct QualityName
{
    Quality quality;
    const char* inState;   // also the renderer's word for it
    const char* inMenu;
};

inline constexpr std::array<QualityName, 3> qualityNames { {
    { Quality::standard, "standard", "Standard" },
    { Quality::high, "high", "High" },
    { Quality::highForRenders, "high-for-renders", "High for renders" },
} };

/** The property of a saved state that names its quality; a state without it leaves an
    instance's choice as it is. */
inline constexpr const char* qualityProperty = "quality";

inline const QualityName& nameOf (Quality quality) noexcept
{
    for (const auto& name : qualityNames)
        if (name.quality == quality)
            return name;

    return qualityNames[0];
}

/** The quality a saved state's (or the command line's) word names, if it names one. */
inline std::optional<Quality> qualityNamed (const juce::String& word)
{
    for (const auto& name : qualityNames)
        if (word == name.inState)
            return name.quality;

    return std::nullopt;
}
} // namespace lumenfold

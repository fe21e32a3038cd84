#pragma once

#include "engine/EngineParameters.h"
#include "state/SavedStateReader.h"

#include <array>
#include <string_view>

namespace lumenfold
{
/** One automatable parameter as the host and the saved state know it, and the engine setting it
    drives. */
struct ParameterDefinition
{
    const char* id;
    const char* name;
    float EngineParameters::* setting;

    constexpr float defaultValue() const noexcept { return EngineParameters {}.*setting; }
};

/** The ten parameters, in the order the host lists them. */
inline constexpr std::array<ParameterDefinition, 10> parameterTable {{
    { "amount",       "impression",      &EngineParameters::amount       },
    { "tone",         "impression tone", &EngineParameters::tone         },
    { "glitter",      "shine",           &EngineParameters::glitter      },
    { "glitterTone",  "shine tone",      &EngineParameters::glitterTone  },
    { "time",         "scatter",         &EngineParameters::time         },
    { "delayAmount",  "shimmer",         &EngineParameters::delayAmount  },
    { "delayTone",    "shimmer tone",    &EngineParameters::delayTone    },
    { "reverbAmount", "shadow",          &EngineParameters::reverbAmount },
    { "reverbTone",   "shadow tone",     &EngineParameters::reverbTone   },
    { "decay",        "decay",           &EngineParameters::decay        },
}};

// The engine walks its settings in its own list; both must name the same settings in the same order.
constexpr bool tableNamesEverySettingInOrder()
{
    for (size_t i = 0; i < parameterTable.size(); ++i)
        if (parameterTable[i].setting != allSettings[i])
            return false;

    return parameterTable.size() == allSettings.size();
}

static_assert (tableNamesEverySettingInOrder());

/** The definition with this identifier, or null. */
constexpr const ParameterDefinition* findParameter (std::string_view id) noexcept
{
    for (const auto& definition : parameterTable)
        if (id == definition.id)
            return &definition;

    return nullptr;
}

inline constexpr int parameterVersionHint = 1;
} // namespace lumenfold

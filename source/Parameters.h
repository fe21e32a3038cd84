#pragma once

#include <array>

namespace lumenfold
{
/** One automatable parameter as the host and the saved state know it. */
struct ParameterDefinition
{
    const char* id;
    const char* name;
    float defaultValue;
};

/** The ten parameters, in the order the host lists them. */
inline constexpr std::array<ParameterDefinition, 10> parameterTable {{
    { "amount",       "impression",      0.5f  },
    { "tone",         "impression tone", 0.25f },
    { "glitter",      "shine",           0.0f  },
    { "glitterTone",  "shine tone",      0.0f  },
    { "time",         "scatter",         0.0f  },
    { "delayAmount",  "shimmer",         0.0f  },
    { "delayTone",    "shimmer tone",    0.0f  },
    { "reverbAmount", "shadow",          0.0f  },
    { "reverbTone",   "shadow tone",     0.0f  },
    { "decay",        "decay",           0.25f },
}};

inline constexpr int parameterVersionHint = 1;
} // namespace lumenfold

#pragma once

#include "FactoryPresetTable.h"

namespace lumenfold::presets
{
/** The factory presets, in their order, from the table compiled into the plug-in. */
const std::vector<FactoryPreset>& factoryPresets();
} // namespace lumenfold::presets

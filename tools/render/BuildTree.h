#pragma once

#include <juce_core/juce_core.h>

namespace lumenfold::render
{
/** True when this program runs from the build it was made in: then the build's plug-in and
    presets come first. An installed copy looks only where installed plug-ins and presets live. */
inline bool runningFromItsBuild()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
               .isAChildOf (juce::File (LUMENFOLD_BUILD_TREE));
}
} // namespace lumenfold::render

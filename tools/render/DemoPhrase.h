#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace lumenfold::render
{
/** The sample rate the demo phrase is made at. */
inline constexpr double demoSampleRate = 48000.0;

/** A few seconds of plucked notes over a light beat, in stereo, made in code and the same on
    every run: something to hear the effect on without an audio file. */
juce::AudioBuffer<float> makeDemoPhrase();
} // namespace lumenfold::render

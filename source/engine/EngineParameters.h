#pragma once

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
} // namespace lumenfold

#pragma once
// The sample movies' sounds, made rather than recorded: short tunes as 16-bit mono WAV files.
#include <string>

namespace miraty::movies {

// The WAV bytes of a named sample sound ("tune.wav", "right.wav", "wrong.wav", "cheer.wav").
std::string sampleSound(const std::string& name);

}  // namespace miraty::movies

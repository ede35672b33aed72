#pragma once
// Registers the QML types movies are written with: "Movie" and "MovieSound" in the module
// "MiratyMovie" 1.0. Safe to call more than once.
namespace miraty::platform::qt {

void registerMovieTypes();

}  // namespace miraty::platform::qt

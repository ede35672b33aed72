#pragma once
// The runtime services the logic reaches, gathered for the wiring. The logic receives the
// parts it uses; it never creates them.
#include "platform/event_loop.h"
#include "platform/files.h"
#include "platform/movie.h"
#include "platform/network.h"
#include "platform/picture.h"
#include "platform/speech.h"
#include "platform/stage.h"
#include "platform/system.h"

namespace miraty::platform {

struct Platform {
    EventLoop& loop;
    Stage& stage;
    Files& files;
    Network& network;
    System& system;
    PictureLoader& pictures;
    MovieRuntime& movies;
    Speech& speech;
};

}  // namespace miraty::platform

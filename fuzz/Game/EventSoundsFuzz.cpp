// The event-sound table ("EventSounds.ini"), read by a new player as the
// game systems make it.
#include "DravexGame/System/EventSoundPlayer.h"
#include "fuzz/Game/GameFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::game::TReplacedFile file("Resource/EventSounds.ini", data, size);
    fuzz::game::TGameScope game;
    CreateEventSoundPlayer();
    DestroyEventSoundPlayer();
    return 0;
}

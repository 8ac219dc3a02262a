#include "DravexGame/Entities/EventSoundsPending.h"

TEventSoundPlayer* GetEventSoundPlayer() {
    static TEventSoundPlayer player;
    return &player;
}

/*
 * Supplies the one shared sound delivery, built on first call.
 */
#include "DravexGame/Entities/EventSoundsPending.h"

TEventSoundDelivery* GetEventSoundPlayer() {
    static TEventSoundDelivery delivery;
    return &delivery;
}

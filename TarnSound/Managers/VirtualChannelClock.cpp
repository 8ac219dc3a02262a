/*
 * Supplies the default time sources for fades and ducking through one shared clock, built on first
 * use.
 */
#include "TarnSound/Managers/VirtualChannelClock.h"

#include "TarnSound/SubBand/SoundLibrary.h"

// The :: avoids calling this method itself.
uint32_t TVirtualChannelClock::GetFastTimeStamp() { return ::GetFastTimeStamp(); }

TTime TVirtualChannelClock::GetTime() { return GetTimeNow(); }

TVirtualChannelClock& TVirtualChannelClock::GetDefault() {
    static TVirtualChannelClock clock;
    return clock;
}

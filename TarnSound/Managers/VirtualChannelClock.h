#pragma once
// TVirtualChannelClock: where the virtual channels take their two times from.
// Fades run on the sound library's coarse millisecond time stamp; the ducking
// detectors run on the global timer. Tests and tools install a clock of their
// own with TVirtualChannels::SetClock so that time moves only when they say.
#include <cstdint>

#include "TarnBase/General/Time.h"

class TVirtualChannelClock {
public:
    virtual ~TVirtualChannelClock() = default;
    // GetFastTimeStamp of the sound library: milliseconds since start-up.
    virtual uint32_t GetFastTimeStamp();
    // The current time of the global timer.
    virtual TTime GetTime();

    // The clock every bank starts with.
    static TVirtualChannelClock& GetDefault();
};

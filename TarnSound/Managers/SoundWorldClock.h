#pragma once
// TSoundWorldClock: the millisecond clock that sound-world fades run on.
// By default it is the sound library's coarse time stamp; tests and tools
// install a clock of their own (TSoundWorlds::SetClock, TSfxWorld::SetClock)
// so that fades move only when they say.
#include <cstdint>

class TSoundWorldClock {
public:
    virtual ~TSoundWorldClock() = default;
    // Milliseconds since library start-up; wraps at 2^32.
    virtual uint32_t GetFastTimeStamp();

    // The clock every world starts with.
    static TSoundWorldClock& GetDefault();
};

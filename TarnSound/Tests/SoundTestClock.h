#pragma once
// A clock for the virtual channels that moves only when a test moves it.
#include "TarnSound/Managers/VirtualChannelClock.h"

class TManualSoundClock : public TVirtualChannelClock {
public:
    uint32_t GetFastTimeStamp() override { return mMilliseconds; }
    TTime GetTime() override { return TTime::MakeMicroSecondsFromInt64(mMicroseconds); }

    uint32_t mMilliseconds = 0;
    int64_t mMicroseconds = 0;
};

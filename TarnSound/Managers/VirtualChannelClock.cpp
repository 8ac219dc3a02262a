#include "TarnSound/Managers/VirtualChannelClock.h"

#include <chrono>

namespace {
std::chrono::steady_clock::time_point StartOfLibrary() {
    static const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    return start;
}
} // namespace

uint32_t TVirtualChannelClock::GetFastTimeStamp() {
    auto elapsed = std::chrono::steady_clock::now() - StartOfLibrary();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

TTime TVirtualChannelClock::GetTime() { return GetTimeNow(); }

TVirtualChannelClock& TVirtualChannelClock::GetDefault() {
    static TVirtualChannelClock clock;
    return clock;
}

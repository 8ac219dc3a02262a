/*
 * Supplies the fades' default time source, one shared clock built on first use.
 */
#include "TarnSound/Managers/SoundWorldClock.h"

#include "TarnSound/SubBand/SoundLibrary.h"

// The leading :: picks the library's function; without it this method would call itself.
uint32_t TSoundWorldClock::GetFastTimeStamp() { return ::GetFastTimeStamp(); }

TSoundWorldClock& TSoundWorldClock::GetDefault() {
    static TSoundWorldClock clock;
    return clock;
}

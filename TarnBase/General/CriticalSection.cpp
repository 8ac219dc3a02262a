/*
 * Ties the critical section's life to the lock object, deleting it before its memory is freed.
 */
#include "TarnBase/General/CriticalSection.h"

#include <cstdlib>

TCriticalSection::TCriticalSection() : mSection(static_cast<CRITICAL_SECTION*>(std::malloc(sizeof(CRITICAL_SECTION)))) {
    InitializeCriticalSection(mSection);
}

TCriticalSection::~TCriticalSection() {
    DeleteCriticalSection(mSection);
    std::free(mSection);
}

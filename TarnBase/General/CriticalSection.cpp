#include "TarnBase/General/CriticalSection.h"

#include <cstdlib>

TCriticalSection::TCriticalSection() : mSection(static_cast<CRITICAL_SECTION*>(std::malloc(sizeof(CRITICAL_SECTION)))) {
    InitializeCriticalSection(mSection);
}

TCriticalSection::~TCriticalSection() {
    DeleteCriticalSection(mSection);
    std::free(mSection);
}

TError TCriticalSection::Lock() {
    EnterCriticalSection(mSection);
    return 0;
}

TError TCriticalSection::Release() {
    LeaveCriticalSection(mSection);
    return 0;
}

#pragma once
// TCheckableCriticalSection: a TCriticalSection that also knows how many
// threads hold or wait for it and which thread holds it, so that callers can
// try it without waiting and ask whether someone else has it.
#include "TarnBase/General/CriticalSection.h"

class TCheckableCriticalSection : public TCriticalSection {
public:
    TCheckableCriticalSection();
    ~TCheckableCriticalSection() override;

    TError Release() override;
    TError Lock() override;
    // Takes the lock when nobody holds or waits for it, or when the caller
    // holds it already; taken tells which. Returns 0.
    TError TryLock(bool& taken);
    // locked: threads hold or wait for the lock and the caller is not the
    // holder. Returns 0.
    TError IsLocked(bool& locked);

private:
    struct TBookkeeping;
    TBookkeeping* mBook;
};

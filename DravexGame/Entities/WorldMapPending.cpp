#include "DravexGame/Entities/WorldMapPending.h"

namespace {

int32_t gWorldDominationIncome = 0;

} // namespace

int32_t GetWorldDominationIncome() { return gWorldDominationIncome; }

void SetWorldDominationIncomePending(int32_t income) { gWorldDominationIncome = income; }

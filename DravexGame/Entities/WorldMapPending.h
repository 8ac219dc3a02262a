#pragma once
// The least of the world map that the scripts read until it is built: the
// world domination plan's total cash income. No region pays yet, so the
// income is 0 until a test gives it a value.
#include <cstdint>

// The total cash income of the regions the player holds, with the bonus.
int32_t GetWorldDominationIncome();

// Test seam: the income answered from now on (0 puts it back).
void SetWorldDominationIncomePending(int32_t income);

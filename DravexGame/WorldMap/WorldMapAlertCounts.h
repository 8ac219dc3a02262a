#pragma once
// The world-map alert's counts: the minions lost to attrition that the
// main interface bar's alert still has to announce. The alert indicator
// reads the total and is told of each change.
#include <cstdint>
#include <functional>

void AddWorldAttritionLosses(int32_t losses);
int32_t GetWorldAttritionLosses();
// The alert has announced them.
void ClearWorldAttritionLosses();
// Told the new total after each AddWorldAttritionLosses; none by default.
void SetWorldAttritionLossListener(std::function<void(int32_t total)> listener);

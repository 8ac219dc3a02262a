#pragma once
// Character body types: "M_S", "M_M", "M_L", "M_M_A", "F_M", "F_M_A",
// "M_XL", "B_B", "A_M" are 0 to 8 (exact, case-sensitive); 9 is unknown.
constexpr int kNumAnimBodyTypes = 9;

int GetAnimBodyTypeIndex(const char* code);

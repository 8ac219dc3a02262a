/*
 * Turns a body type code into its index by exact comparison with a fixed table, giving
 * kNumAnimBodyTypes for null or unknown codes.
 */
#include "DravexGame/Characters/AnimBodyTypes.h"

#include <cstring>

int GetAnimBodyTypeIndex(const char* code) {
    static const char* const kCodes[kNumAnimBodyTypes] = {"M_S",   "M_M",  "M_L", "M_M_A", "F_M",
                                                          "F_M_A", "M_XL", "B_B", "A_M"};
    for (int i = 0; i < kNumAnimBodyTypes; ++i)
        if (code && std::strcmp(code, kCodes[i]) == 0) return i;
    return kNumAnimBodyTypes;
}

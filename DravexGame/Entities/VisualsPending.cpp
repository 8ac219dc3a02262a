/*
 * Holds one wind vector, zero until written; callers get a reference, so a write reaches every
 * later reader.
 */
#include "DravexGame/Entities/VisualsPending.h"

TVector3& GetEffectsWind() {
    static TVector3 wind(0.0f, 0.0f, 0.0f);
    return wind;
}

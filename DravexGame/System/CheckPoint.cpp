/*
 * Registers the number, name and duration for the text form; start and end are not saved.
 */
#include "DravexGame/System/CheckPoint.h"

IMPLEMENT_CLASS_ID(TCheckPoint)
IMPLEMENT_CLASS_DERIVATION_1(TCheckPoint, TParameters, "DravexGame/System/CheckPoint.h")

void TCheckPoint::RegisterParameters() {
    RegisterParameter("id", mID);
    RegisterParameter("sCheckPointName", mName);
    RegisterParameter("fDuration", mDuration);
}

// Waits for a game event: 1.0 once a thread sees the event come.
#include "DravexGame/Scripts/ScriptElement.h"

ATN_PERCEPT(TATNPerceptWaitForEvent) { return PerceiveEventWait(call, uint32_t(call.ReadParameter(0, "Event"))); }

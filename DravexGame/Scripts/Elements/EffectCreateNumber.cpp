// Sets a number resource to a value, making the number when the slot is
// empty.
#include "DravexGame/Scripts/ATNResources.h"
#include "DravexGame/Scripts/ScriptElement.h"

ATN_EFFECT(TATNEffectCreateNumber) {
    int32_t value = call.ReadParameter(0, "Value");
    FillNumberResource(call.ReadResource(0, "Number"))->mValue = value;
    return kEffectDone;
}

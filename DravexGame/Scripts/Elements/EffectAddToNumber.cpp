// Adds a value to a number resource.
#include "DravexGame/Scripts/ATNResources.h"
#include "DravexGame/Scripts/ScriptElement.h"

ATN_EFFECT(TATNEffectAddToNumber) {
    int32_t value = call.ReadParameter(0, "Value");
    auto* number = static_cast<TCNumberATNResource*>(
        call.GetRequiredResource(0, "Number", TCNumberATNResource::GetRuntimeClassStatic()));
    // The addition is done unsigned so that overflow wraps round instead of being undefined:
    // 2147483647 plus 1 gives -2147483648.
    number->mValue = int32_t(uint32_t(number->mValue) + uint32_t(value));
    return kEffectDone;
}

// Tests a number resource against a parameter.
#include "DravexGame/Scripts/ATNResources.h"
#include "DravexGame/Scripts/ScriptElement.h"

// Gives 1.0 only on exact integer equality; the slot must be filled, because the required read
// throws on an empty one.
ATN_PERCEPT(TATNPerceptNumberEquals) {
    int32_t compareTo = call.ReadParameter(0, "CompareTo");
    auto* number = static_cast<TCNumberATNResource*>(
        call.GetRequiredResource(0, "Number", TCNumberATNResource::GetRuntimeClassStatic()));
    return number->mValue == compareTo ? 1.0f : 0.0f;
}

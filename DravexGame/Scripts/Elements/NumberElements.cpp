// The numbers networks keep in resources: percepts that compare them and
// effects that make and change them. Arithmetic is 32-bit signed and wraps;
// the operands are read before the result is written, so the result may be
// one of them.
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Scripts/ATNResources.h"
#include "DravexGame/Scripts/ScriptElement.h"
#include "Middleware/TarnAI/ATNCursor.h"

namespace {

float Test(bool holds) { return holds ? 1.0f : 0.0f; }

int32_t Wrap(uint32_t value) { return int32_t(value); }

// A number the network data always fills: an empty slot throws.
TCNumberATNResource* ReadNumber(const TATNCall& call, int index, const char* name) {
    return static_cast<TCNumberATNResource*>(
        call.GetRequiredResource(index, name, TCNumberATNResource::GetRuntimeClassStatic()));
}

// The object a slot holds, with no class test; null for an empty slot or a
// slot the element was not given.
TATNObject* ReadHeldObject(const TATNCall& call, int index, const char* name) {
    TATNResource* slot =
        call.mThread->GetNetworkCursor()->GetMarshalledResource(call.mElement, call.mResources, index, name);
    return slot ? slot->GetData() : nullptr;
}

// Runs C = operation(A, B) over the three number resources; an empty C
// gets a new number.
template <class Operation>
int32_t CombineNumbers(const TATNCall& call, Operation operation) {
    int32_t a = ReadNumber(call, 0, "NumberInA")->mValue;
    int32_t b = ReadNumber(call, 1, "NumberInB")->mValue;
    auto* out = static_cast<TCNumberATNResource*>(
        call.GetTypedResource(2, "NumberOutC", TCNumberATNResource::GetRuntimeClassStatic()));
    if (!out) out = FillNumberResource(call.ReadResource(2, "NumberOutC"));
    operation(a, b, out->mValue);
    return kEffectDone;
}

// Minimum + (y modulo the width of [Minimum, Maximum]); the full 32-bit
// range has a width of 2^32, which y itself spans.
int32_t RandomInRange(int32_t minimum, int32_t maximum) {
    if (minimum >= maximum) return minimum;
    uint32_t y = GetGameRandom().iRand32();
    uint32_t width = uint32_t(maximum) - uint32_t(minimum) + 1u;
    return Wrap(uint32_t(minimum) + (width == 0 ? y : y % width));
}

} // namespace

ATN_PERCEPT(TATNPerceptParameterDifference) {
    int32_t left = call.ReadParameter(0, "Left");
    int32_t right = call.ReadParameter(1, "Right");
    return float(Wrap(uint32_t(left) - uint32_t(right)));
}

ATN_PERCEPT(TATNPerceptNumberEquals) {
    int32_t compareTo = call.ReadParameter(0, "CompareTo");
    return Test(ReadNumber(call, 0, "Number")->mValue == compareTo);
}

ATN_PERCEPT(TATNPerceptNumberLessThan) {
    int32_t compareTo = call.ReadParameter(0, "CompareTo");
    return Test(ReadNumber(call, 0, "Number")->mValue < compareTo);
}

ATN_PERCEPT(TATNPerceptNumberGreaterThan) {
    int32_t compareTo = call.ReadParameter(0, "CompareTo");
    return Test(ReadNumber(call, 0, "Number")->mValue > compareTo);
}

ATN_PERCEPT(TATNPerceptResourcesEqual) {
    TATNObject* first = ReadHeldObject(call, 0, "First");
    TATNObject* second = ReadHeldObject(call, 1, "Second");
    return Test(first && second && first->IsEqual(second));
}

ATN_EFFECT(TATNEffectCreateNumber) {
    int32_t value = call.ReadParameter(0, "Value");
    FillNumberResource(call.ReadResource(0, "Number"))->mValue = value;
    return kEffectDone;
}

ATN_EFFECT(TATNEffectCreateRandomNumber) {
    int32_t minimum = call.ReadParameter(0, "Minimum");
    int32_t maximum = call.ReadParameter(1, "Maximum");
    TCNumberATNResource* number = FillNumberResource(call.ReadResource(0, "Number"));
    number->mValue = RandomInRange(minimum, maximum);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectAddToNumber) {
    int32_t value = call.ReadParameter(0, "Value");
    TCNumberATNResource* number = ReadNumber(call, 0, "Number");
    number->mValue = Wrap(uint32_t(number->mValue) + uint32_t(value));
    return kEffectDone;
}

ATN_EFFECT(TATNEffectSubtractFromNumber) {
    int32_t value = call.ReadParameter(0, "Value");
    TCNumberATNResource* number = ReadNumber(call, 0, "Number");
    number->mValue = Wrap(uint32_t(number->mValue) - uint32_t(value));
    return kEffectDone;
}

ATN_EFFECT(TATNEffectAddNumbers) {
    return CombineNumbers(call, [](int32_t a, int32_t b, int32_t& c) { c = Wrap(uint32_t(a) + uint32_t(b)); });
}

ATN_EFFECT(TATNEffectSubtractNumbers) {
    return CombineNumbers(call, [](int32_t a, int32_t b, int32_t& c) { c = Wrap(uint32_t(a) - uint32_t(b)); });
}

ATN_EFFECT(TATNEffectMultiplyNumbers) {
    return CombineNumbers(call, [](int32_t a, int32_t b, int32_t& c) { c = Wrap(uint32_t(a) * uint32_t(b)); });
}

ATN_EFFECT(TATNEffectDivideNumbers) {
    return CombineNumbers(call, [](int32_t a, int32_t b, int32_t& c) {
        // A zero divisor leaves C as it was; the one quotient that does not
        // fit (the lowest number by -1) wraps like the other operations.
        if (b == 0) return;
        c = b == -1 ? Wrap(0u - uint32_t(a)) : a / b;
    });
}

/*
 * Provides the reads that a percept or effect makes during one call, and helpers for number
 * objects and event waits. The resource reads build on one another: ReadResource finds the slot,
 * GetRequiredResource checks the object in it, and GetTypedResource lets an empty slot through as
 * null. A failed check leaves through Throw, which ends the operation with an exception carrying
 * the call's cursor.
 */
#include "DravexGame/Scripts/ScriptElement.h"

#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/ATNResources.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/General/Runtime/RootHash.h"

int32_t TATNCall::ReadParameter(int index, const char* name) const {
    return mThread->GetNetworkCursor()->GetMarshalledParameter(mElement, mParameters, index, name);
}

int32_t TATNCall::ReadOptionalParameter(int index, const char* name, int32_t defaultValue) const {
    // Indexes count from 0, so a list of length 2 holds 0 and 1, and index 2 takes the default, as
    // does an element without a list.
    return mParameters && mParameters->GetLength() > index ? ReadParameter(index, name) : defaultValue;
}

TATNResource* TATNCall::ReadResource(int index, const char* name) const {
    TATNResource* slot = mThread->GetNetworkCursor()->GetMarshalledResource(mElement, mResources, index, name);
    if (!slot) Throw("resource %s not found", name);
    return slot;
}

TCATNResource* TATNCall::GetTypedResource(int index, const char* name, TRuntimeClass* resourceClass) const {
    if (!ReadResource(index, name)->GetData()) return nullptr;
    return GetRequiredResource(index, name, resourceClass);
}

TCATNResource* TATNCall::GetRequiredResource(int index, const char* name, TRuntimeClass* resourceClass) const {
    TATNObject* object = ReadResource(index, name)->GetData();
    if (!object) Throw("resource %s not found", name);
    // The static_cast below relies on this test.
    if (!object->GetRuntimeClass()->IsSubclass(resourceClass))
        Throw("resource %s could not be cast to type %s", name, resourceClass->mName.GetData());
    if (object->IsBad()) Throw("resource %s is bad", name);
    return static_cast<TCATNResource*>(object);
}

TATNAgent* TATNCall::GetAgent() const {
    auto* cursor = dynamic_cast<TCATNCursor*>(mCursor);
    return cursor ? cursor->GetOwner() : nullptr;
}

void TATNCall::Throw(const char* format, const char* first, const char* second) const {
    // Null arguments become empty strings, so a format with one placeholder needs no second
    // argument.
    throw TATNException(mCursor, _MorvikExpandMsg(format, first ? first : "", second ? second : ""));
}

TCNumberATNResource* MakeNumberObject() {
    auto* number = new TCNumberATNResource;
    GetATNManager()->mDynamicContainer->AddObject(number);
    return number;
}

TCNumberATNResource* FillNumberResource(TATNResource* slot) {
    // Anything but a number in the slot is replaced rather than misread.
    if (TCNumberATNResource* held = AsNumberResource(slot->GetData())) return held;
    TCNumberATNResource* number = MakeNumberObject();
    slot->SetDataWithNoTypeCheck(number);
    return number;
}

float PerceiveEventWait(const TATNCall& call, uint32_t eventID, bool condition) {
    TATNAgent* agent = call.GetAgent();
    // An event that is current while the condition is false is not marked as handled; the call
    // goes on to register a wait.
    if (agent && agent->IsCurrentEvent(eventID, call.mThread) && condition) {
        agent->MarkEventHandled(call.mThread);
        return 1.0f;
    }
    // A cursor of another class registers no wait, and the result is still 0.0.
    if (auto* cursor = dynamic_cast<TCATNCursor*>(call.mCursor)) cursor->AddEventWait(eventID, call.mThread);
    return 0.0f;
}

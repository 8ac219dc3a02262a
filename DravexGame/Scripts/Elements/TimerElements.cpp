// The timers networks keep in resources: percepts that read them and
// effects that start and pause them. A timer counts milliseconds on the game
// timer or on the real-time timer.
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/ATNResources.h"
#include "DravexGame/Scripts/ScriptElement.h"
#include "TarnBase/General/Runtime/RootHash.h"

namespace {

float Test(bool holds) { return holds ? 1.0f : 0.0f; }

// A timer the network data always fills: an empty slot throws.
TCTimerATNResource* ReadTimer(const TATNCall& call) {
    return static_cast<TCTimerATNResource*>(
        call.GetRequiredResource(0, "Timer", TCTimerATNResource::GetRuntimeClassStatic()));
}

// The timer the slot holds, or a new one (running on the chosen timer from
// now) stored in it. Anything but a timer there is replaced rather than
// misread.
TCTimerATNResource* FillTimerResource(TATNResource* slot, bool realtime) {
    TATNObject* held = slot->GetData();
    if (held && held->GetRuntimeClass()->IsSubclass(TCTimerATNResource::GetRuntimeClassStatic()))
        return static_cast<TCTimerATNResource*>(held);
    auto* timer = new TCTimerATNResource(realtime, 0);
    GetATNManager()->mDynamicContainer->AddObject(timer);
    slot->SetDataWithNoTypeCheck(timer);
    return timer;
}

} // namespace

ATN_PERCEPT(TATNPerceptTimerCheck) {
    int32_t limit = call.ReadParameter(0, "TimeInMillis");
    return Test(ReadTimer(call)->GetElapsedMilliseconds() >= limit);
}

ATN_PERCEPT(TATNPerceptTimerCheckAgainstNumberResource) {
    TCTimerATNResource* timer = ReadTimer(call);
    auto* limit = static_cast<TCNumberATNResource*>(
        call.GetRequiredResource(1, "TimeInMillis", TCNumberATNResource::GetRuntimeClassStatic()));
    return Test(timer->GetElapsedMilliseconds() >= limit->mValue);
}

ATN_PERCEPT(TATNPerceptTimerPaused) { return Test(ReadTimer(call)->IsPaused()); }

ATN_EFFECT(TATNEffectTimerStart) {
    bool realtime = call.ReadParameter(0, "Realtime") != 0;
    int32_t startValue = call.ReadParameter(1, "StartValueMillis");
    FillTimerResource(call.ReadResource(0, "Timer"), realtime)->Reset(realtime, startValue);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectTimerSetPaused) {
    bool paused = call.ReadParameter(0, "Paused") != 0;
    ReadTimer(call)->SetPaused(paused);
    return kEffectDone;
}

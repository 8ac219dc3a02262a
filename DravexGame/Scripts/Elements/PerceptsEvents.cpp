// The percepts that wait for a game event: 1.0 once for a thread when the
// agent handles an event of the ID and the event's context passes the
// percept's conditions, else the wait is registered and the value is 0.0.
// The conditions look at the two context positions of the event in order,
// and their parameters and resources are read only once the ID matched.
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Scripts/ATNResources.h"
#include "DravexGame/Scripts/ScriptElement.h"

namespace {

// -1 in a condition's parameter or resource accepts anything.
constexpr uint32_t kAnyID = 0xFFFFFFFFu;

template <class Condition>
float WaitForEvent(const TATNCall& call, Condition condition) {
    uint32_t eventID = uint32_t(call.ReadParameter(0, "Event"));
    TATNAgent* agent = call.GetAgent();
    bool matched = agent && agent->IsCurrentEvent(eventID, call.mThread);
    return PerceiveEventWait(call, eventID, matched && condition(agent->GetCurrentEvent()));
}

bool EntityCondition(const TATNCall& call, const TGameEvent& event, int index, const char* name) {
    auto* resource = static_cast<TCEntityGroupATNResource*>(
        call.GetTypedResource(index, name, TCEntityATNResource::GetRuntimeClassStatic()));
    uint32_t wanted = resource ? resource->GetMemberID(0) : 0;
    return wanted == kAnyID || wanted == event.GetContextEntityID(index);
}

bool DescriptionCondition(const TATNCall& call, const TGameEvent& event, int index, const char* name) {
    uint32_t wanted = uint32_t(call.ReadParameter(index + 1, name));
    return wanted == kAnyID || wanted == event.GetContextDescriptionID(index);
}

bool ClassCondition(const TATNCall& call, const TGameEvent& event, int index, const char* name) {
    int32_t entityClass = call.ReadParameter(index + 1, name);
    if (uint32_t(entityClass) == kAnyID) return true;
    const TEntityDescription* description = FindEntityDescription(event.GetContextDescriptionID(index));
    // A class outside the type table matches no description.
    return description && IsKindOfType(description->GetEntityType(), entityClass);
}

} // namespace

ATN_PERCEPT(TATNPerceptWaitForEvent) {
    return WaitForEvent(call, [](const TGameEvent&) { return true; });
}

ATN_PERCEPT(TATNPerceptWaitForEventWithEntities) {
    return WaitForEvent(call, [&call](const TGameEvent& event) {
        return EntityCondition(call, event, 0, "Entity 1") && EntityCondition(call, event, 1, "Entity 2");
    });
}

ATN_PERCEPT(TATNPerceptWaitForEventWithEntityTypes) {
    return WaitForEvent(call, [&call](const TGameEvent& event) {
        return DescriptionCondition(call, event, 0, "Entity Description ID 1") &&
               DescriptionCondition(call, event, 1, "Entity Description ID 2");
    });
}

ATN_PERCEPT(TATNPerceptWaitForEventWithEntityClasses) {
    return WaitForEvent(call, [&call](const TGameEvent& event) {
        return ClassCondition(call, event, 0, "Entity Class 1") && ClassCondition(call, event, 1, "Entity Class 2");
    });
}

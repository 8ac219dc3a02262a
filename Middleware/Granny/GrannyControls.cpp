/*
 * Runs the controls of a model instance on a clock that the caller sets. The instance owns its
 * controls and skeleton, and each control points back to its instance to read the current time.
 * GrannySetModelClock moves the local clocks and loop indices, while the ease functions only
 * record start and end times, from which the effective weight is worked out on request. An ease
 * therefore starts at the last clock set, so set the clock first. A finished ease-out does not
 * remove the control; that takes GrannyFreeControl.
 */
#include "Middleware/Granny/GrannyControls.h"

#include "Middleware/Granny/GrannyAnimation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

struct granny_control {
    float Speed = 1.0f;
    float RawLocalClock = 0.0f; // time run through all loops
    float LocalDuration = 1.0f; // one loop
    int32_t LoopCount = 1;
    int32_t LoopIndex = 0;
    float Weight = 1.0f;
    bool CompletionCheck = true;
    double LastTime = 0.0; // the global time the clock was last moved to
    // Not owned. It is set when the control is made, and the easing and freeing code follows it
    // without a null check, so a control must not outlive its instance.
    granny_model_instance* Instance = nullptr;
    // Easing: the global times an ease ends at (an ease-out ends the control).
    double EaseInStart = 0.0, EaseInEnd = 0.0;
    // A negative EaseOutEnd means that no ease-out is under way.
    double EaseOutStart = 0.0, EaseOutEnd = -1.0;
};

// A binding is an entry of the instance's list of controls: walking the
// bindings reads the list as it is, with nothing made for the walk.
struct granny_model_control_binding {
    granny_control* Control;
};

struct granny_model_instance {
    std::vector<granny_model_control_binding> Controls;
    granny_skeleton* Skeleton = nullptr;
    float LocalPoseFillThreshold = 0.0f;
    double Clock = 0.0;
};

granny_model_instance* GrannyInstantiateModelStandIn() {
    granny_model_instance* instance = new granny_model_instance;
    instance->Skeleton = GrannyNewSkeletonStandIn();
    return instance;
}

void GrannyFreeModelInstance(granny_model_instance* instance) {
    if (!instance) return;
    // Deletes the controls directly, since GrannyFreeControl would erase from the list while this
    // loop walks it.
    for (granny_model_control_binding binding : instance->Controls) delete binding.Control;
    GrannyFreeSkeletonStandIn(instance->Skeleton);
    delete instance;
}

granny_skeleton* GrannyGetSourceSkeleton(granny_model_instance* instance) {
    return instance ? instance->Skeleton : nullptr;
}

void GrannySetLocalPoseFillThreshold(granny_model_instance* instance, float threshold) {
    if (instance) instance->LocalPoseFillThreshold = threshold;
}

float GrannyGetLocalPoseFillThreshold(const granny_model_instance* instance) {
    return instance ? instance->LocalPoseFillThreshold : 0.0f;
}

granny_control* GrannyPlayControlledAnimationStandIn(double startTime, float duration, int32_t loopCount,
                                                     granny_model_instance* instance) {
    if (!instance) return nullptr;
    granny_control* control = new granny_control;
    control->LocalDuration = duration;
    control->LoopCount = loopCount;
    // The first clock update counts from startTime, not from the instance's clock: started at 2, a
    // control reads 3 once the clock is set to 5.
    control->LastTime = startTime;
    // Equal start and end mean no ease-in, so the control has its full weight at once.
    control->EaseInStart = control->EaseInEnd = startTime;
    control->Instance = instance;
    instance->Controls.push_back({control});
    return control;
}

// The binding leaves the list before the control is deleted, so no binding is left dangling. Later
// bindings move down one slot: a walk in progress must fetch its end again, and the freed
// control's slot now holds the next one.
void GrannyFreeControl(granny_control* control) {
    if (!control) return;
    std::vector<granny_model_control_binding>& controls = control->Instance->Controls;
    controls.erase(
        std::remove_if(controls.begin(), controls.end(),
                       [control](granny_model_control_binding binding) { return binding.Control == control; }),
        controls.end());
    delete control;
}

void GrannySetModelClock(granny_model_instance* instance, double time) {
    if (!instance) return;
    instance->Clock = time;
    for (granny_model_control_binding binding : instance->Controls) {
        granny_control* control = binding.Control;
        // The difference is taken in double before narrowing, so small steps survive at large
        // global times. From 10 to 10.5 at speed 2 adds 1; a negative speed runs the clock back.
        control->RawLocalClock += float((time - control->LastTime) * double(control->Speed));
        control->LastTime = time;
        // Avoids dividing by a zero duration. With a negative local clock the loop index keeps its
        // last value.
        if (control->LocalDuration > 0.0f && control->RawLocalClock >= 0.0f) {
            int32_t loop = int32_t(std::floor(control->RawLocalClock / control->LocalDuration));
            // With a duration of 2 and a clock of 5, the loop is 2; a loop count of 2 caps it at
            // 1, and a count of 0 leaves it at 2. The raw clock itself is not capped.
            control->LoopIndex = control->LoopCount > 0 ? std::min(loop, control->LoopCount - 1) : loop;
        }
    }
}

// Points into the vector's storage, so starting another control during a walk can invalidate the
// pointer. A null instance gives null for both begin and end, which makes an empty walk.
granny_model_control_binding* GrannyModelControlsBegin(granny_model_instance* instance) {
    return instance ? instance->Controls.data() : nullptr;
}

granny_model_control_binding* GrannyModelControlsEnd(granny_model_instance* instance) {
    return instance ? instance->Controls.data() + instance->Controls.size() : nullptr;
}

granny_model_control_binding* GrannyModelControlsNext(granny_model_control_binding* binding) {
    return binding ? binding + 1 : nullptr;
}

granny_control* GrannyGetControlFromBinding(granny_model_control_binding* binding) {
    return binding ? binding->Control : nullptr;
}

float GrannyGetControlSpeed(const granny_control* c) { return c ? c->Speed : 0.0f; }
float GrannyGetControlRawLocalClock(const granny_control* c) { return c ? c->RawLocalClock : 0.0f; }
float GrannyGetControlLocalDuration(const granny_control* c) { return c ? c->LocalDuration : 0.0f; }
int32_t GrannyGetControlLoopCount(const granny_control* c) { return c ? c->LoopCount : 0; }
int32_t GrannyGetControlLoopIndex(const granny_control* c) { return c ? c->LoopIndex : 0; }
float GrannyGetControlWeight(const granny_control* c) { return c ? c->Weight : 0.0f; }
bool GrannyGetControlCompletionCheckFlag(const granny_control* c) { return c && c->CompletionCheck; }

// Measured in local clock time and not divided by the speed. With a duration of 2, 3 loops and a
// clock of 5, 1 is left going forward; at a negative speed 5 is left, the way back to 0.
float GrannyGetControlDurationLeft(const granny_control* c) {
    if (!c) return -1.0f;
    if (c->LoopCount == 0) return std::numeric_limits<float>::max();
    float total = c->LocalDuration * float(c->LoopCount);
    return c->Speed < 0.0f ? c->RawLocalClock : total - c->RawLocalClock;
}

void GrannySetControlSpeed(granny_control* c, float speed) {
    if (c) c->Speed = speed;
}
// The loop index does not follow until the next GrannySetModelClock, which in turn can overwrite
// an index set by hand.
void GrannySetControlRawLocalClock(granny_control* c, float clock) {
    if (c) c->RawLocalClock = clock;
}
void GrannySetControlLoopCount(granny_control* c, int32_t loopCount) {
    if (c) c->LoopCount = loopCount;
}
void GrannySetControlLoopIndex(granny_control* c, int32_t loopIndex) {
    if (c) c->LoopIndex = loopIndex;
}

void GrannySetControlWeight(granny_control* c, float weight) {
    if (c) c->Weight = weight;
}
void GrannySetControlCompletionCheckFlag(granny_control* c, bool checkComplete) {
    if (c) c->CompletionCheck = checkComplete;
}

// Also cancels an ease-out under way. A zero or negative duration gives full weight at once.
void GrannyEaseControlIn(granny_control* c, float duration) {
    if (!c) return;
    c->EaseInStart = c->Instance->Clock;
    c->EaseInEnd = c->EaseInStart + double(std::max(duration, 0.0f));
    c->EaseOutEnd = -1.0;
}

// Leaves the ease-in times alone, so a control can fade out while still fading in.
void GrannyEaseControlOut(granny_control* c, float duration) {
    if (!c) return;
    c->EaseOutStart = c->Instance->Clock;
    c->EaseOutEnd = c->EaseOutStart + double(std::max(duration, 0.0f));
}

bool GrannyControlIsEasingOut(const granny_control* c) { return c && c->EaseOutEnd >= 0.0; }

bool GrannyControlIsEasedOut(const granny_control* c) {
    return c && c->EaseOutEnd >= 0.0 && c->Instance->Clock >= c->EaseOutEnd;
}

double GrannyGetControlEaseInEnd(const granny_control* c) { return c ? c->EaseInEnd : 0.0; }
double GrannyGetControlEaseOutEnd(const granny_control* c) { return c ? c->EaseOutEnd : -1.0; }

// Both ramps multiply: with weight 1, an ease-in from 0 to 2 and an ease-out from 1 to 3, at time
// 1.5 each ramp is 0.75 and the result is 0.5625.
float GrannyGetControlEffectiveWeight(const granny_control* c) {
    if (!c) return 0.0f;
    const double now = c->Instance->Clock;
    float ease = 1.0f;
    if (c->EaseInEnd > c->EaseInStart && now < c->EaseInEnd)
        ease = std::max(0.0f, float((now - c->EaseInStart) / (c->EaseInEnd - c->EaseInStart)));
    if (c->EaseOutEnd >= 0.0) {
        const double span = c->EaseOutEnd - c->EaseOutStart;
        // An ease-out of zero length has no span to divide by and counts as finished.
        ease *= span > 0.0 ? float(std::clamp((c->EaseOutEnd - now) / span, 0.0, 1.0)) : 0.0f;
    }
    return c->Weight * ease;
}

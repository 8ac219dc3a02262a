#pragma once
// Stand-in for the animation runtime's controls: one control per playing
// animation of a model instance, with a speed, a local clock, a duration, a
// loop count and index, a weight and a completion-check flag. Controls run on
// a deterministic clock: a model instance's controls advance only when the
// instance's clock is set (GrannySetModelClock), by the time passed times
// each control's speed. Nothing here reads the machine's clock.
#include <cstdint>

struct granny_control;
struct granny_model_instance;
struct granny_model_control_binding;
struct granny_skeleton;

granny_model_instance* GrannyInstantiateModelStandIn();
// Frees the instance, its skeleton and every control bound to it.
void GrannyFreeModelInstance(granny_model_instance* instance);
// The instance's skeleton (GrannyAnimation.h); empty until bones are added.
granny_skeleton* GrannyGetSourceSkeleton(granny_model_instance* instance);
void GrannySetLocalPoseFillThreshold(granny_model_instance* instance, float threshold);
float GrannyGetLocalPoseFillThreshold(const granny_model_instance* instance);

// Starts a control at the given global time: clock 0, speed 1, weight 1;
// loopCount 0 loops for ever.
granny_control* GrannyPlayControlledAnimationStandIn(double startTime, float duration, int32_t loopCount,
                                                     granny_model_instance* instance);
void GrannyFreeControl(granny_control* control);
// Advances every control of the instance to the global time.
void GrannySetModelClock(granny_model_instance* instance, double time);

// Walking the controls of an instance, in the order they were made.
granny_model_control_binding* GrannyModelControlsBegin(granny_model_instance* instance);
granny_model_control_binding* GrannyModelControlsEnd(granny_model_instance* instance);
granny_model_control_binding* GrannyModelControlsNext(granny_model_control_binding* binding);
granny_control* GrannyGetControlFromBinding(granny_model_control_binding* binding);

float GrannyGetControlSpeed(const granny_control* control);
float GrannyGetControlRawLocalClock(const granny_control* control);
float GrannyGetControlLocalDuration(const granny_control* control);
int32_t GrannyGetControlLoopCount(const granny_control* control);
int32_t GrannyGetControlLoopIndex(const granny_control* control);
// The time left before the control completes: negative once it has, and
// positive for ever for a control that loops for ever.
float GrannyGetControlDurationLeft(const granny_control* control);
float GrannyGetControlWeight(const granny_control* control);
bool GrannyGetControlCompletionCheckFlag(const granny_control* control);

void GrannySetControlSpeed(granny_control* control, float speed);
void GrannySetControlRawLocalClock(granny_control* control, float clock);
void GrannySetControlLoopCount(granny_control* control, int32_t loopCount);
void GrannySetControlLoopIndex(granny_control* control, int32_t loopIndex);

// Blends and holding at the end (set by the game's blending and hold play).
void GrannySetControlWeight(granny_control* control, float weight);
void GrannySetControlCompletionCheckFlag(granny_control* control, bool checkComplete);
void GrannySetControlWeight(granny_control* control, float weight);

// Easing, timed on the instance's clock: an ease-in raises the effective
// weight from 0 over the duration; an ease-out lowers it to 0, after which
// the control is eased out and its owner frees it.
void GrannyEaseControlIn(granny_control* control, float duration);
void GrannyEaseControlOut(granny_control* control, float duration);
bool GrannyControlIsEasingOut(const granny_control* control);
bool GrannyControlIsEasedOut(const granny_control* control);
double GrannyGetControlEaseInEnd(const granny_control* control);
double GrannyGetControlEaseOutEnd(const granny_control* control);
// The weight times the ease at the instance's clock.
float GrannyGetControlEffectiveWeight(const granny_control* control);

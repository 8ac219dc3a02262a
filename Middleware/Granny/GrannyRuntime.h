#pragma once
// Stand-in for the Granny runtime's settings and animation controls.
//
// The log callback receives the runtime's messages (GrannyLogMessage sends
// one). Controls are animation playbacks bound to a model instance: each has
// a speed, a raw local clock, a local duration, a loop count (0 loops for
// ever), the loop index, a weight and a completion-check flag. The clock is
// deterministic: a control moves only when its model instance is set to a
// new time (GrannySetModelClock), by speed x the time that passed.
#include <cstdint>

typedef void granny_log_function(int type, int origin, const char* file, int line, const char* message,
                                 void* userData);

struct granny_log_callback {
    granny_log_function* Function = nullptr;
    void* UserData = nullptr;
};

void GrannySetLogCallback(const granny_log_callback* callback);
void GrannyGetLogCallback(granny_log_callback* result);
// Hands a message to the callback, when one is set.
void GrannyLogMessage(int type, int origin, const char* message);

void GrannySetMaximumAnimationBindingCount(int32_t count);
int32_t GrannyGetMaximumAnimationBindingCount();

// --- Model instances and their controls ---

struct granny_control;
struct granny_model_instance;
struct granny_model_control_binding;

granny_model_instance* GrannyInstantiateModel();
// Frees the instance and its controls.
void GrannyFreeModelInstance(granny_model_instance* instance);
// A new control on the instance at the instance's clock, speed 1, weight 1,
// loop count 1.
granny_control* GrannyPlayControlledAnimation(granny_model_instance* instance, float duration);
void GrannyFreeControl(granny_control* control);
// Moves the instance's clock to seconds; every control advances.
void GrannySetModelClock(granny_model_instance* instance, float seconds);

granny_model_control_binding* GrannyModelControlsBegin(granny_model_instance* instance);
granny_model_control_binding* GrannyModelControlsEnd(granny_model_instance* instance);
granny_model_control_binding* GrannyModelControlsNext(granny_model_control_binding* binding);
granny_control* GrannyGetControlFromBinding(granny_model_control_binding* binding);

float GrannyGetControlSpeed(const granny_control* control);
float GrannyGetControlRawLocalClock(const granny_control* control);
float GrannyGetControlLocalDuration(const granny_control* control);
int32_t GrannyGetControlLoopCount(const granny_control* control);
int32_t GrannyGetControlLoopIndex(const granny_control* control);
// Seconds until the last loop ends; 0 once it has (and always for a control
// that loops for ever: then the time to the end of the current loop).
float GrannyGetControlDurationLeft(const granny_control* control);
float GrannyGetControlWeight(const granny_control* control);
bool GrannyGetControlCompletionCheckFlag(const granny_control* control);

void GrannySetControlSpeed(granny_control* control, float speed);
void GrannySetControlRawLocalClock(granny_control* control, float clock);
void GrannySetControlLoopCount(granny_control* control, int32_t count);
void GrannySetControlLoopIndex(granny_control* control, int32_t index);
void GrannySetControlWeight(granny_control* control, float weight);
void GrannySetControlCompletionCheckFlag(granny_control* control, bool check);

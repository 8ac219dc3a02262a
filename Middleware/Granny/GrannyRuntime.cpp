#include "Middleware/Granny/GrannyRuntime.h"

#include <algorithm>
#include <cmath>
#include <vector>

struct granny_control {
    granny_model_instance* Instance = nullptr;
    float Speed = 1.0f;
    float RawLocalClock = 0.0f;
    float Duration = 0.0f;
    int32_t LoopCount = 1;
    float Weight = 1.0f;
    bool CompletionCheck = false;
};

// A binding is the control's slot in its instance's list.
struct granny_model_control_binding {
    granny_control* Control = nullptr;
};

struct granny_model_instance {
    float Clock = 0.0f;
    std::vector<granny_model_control_binding> Bindings;
};

namespace {
granny_log_callback g_LogCallback;
int32_t g_MaximumBindings = 0;

std::vector<granny_model_control_binding>::iterator FindBinding(granny_control* control) {
    auto& bindings = control->Instance->Bindings;
    return std::find_if(bindings.begin(), bindings.end(), [&](const auto& b) { return b.Control == control; });
}
} // namespace

void GrannySetLogCallback(const granny_log_callback* callback) { g_LogCallback = callback ? *callback : granny_log_callback(); }
void GrannyGetLogCallback(granny_log_callback* result) {
    if (result) *result = g_LogCallback;
}
void GrannyLogMessage(int type, int origin, const char* message) {
    if (g_LogCallback.Function) g_LogCallback.Function(type, origin, __FILE__, __LINE__, message, g_LogCallback.UserData);
}

void GrannySetMaximumAnimationBindingCount(int32_t count) { g_MaximumBindings = count; }
int32_t GrannyGetMaximumAnimationBindingCount() { return g_MaximumBindings; }

granny_model_instance* GrannyInstantiateModel() { return new granny_model_instance; }

void GrannyFreeModelInstance(granny_model_instance* instance) {
    if (!instance) return;
    for (auto& binding : instance->Bindings) delete binding.Control;
    delete instance;
}

granny_control* GrannyPlayControlledAnimation(granny_model_instance* instance, float duration) {
    if (!instance) return nullptr;
    granny_control* control = new granny_control;
    control->Instance = instance;
    control->Duration = duration > 0.0f ? duration : 0.0f;
    instance->Bindings.push_back({control});
    return control;
}

void GrannyFreeControl(granny_control* control) {
    if (!control) return;
    control->Instance->Bindings.erase(FindBinding(control));
    delete control;
}

void GrannySetModelClock(granny_model_instance* instance, float seconds) {
    if (!instance) return;
    float step = seconds - instance->Clock;
    instance->Clock = seconds;
    for (auto& binding : instance->Bindings) binding.Control->RawLocalClock += step * binding.Control->Speed;
}

granny_model_control_binding* GrannyModelControlsBegin(granny_model_instance* instance) {
    return instance ? instance->Bindings.data() : nullptr;
}
granny_model_control_binding* GrannyModelControlsEnd(granny_model_instance* instance) {
    return instance ? instance->Bindings.data() + instance->Bindings.size() : nullptr;
}
granny_model_control_binding* GrannyModelControlsNext(granny_model_control_binding* binding) { return binding + 1; }
granny_control* GrannyGetControlFromBinding(granny_model_control_binding* binding) {
    return binding ? binding->Control : nullptr;
}

float GrannyGetControlSpeed(const granny_control* control) { return control->Speed; }
float GrannyGetControlRawLocalClock(const granny_control* control) { return control->RawLocalClock; }
float GrannyGetControlLocalDuration(const granny_control* control) { return control->Duration; }
int32_t GrannyGetControlLoopCount(const granny_control* control) { return control->LoopCount; }

int32_t GrannyGetControlLoopIndex(const granny_control* control) {
    if (control->Duration <= 0.0f) return 0;
    int32_t index = int32_t(std::floor(control->RawLocalClock / control->Duration));
    if (index < 0) index = 0;
    if (control->LoopCount > 0 && index >= control->LoopCount) index = control->LoopCount - 1;
    return index;
}

float GrannyGetControlDurationLeft(const granny_control* control) {
    float end = control->LoopCount > 0 ? control->Duration * float(control->LoopCount)
                                       : control->Duration * float(GrannyGetControlLoopIndex(control) + 1);
    return std::max(0.0f, end - control->RawLocalClock);
}

float GrannyGetControlWeight(const granny_control* control) { return control->Weight; }
bool GrannyGetControlCompletionCheckFlag(const granny_control* control) { return control->CompletionCheck; }

void GrannySetControlSpeed(granny_control* control, float speed) { control->Speed = speed; }
void GrannySetControlRawLocalClock(granny_control* control, float clock) { control->RawLocalClock = clock; }
void GrannySetControlLoopCount(granny_control* control, int32_t count) { control->LoopCount = count; }
void GrannySetControlLoopIndex(granny_control* control, int32_t index) {
    control->RawLocalClock = control->Duration * float(index) + std::fmod(control->RawLocalClock, control->Duration > 0.0f ? control->Duration : 1.0f);
}
void GrannySetControlWeight(granny_control* control, float weight) { control->Weight = weight; }
void GrannySetControlCompletionCheckFlag(granny_control* control, bool check) { control->CompletionCheck = check; }

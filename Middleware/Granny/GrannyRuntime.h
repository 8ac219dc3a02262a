#pragma once
// Stand-in for the Granny runtime's global settings: the log callback that
// receives the runtime's messages (GrannyLogMessage sends one) and the
// largest number of animation bindings. The animation controls are in
// GrannyControls.h.
#include <cstdint>

typedef void granny_log_function(int type, int origin, const char* file, int line, const char* message, void* userData);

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

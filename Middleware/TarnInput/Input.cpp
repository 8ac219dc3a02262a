#include "Middleware/TarnInput/Input.h"

bool TInput::ms_FailInitialise = false;

void TInput::Poll() {
    mKeyboard.Poll();
    mMouse.Poll();
}

void TInput::ResetStatus() {
    mKeyboard.ResetStatus();
    mMouse.ResetStatus();
}

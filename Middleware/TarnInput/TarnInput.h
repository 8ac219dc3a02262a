#pragma once
// The input library: mouse and cursor, keyboard, gamepads.
#include "Middleware/TarnInput/Gamepad.h"
#include "Middleware/TarnInput/Input.h"
#include "Middleware/TarnInput/Keyboard.h"
#include "Middleware/TarnInput/Mouse.h"

#pragma once
// The input library: mouse and cursor, keyboard, gamepads.
#include "Platform/TarnInput/Gamepad.h"
#include "Platform/TarnInput/Keyboard.h"
#include "Platform/TarnInput/Mouse.h"

#pragma once
// The end of a game: the timed exit screen is pushed on top of whatever the
// controller shows (keeping the stack below it); when its time runs out it
// pops itself and its exit does what the mode asks (mode 1: back to the
// front end).
#include <cstdint>

class TWorldGuiController;

void PushGameEndingState(TWorldGuiController* controller, int32_t mode, float seconds);

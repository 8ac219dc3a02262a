#pragma once
// The order of the application's steps for whoever follows it: the task
// framework, the game root task and its frame report each step they take,
// by name, to the hook when one is set (tests set one to check the order).
typedef void (*TStepTrace)(const char* step);
void SetStepTrace(TStepTrace trace);
void TraceStep(const char* step);

#pragma once
// Loading progress: the loading-screen task manager and the pump that keeps
// the screen alive while long work runs inside one frame, the loading clock,
// and the check-point timing files (".ckp") that the progress bar
// (ProgressBar.h) predicts its stages from.
//
// Long loops call PumpLoadingScreen often; it runs the loading-screen tasks
// and draws a frame at most once per 33.33 ms. Game thread only.
#include "TarnBase/General/Strings/StringInt.h"

class T2DWorld;
class TDynamicTaskManager;

typedef TString TLoadingString;

// --- The loading-screen task manager ----------------------------------------

// Creates the manager unless it exists.
void CreateLoadingTaskManager();
// Null before CreateLoadingTaskManager and after ReleaseLoadingTaskManager.
TDynamicTaskManager* GetLoadingTaskManager();
// Ends every task on it and destroys it (the application does this at exit).
void ReleaseLoadingTaskManager();

// Runs the loading-screen tasks and renders one frame, unless the last pump
// was less than 33.33 ms ago or the manager holds no task.
void PumpLoadingScreen();

// --- What the application provides ----------------------------------------------
// The application object sets these while it exists; without them the bar is
// measured but not shown, and no frame is drawn.

// The application's 2D overlay world, on which the bar is shown.
void SetLoadingOverlayWorld(T2DWorld* world);
T2DWorld* GetLoadingOverlayWorld();
// Draws one frame when the screen is ready for one.
typedef void (*TLoadingFrameFunction)();
void SetLoadingFrameFunction(TLoadingFrameFunction function);
// Has the loading-screen dialog show its next hint, when there is one.
typedef void (*TLoadingHintFunction)();
void SetLoadingHintFunction(TLoadingHintFunction function);
void ShowNextLoadingHint();

// --- The loading clock ------------------------------------------------------------

// Milliseconds on the system clock, counted so that the first reading is
// 1000: every reading is above 0, which stage times use as "not run".
float GetLoadingTickCount();
// The reading of the last PumpLoadingScreen (0 before the first).
float GetLoadingLastTick();

// --- Timing files -------------------------------------------------------------------

// The configuration's resource path as a directory, then
// "..\DynamicResources\CodeGeneratedData\", the name cut before its first
// "." and ".ckp".
TLoadingString GetCheckPointFileName(const char* name);
// Copies the timing file of from onto that of to, overwriting it. False
// when it could not be copied.
bool CopyCheckPointFile(const char* from, const char* to);

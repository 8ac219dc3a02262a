/*
 * Keeps the loading screen moving during long work and supplies the loading clock and the paths of
 * the timing files. A working loop calls PumpLoadingScreen, which reads the clock, runs the
 * manager's tasks and then calls the frame function, if one is set. The tasks and hooks are shared
 * through file-wide pointers that may be null, and null ones are passed over.
 */
#include "DravexGame/System/LoadingProgress.h"

#include "DravexGame/System/GameConfig.h"
#include "Middleware/Granny/Granny.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/General/Runtime/DynamicTask.h"

namespace {

// Frames are drawn at most this often while loading, so that drawing does not
// slow the load down.
constexpr float kPumpIntervalMs = 33.33f;

TDynamicTaskManager* g_LoadingTaskManager = nullptr;
T2DWorld* g_OverlayWorld = nullptr;
TLoadingFrameFunction g_FrameFunction = nullptr;
TLoadingHintFunction g_HintFunction = nullptr;

float g_LastTick = 0.0f;
float g_LastPump = 0.0f;
// False until a pump has run, so the first one does not wait for the interval.
bool g_Pumped = false;

} // namespace

// ---- Task manager and pump ------------------------------------------------------

void CreateLoadingTaskManager() {
    if (!g_LoadingTaskManager) g_LoadingTaskManager = new TDynamicTaskManager;
}

TDynamicTaskManager* GetLoadingTaskManager() { return g_LoadingTaskManager; }

void ReleaseLoadingTaskManager() {
    TDynamicTaskManager* manager = g_LoadingTaskManager;
    // Cleared before the release, so that a pump called while the tasks end finds no manager and
    // returns.
    g_LoadingTaskManager = nullptr;
    if (manager) manager->Release();
    g_Pumped = false;
}

void PumpLoadingScreen() {
    TDynamicTaskManager* manager = g_LoadingTaskManager;
    if (!manager || manager->GetNumChildren() == 0) return;
    float now = GetLoadingTickCount();
    // Noted even when the interval check below returns without drawing.
    g_LastTick = now;
    // After a pump at 2000, a call at 2020 returns here and one at 2034 goes on.
    if (g_Pumped && now - g_LastPump < kPumpIntervalMs) return;
    g_LastPump = now;
    g_Pumped = true;
    manager->Process();
    // Processing may have ended the last task, and then no frame is drawn.
    if (manager->GetNumChildren() > 0 && g_FrameFunction) g_FrameFunction();
}

// ---- Application hooks ------------------------------------------------------------

void SetLoadingOverlayWorld(T2DWorld* world) { g_OverlayWorld = world; }
T2DWorld* GetLoadingOverlayWorld() { return g_OverlayWorld; }
void SetLoadingFrameFunction(TLoadingFrameFunction function) { g_FrameFunction = function; }
void SetLoadingHintFunction(TLoadingHintFunction function) { g_HintFunction = function; }

void ShowNextLoadingHint() {
    if (g_HintFunction) g_HintFunction();
}

// ---- Clock ------------------------------------------------------------------------

float GetLoadingTickCount() {
    // Set once, by the first call; later readings are measured from it.
    static granny_system_clock origin = [] {
        granny_system_clock first;
        GrannyGetSystemSeconds(&first);
        return first;
    }();
    granny_system_clock now;
    GrannyGetSystemSeconds(&now);
    return 1000.0f + GrannyGetSecondsElapsed(&origin, &now) * 1000.0f;
}

float GetLoadingLastTick() { return g_LastTick; }

// ---- Timing files --------------------------------------------------------------------

TLoadingString GetCheckPointFileName(const char* name) {
    TGameConfig* config = GetGameConfig();
    TLoadingString path = config ? TLoadingString(config->m_ResourcePath.GetData()) : TLoadingString("../Resource/");
    path = path.MakePath();
    path.Append("..\\DynamicResources\\CodeGeneratedData\\");
    TLoadingString stem(name ? name : "");
    // "castle.v2.lvl" becomes "castle.ckp".
    int dot = stem.FindAny(".");
    if (dot >= 0) stem = stem.Left(dot);
    path.Append(stem.GetData());
    path.Append(".ckp");
    return path;
}

bool CopyCheckPointFile(const char* from, const char* to) {
    TLoadingString source = GetCheckPointFileName(from);
    TLoadingString target = GetCheckPointFileName(to);
    return CopyFileA(source.GetData(), target.GetData(), FALSE) != FALSE;
}

/*
 * Connects the loading screen's sequencer to the game. StartLevelLoading fills a set of hooks that
 * look up the game, the framework and the application at the moment they run, and then starts the
 * screen; UpdateLevelLoading moves the load on until the screen is no longer busy. Failed loads
 * and saves are kept as text in two file-level strings, apart from the systems that
 * ReleaseLevelSystems drops, so the reason can still be read after those are gone.
 */
#include "DravexGame/Game/LevelLoading.h"

#include "DravexGame/Game/DravexGameTask.h"
#include "DravexGame/Game/RunReport.h"
#include "DravexGame/Game/TaskFramework.h"
#include "DravexGame/GUI/Dialogs/Frontend/FE_LoadingScreen.h"
#include "DravexGame/GUI/FrontEndUIStates.h"
#include "DravexGame/Game/GameApplication.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/StringTable.h"
#include "DravexGame/World/LayoutFile.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Platform/Tracewell/Tracewell.h"

#include <string>

namespace {

// Null when there is no framework; otherwise it passes on whatever the framework holds, so each
// hook tests the result before using it.
TDravexGame* Game() {
    TDVTaskFrameworkImplementation* framework = GetTaskFramework();
    return framework ? framework->GetGame() : nullptr;
}

std::string gLoadFailure;
std::string gSaveFailure;

// The front end's message box, and the loader's own reason (the message's
// string may not be in the table) for the run's report.
void ShowMessage(uint32_t textID) {
    ShowFrontEndMessageBox(textID);
    const TString& text = LookupString(GetStringTable(), textID);
    const char* reason = GetLayoutLoadFailure();
    // Assigning a null pointer to a std::string is undefined, hence the test; a level without a
    // name leaves the front of the message empty.
    gLoadFailure = GetLoadingScreen().GetLevelName().GetData() ? GetLoadingScreen().GetLevelName().GetData() : "";
    gLoadFailure += " failed to load: ";
    // An empty reason means the loader gave none, and the table's text for the id takes its place.
    gLoadFailure += *reason ? reason : text.GetData();
    TracewellDebugPrintf("Loading the level failed: %s\n", text.GetData());
    RunReport("The level %s", gLoadFailure.c_str());
}

// Starts at the largest value so that a frame counter still at 0 is not taken for a frame already
// served.
uint32_t gLastUpdateFrame = ~0u;

} // namespace

void StartLevelLoading(const char* levelName) {
    gLoadFailure.clear();
    TLoadingScreenHooks hooks;
    hooks.CreateGameSystems = [] {
        if (TDravexGame* game = Game()) game->CreateGameSystems();
    };
    hooks.StartLevelPlay = [] {
        if (TDravexGame* game = Game()) game->StartLevelPlay();
    };
    hooks.ShutdownLevelScripts = [] {
        if (TDravexGame* game = Game()) game->ShutdownLevelScripts();
    };
    hooks.RequestFrameworkMode = [](int mode) {
        TDVTaskFrameworkImplementation* framework = GetTaskFramework();
        // The switch into game mode runs the clock; already in it, no switch comes.
        const bool switching = framework && framework->GetMode() != mode;
        // Without a framework switching is false, so a request for game mode still unpauses the
        // timer.
        if (mode == TDVTaskFrameworkImplementation::ModeGame && !switching) GetGameTimer().GameUnpause();
        if (framework) framework->RequestFrameworkMode(mode);
    };
    hooks.ShowFrontEndMessageBox = ShowMessage;
    hooks.ShowSplashScreen = [] {
        if (TGameApplication* application = GetGameApplication()) application->ShowSplashScreen("");
    };
    hooks.ReleaseSplashScreen = [] {
        if (TGameApplication* application = GetGameApplication()) application->ReleaseSplashScreen();
    };
    // The hooks go in before the screen starts, so no step of this load runs with those of an
    // earlier one.
    SetLoadingScreenHooks(hooks);
    FE_LoadingScreen& screen = GetLoadingScreen();
    screen.Initialize();
    screen.StartLoading(levelName);
    RunReport("Loading level %s", levelName);
}

void UpdateLevelLoading() {
    FE_LoadingScreen& screen = GetLoadingScreen();
    if (!screen.IsBusy()) return;
    uint32_t frame = TScreen::GetFrameCounter();
    if (frame == gLastUpdateFrame) return;
    gLastUpdateFrame = frame;
    screen.UpdateLoading();
    // The screen was busy on entry, so this can hold only in the call that ends the load. A result
    // other than 0 is not reported here; ShowMessage writes the failure line.
    if (!screen.IsBusy() && screen.GetLoadResult() == 0) RunReport("Level %s loaded", screen.GetLevelName().GetData());
}

bool SaveLevelInPlay() {
    if (!IsLevelInPlay()) return false;
    TLayoutString name = GetRunSaveName();
    TError error;
    if (!GetWorldGrid().SaveLayout(error, name.GetData())) {
        char reason[512];
        // snprintf cuts a long name short, so the text and its terminator fit the 512 bytes.
        std::snprintf(reason, sizeof reason, "saving the level as %s failed (error 0x%x)", name.GetData(),
                      static_cast<unsigned int>(error.GetCode()));
        NoteRunSaveFailed(reason);
        RunReport("Saving the level as %s failed (error 0x%x)", name.GetData(),
                  static_cast<unsigned int>(error.GetCode()));
        return false;
    }
    RunReport("Saved the level as %s", name.GetData());
    return true;
}

// The pointer leads into gLoadFailure, so it must not be kept past the next StartLevelLoading, the
// next failure or ClearRunFailures.
const char* GetLevelLoadFailure() { return gLoadFailure.c_str(); }

// Null is stored as an empty string, which reads the same as no failure.
void NoteRunSaveFailed(const char* reason) { gSaveFailure = reason ? reason : ""; }

const char* GetRunSaveFailure() { return gSaveFailure.c_str(); }

void ClearRunFailures() {
    gLoadFailure.clear();
    gSaveFailure.clear();
}

void ReleaseLevelSystems() {
    ReleaseLoadingScreen();
    ReleaseWorldGrid();
    ReleaseAllPatternSets();
}

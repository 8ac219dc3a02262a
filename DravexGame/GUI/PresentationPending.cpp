/*
 * Records presentation requests in one shared state object: setters overwrite or append, and
 * getters hand back references or pointers into that same state. The two countdown objects are
 * reference counted, so they are swapped through Replace, and a reset has to release them before
 * it overwrites the state.
 */
#include "DravexGame/GUI/PresentationPending.h"

#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "DravexGame/Scripts/ATNResources.h"

#include <algorithm>

namespace {

struct TPresentationState {
    TCutSceneSettings mCutScene;
    std::vector<TMovieWindow> mMovieWindows;
    TCNumberATNResource* mStage = nullptr;
    TCTimerATNResource* mTimer = nullptr;
};

TPresentationState& State() {
    static TPresentationState state;
    return state;
}

template <class T>
void Replace(T*& held, T* object) {
    // Taken before the old one is released, so that setting the same object again cannot drop its
    // last reference.
    if (object) object->AddRef();
    if (held) held->Release();
    held = object;
}

} // namespace

// --- Videos ---

void SetCutSceneVideo(const std::string& fileName, int32_t secondSetting) {
    State().mCutScene = TCutSceneSettings{fileName, secondSetting};
}

const TCutSceneSettings& GetCutSceneSettings() { return State().mCutScene; }

void OpenMovieWindow(const std::string& fileName, int32_t flag, const char* dialogName) {
    State().mMovieWindows.push_back({fileName, flag, dialogName, true});
}

const std::vector<TMovieWindow>& GetMovieWindows() { return State().mMovieWindows; }

// --- Final countdown ---

void SetFinalCountdown(TCNumberATNResource* stage, TCTimerATNResource* timer) {
    Replace(State().mStage, stage);
    Replace(State().mTimer, timer);
}

TCNumberATNResource* GetFinalCountdownStage() { return State().mStage; }

TCTimerATNResource* GetFinalCountdownTimer() { return State().mTimer; }

void ResetPresentationPending() {
    // Must come before the state is overwritten: the struct holds plain pointers, and the
    // assignment below would lose them without a Release.
    SetFinalCountdown(nullptr, nullptr);
    // The 3D GUI elements go: no highlight may still name one.
    if (TSelectionManager* selection = GetSelectionManager()) selection->ClearHighlights();
    State() = TPresentationState{};
}

#pragma once
// The cut-scene state: a full-screen movie dialog, "CutSceneDialog", plays
// one movie description once. The state leaves by itself at a click of any
// mouse button, a key, the end of the movie or, when asked (attract mode), a
// movement of the mouse. A cut scene is shown by PlayCutScene, then
// SetSkipOnMouseMove, then pushing the state at the top.
#include "DravexGame/GUI/FrontEndUIStates.h"

#include <string>

class TGuiController;
class TMovieDialog;

class TCutSceneUIState : public TFrontEndUIState {
public:
    bool AllowsSaving() const override { return false; }
    void Update() override;
    bool HandleMessage(TGuiMessage* message) override;
    TControl* GetControl() override;

    // The dialog lives from the game controller's Open to its Close.
    void CreateDialog(TGuiController* controller);
    void DeleteDialog();
    TMovieDialog* GetDialog() const { return mDialog; }

    // Loads the description (or, from the scripts, the movie itself) into
    // the dialog and starts it, to play once.
    void PlayCutScene(const char* name);
    void SetSkipOnMouseMove(bool skip) { mSkipOnMouseMove = skip; }
    bool GetSkipOnMouseMove() const { return mSkipOnMouseMove; }
    // The name the last cut scene was asked for.
    const std::string& GetCutSceneName() const { return mName; }

private:
    bool ShouldEnd() const;

    TMovieDialog* mDialog = nullptr;
    bool mSkipOnMouseMove = true;
    std::string mName;
};

TCutSceneUIState& GetCutSceneUIState();

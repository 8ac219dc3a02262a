/*
 * Builds the movie dialog, feeds it a movie description and polls it until the state should leave.
 * PlayCutScene loads the description into the dialog's own copy and starts it; on later Updates,
 * ShouldEnd reads the mouse and the dialog's decoder, and a true answer pops the state. A key
 * message pops it directly. CreateDialog must run before PlayCutScene, which otherwise only
 * records and logs the name.
 */
#include "DravexGame/GUI/CutSceneUIState.h"

#include "DravexGame/GUI/Common/MovieDialog.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "Middleware/TarnGraphics/BinkDecoder.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/GuiMessage.h"

void TCutSceneUIState::CreateDialog(TGuiController* controller) {
    if (mDialog || !controller) return;
    mDialog = new TMovieDialog;
    mDialog->Initialize(controller, controller, TString("CutSceneDialog"), true);
    mDialog->UseSettings("cutscene.csb", "CutScene", "");
    // Hidden at once: a dialog never shown has nothing to fade out of, and
    // fading it would leave it drawn over the front end for the fade.
    const bool fades = mDialog->IsFadeEnabled();
    mDialog->SetFadeEnabled(false);
    mDialog->SetHidden(true);
    mDialog->SetFadeEnabled(fades);
}

// The parent lets go of the dialog before it is freed, so it keeps no pointer to a deleted
// control. Clearing the member makes a second call harmless and lets CreateDialog build a new
// dialog.
void TCutSceneUIState::DeleteDialog() {
    if (!mDialog) return;
    mDialog->Delete();
    if (TGuiElement* parent = mDialog->GetParent()) parent->RemoveControl(mDialog);
    delete mDialog;
    mDialog = nullptr;
}

TControl* TCutSceneUIState::GetControl() { return mDialog; }

void TCutSceneUIState::PlayCutScene(const char* name) {
    mName = name ? name : "";
    TracewellDebugPrintf("Cut scene: %s\n", mName.c_str());
    if (!mDialog) return;
    // A description that cannot be read keeps the one before.
    (void)LoadMovieDescription(mDialog->GetDescription(), mName.c_str());
    // Repeat goes off before the start, because ShouldEnd relies on the decoder reporting the
    // movie as finished.
    if (TBinkDecoder* decoder = mDialog->GetDecoder()) decoder->SetRepeat(false);
    mDialog->StartMovie(mDialog->GetDescription().MovieFilename.GetData());
}

bool TCutSceneUIState::ShouldEnd() const {
    TWorldGuiController* controller = GetGameGuiController();
    if (!controller) return false;
    const TMouseState& mouse = controller->GetMouseState();
    for (int button = 0; button < TMouseState::NumButtons; ++button)
        if (mouse.ButtonClick(button)) return true;
    if (mSkipOnMouseMove &&
        (mouse.GetPosition().x != mouse.GetPrevPosition().x || mouse.GetPosition().y != mouse.GetPrevPosition().y))
        return true;
    // Without its dialog there is nothing to show.
    if (!mDialog) return true;
    TBinkDecoder* decoder = mDialog->GetDecoder();
    return decoder && decoder->IsMovieFinished();
}

void TCutSceneUIState::Update() {
    TFrontEndUIState::Update();
    // PopUIState is not told which state to remove, so this one must be on top before it asks.
    if (!IsTopState() || !ShouldEnd()) return;
    TracewellDebugPrintf("Cut scene ended: %s\n", mName.c_str());
    if (TWorldGuiController* controller = GetGameGuiController()) controller->PopUIState();
}

bool TCutSceneUIState::HandleMessage(TGuiMessage* message) {
    if (message && message->GetMessageID() == TGuiKeyMessage::Type && IsTopState())
        if (TWorldGuiController* controller = GetGameGuiController()) controller->PopUIState();
    return TFrontEndUIState::HandleMessage(message);
}

TCutSceneUIState& GetCutSceneUIState() {
    static TCutSceneUIState state;
    return state;
}

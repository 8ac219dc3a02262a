/*
 * Opens movie windows and decides when they go. OpenMovieWindow builds, initializes and shows one;
 * from then on Update and EventHandler can each delete it if it closes itself. Constructor and
 * destructor keep the transient dialog list in step, and IsMovieWindowPlaying searches that list.
 */
#include "DravexGame/GUI/Dialogs/MovieWindowDialog.h"

#include "DravexGame/GUI/TransientDialogs.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "Middleware/TarnGraphics/BinkDecoder.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/GuiMessage.h"

namespace {
// The title bar, close box, lower icon, title and resize bits of a dialog.
constexpr uint32_t kWindowStyleBits = 0x10Fu;
} // namespace

TMovieWindowDialog::TMovieWindowDialog(const char* fileName, bool closesItself, TError* error)
    : mClosesItself(closesItself) {
    RegisterTransientDialog(this);
    // A failed load still leaves a constructed, registered window; the caller learns of it only by
    // passing an error.
    TError result = LoadMovieDescription(GetDescription(), fileName);
    if (error) *error = result;
}

TMovieWindowDialog::~TMovieWindowDialog() { UnregisterTransientDialog(this); }

TDynamicTaskManager* TMovieWindowDialog::GetTaskManager() {
    // Without special-effects globals the base class's task manager runs the movie.
    if (TSpecialEffectsGlobals* effects = GetSpecialEffectsGlobals()) return effects;
    return TMovieDialog::GetTaskManager();
}

void TMovieWindowDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                    bool addToParent) {
    TMovieDialog::Initialize(parent, controller, name, addToParent);
    SetFlags(kWindowStyleBits, 0);
    // A repeating movie might never count as finished, which is what Update waits for.
    if (TBinkDecoder* decoder = GetDecoder()) decoder->SetRepeat(false);
    UseSettings("InGameMovieWindow.csb", "MovieWindowDialog", "");
}

bool TMovieWindowDialog::IsPlaying() const {
    TBinkDecoder* decoder = GetDecoder();
    return decoder && !IsMarkedForDeletion() && decoder->IsPlaying();
}

void TMovieWindowDialog::Update() {
    TMovieDialog::Update();
    TBinkDecoder* decoder = GetDecoder();
    // The deletion mark is tested after the base update, which may have set it. A hidden window
    // stays even when its movie is over.
    if (mClosesItself && !IsMarkedForDeletion() && !IsHidden() && decoder && decoder->IsMovieFinished()) Delete();
}

bool TMovieWindowDialog::EventHandler(TGuiMessage* message) {
    if (message && message->GetMessageID() == TGuiMouseClickMessage::Type) {
        if (mClosesItself && !IsMarkedForDeletion()) Delete();
        // Clicks end here for both kinds of window, so the base handler never sees them.
        return false;
    }
    return TDialog::EventHandler(message);
}

TMovieWindowDialog* OpenMovieWindow(TGuiController* controller, const char* fileName, bool closesItself,
                                    const char* name) {
    if (!controller) return nullptr;
    auto* window = new TMovieWindowDialog(fileName, closesItself);
    window->Initialize(controller, controller, TString(name ? name : ""), true);
    window->SetHidden(false);
    TracewellDebugPrintf("Movie window %s opened: %s\n", name, fileName ? fileName : "");
    return window;
}

bool IsMovieWindowPlaying() {
    for (TControl* dialog : GetTransientDialogs())
        if (auto* window = dynamic_cast<TMovieWindowDialog*>(dialog); window && window->IsPlaying()) return true;
    return false;
}

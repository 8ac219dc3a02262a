#pragma once
// The small dialogs that tell the player something or ask a question: the
// generic yes/no box (every confirmation and failure message of the game),
// the scripts' tutorial box built on it, and the tutorial pop-ups that point
// at a GUI control.
#include "TarnBase/General/CommandQueue.h"
#include "TarnGUI/Controls/Button.h"
#include "TarnGUI/Controls/Dialog.h"
#include "TarnGUI/Controls/Icon.h"
#include "TarnGUI/Controls/Static.h"

#include <cstdint>
#include <vector>

// "GenericYesNoBox": which buttons exist and how it looks is the layout's
// business; the code only enables them. Each button closes the box and then
// runs its command (commands are not owned; any may be null).
class TGenericYesNoBox : public TDialog {
public:
    TGenericYesNoBox(TCommand* yes, TCommand* no, TCommand* cancel);
    ~TGenericYesNoBox() override;
    TGenericYesNoBox(const TGenericYesNoBox&) = delete;
    TGenericYesNoBox& operator=(const TGenericYesNoBox&) = delete;

    bool EventHandler(TGuiMessage* message) override;
    // Binds the members by name; applies no layout.
    using TDialog::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    // Gives up the modal focus, then flags the box for deletion.
    void Delete() override;

    void SetYesButtonEnabled(bool enabled) { mYes.SetEnabled(enabled); }
    void SetNoButtonEnabled(bool enabled) { mNo.SetEnabled(enabled); }
    void SetCancelButtonEnabled(bool enabled) { mCancel.SetEnabled(enabled); }
    // The message shows the text at its layout width and takes the height
    // the text needs; a taller message grows the box and its middle
    // background by the difference.
    void FitMessage(const char* text);

    TButton& GetYesButton() { return mYes; }
    TButton& GetNoButton() { return mNo; }
    TButton& GetCancelButton() { return mCancel; }
    TStatic& GetMessage() { return mMessage; }
    TStatic& GetMessageTitle() { return mMessageTitle; }
    TSimpleIcon& GetBackgroundMiddle() { return mBackgroundMiddle; }
    // The layout bank applied by CreateGenericYesNoBox.
    const TText& GetLayout() const { return mLayout; }
    void SetLayout(const TText& layout) { mLayout = layout; }

private:
    TSimpleIcon mBackgroundTop;
    TSimpleIcon mBackgroundMiddle;
    TSimpleIcon mBackgroundBottom;
    TButton mYes;
    TButton mNo;
    TButton mCancel;
    TStatic mMessage;
    TStatic mMessageTitle;
    TCommand* mYesCommand;
    TCommand* mNoCommand;
    TCommand* mCancelCommand;
    TText mLayout;
};

// How many generic boxes exist (context menus ignore clicks while any do).
int32_t GetGenericYesNoBoxCount();

// Builds, shows and returns a box on the game GUI controller; null when
// there is no controller. An empty layout means "gamemessagebox.csb" with a
// yes command and "genericmessagebox.csb" without.
TGenericYesNoBox* CreateGenericYesNoBox(const char* text, TCommand* yes, TCommand* no, TCommand* cancel, bool modal,
                                        uint32_t titleID, const char* layout);
// The same with the string-table text of the ID.
TGenericYesNoBox* ShowGenericYesNoBox(uint32_t textID, TCommand* yes, TCommand* no, TCommand* cancel, bool modal,
                                      uint32_t titleID, const char* layout);

// --- The scripts' tutorial box ---

// A button of the tutorial box: posts its game event for the scripts, then
// closes the box.
class TMessageBoxEventCommand : public TCommand {
public:
    explicit TMessageBoxEventCommand(const char* eventName) : mEventName(eventName) {}
    void Execute() override;

private:
    const char* mEventName;
};

// Bit 0 of the type leaves the box without the modal focus; bit 1 puts it
// at the top right, else bit 2 at the top left, else it is centred. A
// caption of "MB_NONE" disables its button.
void ShowTutorialBox(uint32_t message, uint32_t yesCaption, uint32_t noCaption, uint32_t cancelCaption, uint32_t title,
                     int32_t dialogType);
bool IsTutorialBoxOpen();
TGenericYesNoBox* GetTutorialBox();
void CloseTutorialBox();

// What the open tutorial box was shown with: a saved game keeps it, for its
// script waits on the box's answer, and the loaded game shows it again.
struct TTutorialBoxRequest {
    uint32_t Message = 0, YesCaption = 0, NoCaption = 0, CancelCaption = 0, Title = 0;
    int32_t DialogType = 0;
};
// False with no tutorial box open.
bool GetTutorialBoxRequest(TTutorialBoxRequest& request);
// Shows a saved box again in place of any open one. It adds no highlight to
// its Yes button: the saved game keeps the one the box had with its effects.
void ReopenTutorialBox(const TTutorialBoxRequest& request);

// --- Tutorial pop-ups ---

// The unit direction from a control's centre (reference units) in which its
// pop-up sits; straight up when the rule leaves no direction.
TVector2 TutorialPopUpDirection(const TVector2& centre);

// "TutorialPopUpDialog": a message next to a control with a drawn pointer
// to it; the open pop-ups push each other apart and stay on screen.
class TTutorialPopUpDialog : public TDialog {
public:
    TTutorialPopUpDialog(TControl* control, uint32_t message);
    ~TTutorialPopUpDialog() override;
    TTutorialPopUpDialog(const TTutorialPopUpDialog&) = delete;
    TTutorialPopUpDialog& operator=(const TTutorialPopUpDialog&) = delete;

    void Update() override;
    void Render(const TLightingBase* lighting) override;

    // Top-left corner if the pop-up were centred on its control.
    const TVector2& GetHome() const { return mHome; }
    float GetRadius() const { return mRadius; }
    const TVector2& GetDrift() const { return mDrift; }
    TVector2 GetPosition() const { return GetControlTrans2D(); }
    TStatic& GetMessage() { return mMessage; }

private:
    void Separate();
    void KeepOnScreen();
    void KeepOut();

    TStatic mMessage;
    TVector2 mHome{0.0f, 0.0f};
    float mRadius = 0.0f;
    TVector2 mDrift{0.0f, 0.0f};
};

const std::vector<TTutorialPopUpDialog*>& GetTutorialPopUps();
// Deletes every pop-up and empties the list.
void CloseAllTutorialPopUps();
void SetTutorialPopUpsHidden(bool hidden);

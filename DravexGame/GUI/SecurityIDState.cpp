/*
 * Shows the security-ID strip for the icon held in mIcon, while updates, clicks and messages it
 * does not handle itself are passed to the default state. The icon must be set before the state is
 * pushed: Enter gives the icon's object to the dialog, and Exit clears both, so each opening needs
 * a new SetIcon.
 */
#include "DravexGame/GUI/SecurityIDState.h"

#include "DravexGame/GUI/Dialogs/ContextDialogs.h"
#include "DravexGame/GUI/Dialogs/SecurityIDDialog.h"
#include "DravexGame/GUI/SecurityIcon.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "TarnBase/General/NameHash.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnGUI/Framework/MouseState.h"

SecurityIDDialog* GetSecurityIDDialog() {
    TContextDialogSet* dialogs = GetContextDialogs();
    return dialogs ? dialogs->mSecurityID : nullptr;
}

TSecurityIDState& GetSecurityIDState() {
    static TSecurityIDState state;
    return state;
}

uint32_t TSecurityIDState::GetStateID() const {
    static const uint32_t id = StrToID("TagContextMenu");
    return id;
}

// For a size of 100 by 300, a pane of 200 and the mouse at (500, 400), x is 500 - 200 = 300 and y
// is 400 - 150 - 50 = 200. Here y is held between 200 - 300 = -100 and 768 - 300 = 468, so a mouse
// at y = 10 gives -100 and not -190.
TVector2 TSecurityIDState::PlaceDialog(const TVector2& size, float pane, const TVector2& mouse) {
    float x = mouse.x - 2.0f * size.x;
    if (x < 0.0f) x = 0.0f;
    float y = mouse.y - 0.5f * size.y - 0.5f * (size.y - pane);
    if (y <= pane - size.y)
        y = pane - size.y;
    else if (y >= 768.0f - size.y)
        y = 768.0f - size.y;
    return TVector2(x, y);
}

void TSecurityIDState::Enter(int code) {
    GetDefaultUIState().Enter(code);
    SecurityIDDialog* dialog = GetSecurityIDDialog();
    if (!dialog) return;
    dialog->SetObject(mIcon ? mIcon->GetObject() : nullptr);
    TWorldGuiController* controller = GetGameGuiController();
    const TVector2 mouse = controller ? controller->GetMouseState().GetGuiPos() : TVector2(0.0f, 0.0f);
    dialog->SetControlTrans(PlaceDialog(dialog->GetSize(), dialog->GetPaneHeight(), mouse), true);
    dialog->SetHidden(false);
    // The layout hides a strip with nothing to choose.
    if (dialog->GetObject()) dialog->Layout();
}

// The code is ignored, so being covered by another state closes the strip and forgets the icon
// just as leaving does.
void TSecurityIDState::Exit(int) {
    if (SecurityIDDialog* dialog = GetSecurityIDDialog()) {
        dialog->SetObject(nullptr);
        dialog->SetHidden(true);
    }
    mIcon = nullptr;
    ResetMouseButtonTrackers();
}

void TSecurityIDState::Update() { GetDefaultUIState().Update(); }

TClickActionChoice TSecurityIDState::GetClickAction(int button) { return GetDefaultUIState().GetClickAction(button); }

TClickActionChoice TSecurityIDState::GetDoubleClickAction(int button) {
    return GetDefaultUIState().GetDoubleClickAction(button);
}

bool TSecurityIDState::HandleMessage(TGuiMessage* message) {
    if (message && message->GetMessageID() == TGuiUserMessage::Type) {
        const uint32_t type = static_cast<TGuiUserMessage*>(message)->GetUserMessageID();
        // A back request leaves at once. A cancel first looks for an icon under the cursor, and
        // only when the controller itself sent it.
        if (type == UserBack || type == UserCancel) {
            TWorldGuiController* controller = GetGameGuiController();
            // The release that closes the strip may be the click on another
            // camera's or tannoy's icon: that click replaces the strip, and
            // leaving now would reset the button trackers and lose it.
            const TSecurityIcon* under = type == UserCancel && controller && message->GetFrom() == controller
                                             ? FindSecurityIconAt(controller->GetCursorRecord().mDevicePos)
                                             : nullptr;
            if (under && under->OpensSecurityID()) return false;
            if (controller) controller->PopUIState();
            return false;
        }
    }
    return GetDefaultUIState().HandleMessage(message);
}

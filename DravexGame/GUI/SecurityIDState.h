#pragma once
// The security-ID state: the security-ID dialog of a camera or tannoy whose
// security icon was clicked, placed beside the mouse pointer, while world
// clicks go on as in "Default". It answers the state name "TagContextMenu",
// which it shares with the tag context state (scripts read state names);
// code that must tell the two apart compares the state objects.
#include "DravexGame/GUI/UIState.h"
#include "TarnBase/Maths/Vector.h"

class SecurityIDDialog;
class TSecurityIcon;

class TSecurityIDState : public TUIState {
public:
    uint32_t GetStateID() const override;
    void Enter(int code) override;
    void Exit(int code) override;
    void Update() override;
    TClickActionChoice GetClickAction(int button) override;
    TClickActionChoice GetDoubleClickAction(int button) override;
    bool AllowsSaving() const override { return true; }
    bool HandleMessage(TGuiMessage* message) override;

    // Not counted: the dialog holds the icon's object while the state is
    // open, and an icon that goes clears itself from here.
    void SetIcon(TSecurityIcon* icon) { mIcon = icon; }
    TSecurityIcon* GetIcon() const { return mIcon; }

    // Where a dialog of that size with a selection pane of height pane goes
    // for the mouse at (mx, my) in GUI coordinates: left of the pointer,
    // pinned at x = 0, kept on the 768-high screen but for the pane.
    static TVector2 PlaceDialog(const TVector2& size, float pane, const TVector2& mouse);

private:
    TSecurityIcon* mIcon = nullptr;
};

TSecurityIDState& GetSecurityIDState();
// The controller's security-ID dialog (made with the context dialogs), or
// null without a controller.
SecurityIDDialog* GetSecurityIDDialog();

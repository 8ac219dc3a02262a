#pragma once
// "LinkMode": the player links traps, triggers and security devices with
// the mouse. The first left click on a device chooses the link source, a
// left click on another device links the two (always from the device that
// triggers to the one triggered), the source again cancels, a device
// already linked to the source is unlinked from it, and a right click on a
// device drops all its links. Clicking anything else leaves the mode and
// does what the Default state does there.
#include "DravexGame/GUI/UIState.h"

class TEntObject;
class TTrapNetworkNode;

class TLinkModeState : public TUIState {
public:
    uint32_t GetStateID() const override;
    void Enter(int code) override;
    void Exit(int code) override;
    void Update() override;
    TClickActionChoice GetClickAction(int button) override;
    TClickActionChoice GetDoubleClickAction(int button) override;
    bool AllowsSaving() const override { return true; }
    bool HandleMessage(TGuiMessage* message) override;
};
TLinkModeState& GetLinkModeState();

// The object with a link node on the square under the mouse (on the link
// plane), or null.
TEntObject* GetLinkDeviceUnderCursor();
// Whether the source device may trigger the other.
bool MayLinkDevices(const TEntObject* source, const TEntObject* target);
// Links the focused node's device and the target device, reversed when
// only the target may trigger; posts the link events and clears the focus.
void LinkDevices(TEntObject* source, TEntObject* target);

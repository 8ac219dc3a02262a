/*
 * Turns mouse clicks into links between devices, depending on the device under the mouse and the
 * source node focused in the overlay. GetClickAction just chooses: it returns one of the shared
 * action objects and whether it is enabled. The changes are made in that action's Execute, which
 * looks up the cursor and the focus afresh. Input that the mode doesn't use goes to the Default
 * state.
 */
#include "DravexGame/GUI/LinkModeState.h"

#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/GUI/ClickAction.h"
#include "DravexGame/GUI/Dialogs/NewAlertPopup.h"
#include "DravexGame/GUI/LinkIconOverlay.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "TarnBase/General/NameHash.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "Platform/Tracewell/Tracewell.h"

#include <string>
#include <utility>

namespace {

// Posted on entering the mode, on each link made, and when a link involving a sensor joins two
// devices that are both past the blueprint state.
const TEventID kLinkMode("EVENT_LINKMODE");
const TEventID kComponentsLinked("EVENT_COMPONENTS_LINKED");
const TEventID kCompletedTrapNetwork("EVENT_COMPLETED_TRAP_NETWORK");

// Accepts null, so a failed cursor lookup can be passed straight in.
TTrapNetworkNode* NodeOf(TEntObject* device) { return device ? device->GetTrapNetworkNode() : nullptr; }

// Null clears the focus. Without an overlay this does nothing and Focus() gives null.
void SetFocus(TTrapNetworkNode* node) {
    if (TLinkIconOverlay* overlay = GetLinkIconOverlay()) overlay->SetFocusEntity(node);
}

TTrapNetworkNode* Focus() {
    TLinkIconOverlay* overlay = GetLinkIconOverlay();
    return overlay ? overlay->GetFocusEntity() : nullptr;
}

// Family "LinkTrap" with index 1 looks up "Cursor_LinkTrap_Pressed_01"; an index outside 0 to 2
// falls back to the default picture.
int CursorIndex(const TImageSet* set, const char* family, int index) {
    static const char* const suffixes[3] = {"_Default_01", "_Pressed_01", "_NoGo_01"};
    if (!set) return TImageSet::NotFound;
    const std::string name = std::string("Cursor_") + family + suffixes[index < 0 || index > 2 ? 0 : index];
    return set->GetLabelID(name.c_str());
}

class TLinkFamilyAction : public TClickAction {
public:
    explicit TLinkFamilyAction(const char* family) : mFamily(family) {}
    int GetCursor(int index, const TImageSet* set) override { return CursorIndex(set, mFamily, index); }

private:
    // Kept as a bare pointer, so the text must outlive the action; the actions below pass
    // literals.
    const char* mFamily;
};

class TStartLinkAction : public TLinkFamilyAction {
public:
    TStartLinkAction() : TLinkFamilyAction("LinkTrap") {}
    void Execute(TWorldGuiController*) override { SetFocus(NodeOf(GetLinkDeviceUnderCursor())); }
};

class TLinkAction : public TLinkFamilyAction {
public:
    TLinkAction() : TLinkFamilyAction("LinkTrap") {}
    void Execute(TWorldGuiController*) override {
        TTrapNetworkNode* focus = Focus();
        auto* source = focus ? dynamic_cast<TEntObject*>(focus->GetOwner()) : nullptr;
        TEntObject* target = GetLinkDeviceUnderCursor();
        // LinkDevices dereferences both devices and their nodes, so nothing is linked unless both
        // were found.
        if (source && NodeOf(target)) LinkDevices(source, target);
    }
};

class TCancelLinkAction : public TLinkFamilyAction {
public:
    TCancelLinkAction() : TLinkFamilyAction("LinkTrap") {}
    void Execute(TWorldGuiController*) override { SetFocus(nullptr); }
};

class TUnlinkAllAction : public TLinkFamilyAction {
public:
    TUnlinkAllAction() : TLinkFamilyAction("UnlinkTrap") {}
    void Execute(TWorldGuiController*) override {
        if (TTrapNetworkNode* node = NodeOf(GetLinkDeviceUnderCursor())) node->UnlinkAll();
        SetFocus(nullptr);
    }
};

class TUnlinkPairAction : public TLinkFamilyAction {
public:
    TUnlinkPairAction() : TLinkFamilyAction("UnlinkTrap") {}
    void Execute(TWorldGuiController*) override {
        TTrapNetworkNode* focus = Focus();
        TTrapNetworkNode* other = NodeOf(GetLinkDeviceUnderCursor());
        // A link is recorded on both of its nodes and may run either way, so all four removals are
        // needed to cover both directions.
        if (focus && other) {
            focus->RemoveOutgoingLink(other);
            focus->RemoveIncomingLink(other);
            other->RemoveOutgoingLink(focus);
            other->RemoveIncomingLink(focus);
        }
        SetFocus(nullptr);
    }
};

// Leaves link mode, then does what the wrapped Default action does.
class TLeaveAndActAction : public TClickAction {
public:
    // Null becomes the null action, so mWrapped can be called without a check.
    void Wrap(TClickAction* action) { mWrapped = action ? action : &GetNullClickAction(); }
    int GetCursor(int index, const TImageSet* set) override { return mWrapped->GetCursor(index, set); }
    void Execute(TWorldGuiController* controller) override {
        TWorldGuiController* gui = controller ? controller : GetGameGuiController();
        // The pop comes before the wrapped action, so that a state which that action pushes isn't
        // the one popped.
        if (gui) gui->PopUIState();
        TClickAction* wrapped = mWrapped;
        wrapped->Execute(controller);
        // The wrapped action is let go after the click; the next left-button query away from a
        // device wraps a new one.
        mWrapped = &GetNullClickAction();
    }

private:
    TClickAction* mWrapped = &GetNullClickAction();
};

// GetClickAction hands out pointers to these, so they live as long as the program. g_LeaveAndAct
// is the one whose contents change: each new Wrap also alters what an earlier returned choice
// would do.
TStartLinkAction g_StartLink;
TLinkAction g_Link;
TCancelLinkAction g_Cancel;
TUnlinkAllAction g_UnlinkAll;
TUnlinkPairAction g_UnlinkPair;
TLeaveAndActAction g_LeaveAndAct;

} // namespace

TEntObject* GetLinkDeviceUnderCursor() {
    TWorldGuiController* controller = GetGameGuiController();
    int column = -1, row = -1;
    if (!controller || !controller->GetGridSquareAtHeight(column, row, TLinkIconOverlay::kPlaneHeight)) return nullptr;
    TGridTile* tile = GetWorldGrid().GetTile(column, row);
    // The cast relies on occupants of type ET_Object being TEntObjects. One without a link node
    // counts as no device.
    auto* object = static_cast<TEntObject*>(tile ? tile->GetOccupantOfType(ET_Object) : nullptr);
    return object && object->GetTrapNetworkNode() ? object : nullptr;
}

// Tests one direction; swap the arguments to ask about the other. A null device gives false.
bool MayLinkDevices(const TEntObject* source, const TEntObject* target) {
    return source && target && source->CanLinkTo(target);
}

// Both devices must have link nodes, and one of the two directions should be allowed: the reverse
// is taken without a second test. If a trap was clicked first and just the sensor may trigger, the
// link runs from sensor to trap, while the event still names the trap first.
void LinkDevices(TEntObject* source, TEntObject* target) {
    TTrapNetworkNode* from = source->GetTrapNetworkNode();
    TTrapNetworkNode* to = target->GetTrapNetworkNode();
    // The link always runs from the device that triggers to the one that is
    // triggered.
    if (!MayLinkDevices(source, target)) std::swap(from, to);
    // Both ends store the link, so these two calls belong together.
    from->AddOutgoingLink(to);
    to->AddIncomingLink(from);
    PostGameEvent(TGameEvent(kComponentsLinked, source, target));
    TracewellDebugPrintf("Link mode: entity %u linked to entity %u, EVENT_COMPONENTS_LINKED\n",
                         from->GetOwner() ? from->GetOwner()->GetEntityID() : 0u,
                         to->GetOwner() ? to->GetOwner()->GetEntityID() : 0u);
    if (source->IsKindOf(ET_Sensor) || target->IsKindOf(ET_Sensor)) {
        if (!IsObjectInBlueprintState(source) && !IsObjectInBlueprintState(target))
            PostGameEvent(TGameEvent(kCompletedTrapNetwork));
    }
    SetFocus(nullptr);
}

uint32_t TLinkModeState::GetStateID() const {
    static const uint32_t id = StrToID("LinkMode");
    return id;
}

// Default's Enter goes first, so the editing display set here is the later setting.
void TLinkModeState::Enter(int code) {
    GetDefaultUIState().Enter(code);
    SetLinkDisplayMode(TLinkIconOverlay::ModeEditing);
    PostGameEvent(TGameEvent(kLinkMode));
}

void TLinkModeState::Exit(int) {
    SetLinkDisplayMode(TLinkIconOverlay::ModePassive);
    ResetMouseButtonTrackers();
}

void TLinkModeState::Update() { ShowNewAlertPopupIfActive(); }

// The order of the tests matters: the source itself is tested before the linked check, and an
// existing link before a new one. A link that isn't allowed still returns g_Link, but disabled.
TClickActionChoice TLinkModeState::GetClickAction(int button) {
    TEntObject* device = GetLinkDeviceUnderCursor();
    TTrapNetworkNode* node = NodeOf(device);
    if (button == 0 && node) {
        TTrapNetworkNode* focus = Focus();
        if (!focus) return {&g_StartLink, true};
        if (focus == node) return {&g_Cancel, true};
        if (AreLinkNodesLinked(focus, node)) return {&g_UnlinkPair, true};
        auto* source = dynamic_cast<TEntObject*>(focus->GetOwner());
        // Either direction will do, because LinkDevices swaps the ends when the forward one is
        // refused. A focus whose owner isn't a TEntObject leaves source null and the action
        // disabled.
        const bool may = MayLinkDevices(source, device) || MayLinkDevices(device, source);
        return {&g_Link, may && LinkNodesInDifferentNetworks(focus, node)};
    }
    if (button == 0) {
        TClickActionChoice choice = GetDefaultUIState().GetClickAction(0);
        g_LeaveAndAct.Wrap(choice.mAction);
        return {&g_LeaveAndAct, choice.mEnabled};
    }
    if (button == 1 && node) return {&g_UnlinkAll, true};
    // Default's choice is returned unwrapped here, so a right click away from devices doesn't
    // leave the mode by itself.
    return GetDefaultUIState().GetClickAction(button);
}

TClickActionChoice TLinkModeState::GetDoubleClickAction(int button) {
    TTrapNetworkNode* node = NodeOf(GetLinkDeviceUnderCursor());
    TWorldGuiController* controller = GetGameGuiController();
    int column = -1, row = -1;
    if (node && node->GetOwner() && controller &&
        controller->GetGridSquareAtHeight(column, row, TLinkIconOverlay::kPlaneHeight)) {
        // Squares are 2 units apart. With the owner at (10, 6), square (5, 3) is at distance 0 and
        // the double click is swallowed by the null action; square (6, 3) gives 4, above 1, and
        // goes to Default.
        const TVector3 position = node->GetOwner()->GetPosition();
        const float dx = 2.0f * float(column) - position.x, dy = 2.0f * float(row) - position.y;
        if (dx * dx + dy * dy <= 1.0f) return {&GetNullClickAction(), true};
    }
    return GetDefaultUIState().GetDoubleClickAction(button);
}

bool TLinkModeState::HandleMessage(TGuiMessage* message) {
    if (message && message->GetMessageID() == TGuiUserMessage::Type &&
        static_cast<TGuiUserMessage*>(message)->GetUserMessageID() == UserBack) {
        // Back first drops a chosen source; with none chosen it leaves the mode. Default doesn't
        // see the message in either case.
        if (Focus())
            SetFocus(nullptr);
        else if (TWorldGuiController* controller = GetGameGuiController())
            controller->PopUIState();
        return false;
    }
    return GetDefaultUIState().HandleMessage(message);
}

TLinkModeState& GetLinkModeState() {
    static TLinkModeState state;
    return state;
}

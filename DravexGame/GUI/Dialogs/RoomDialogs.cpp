/*
 * Two screens share one room plan and redraw by polling it: each keeps the last plan stamp it saw
 * and works again when the plan's stamp has passed it. A click in the pane writes the chosen room
 * and the filter into the plan, then tells the parent by a user message. The dialog reads that
 * same plan for icon, price and total, and reports Cancel and Forward to its parent in the same
 * way. Controls are found by name and may be absent, so the texts and the Cancel state are also
 * kept in members.
 */
#include "DravexGame/GUI/Dialogs/RoomDialogs.h"
#include "DravexGame/Entities/SetPiece.h"
#include "DravexGame/Entities/RocketCave.h"

#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/Dialogs/AlertHistory.h"
#include "DravexGame/GUI/RoomPlan.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/World/BuildOrder.h"
#include "DravexGame/World/LayoutCommands.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/RoomDescription.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "TarnBase/Resources/ResourceManager.h"
#include "TarnGUI/Controls/Icon.h"
#include "TarnGUI/Controls/Static.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnBase/Resources/TypedResource.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

TPlayer* LocalPlayer() {
    TGameSession* session = GetGameSession();
    return session ? session->GetLocalPlayer() : nullptr;
}

// The result may be null, and the caller gives its reference back with ReleaseRef after handing
// the set to a control.
TImageSet* LoadEntityRenders() { return GetResourceAs<TImageSet>("Entity_Renders.is"); }

// Building has visibly started on the plan's site.
bool SiteStarted(const TRoomPlan* plan) { return plan->GetBuildOrder() && plan->GetBuildOrder()->HasGraphicalStatus(); }

// INT_MAX puts whatever is not a room, such as a set piece, behind the rooms with a smaller order.
int32_t RoomListOrder(const TEntityDescription* description) {
    auto* room = dynamic_cast<const TEntRoomDescription*>(description);
    return room ? room->mListOrder : INT_MAX;
}

} // namespace

// The ID decides ties because std::sort does not keep equal items in place, and rows could
// otherwise swap between rebuilds. Two set pieces both rank INT_MAX, so ID 12 comes before ID 40.
bool CompareRoomTypes(const TEntityDescription* a, const TEntityDescription* b) {
    const int32_t ka = RoomListOrder(a), kb = RoomListOrder(b);
    if (ka != kb) return ka < kb;
    return a->GetDescriptionID() < b->GetDescriptionID();
}

// --- The construction dialog ---

RoomConstructionDialog::RoomConstructionDialog() : mTotal(mDigits, TotalDigits) {}

RoomConstructionDialog::~RoomConstructionDialog() {
    // Each control leaves the dialog before it is deleted, so the dialog keeps no dangling child.
    // The loop walks the separate vector because RemoveControl changes the dialog's own child
    // list.
    for (TControl* control : mLayoutControls) {
        RemoveControl(control);
        delete control;
    }
}

void RoomConstructionDialog::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name,
                                        bool addToParent) {
    SlidingDialog::Initialize(parent, controller, name, addToParent);
    // The buttons, the price and the digits are the layout's own controls.
    CreateChildrenFromSettings("RoomConstruction.csb", "RoomConstructionDialog");
    // Everything that is a child at this moment becomes owned and is deleted by the destructor. A
    // control that is a plain member must therefore not be added as a child before this line.
    for (TControl* control : *GetSubControls()->GetChildren()) mLayoutControls.push_back(control);
    UseSettings("RoomConstruction.csb", "RoomConstructionDialog", TText());
    // A name that is missing or of another type yields null here, which is why the users of these
    // pointers test them first.
    mCostPerUnitText = dynamic_cast<TStatic*>(GetControlByName("CostPerUnit"));
    mCancel = GetControlByName("Cancel");
    mRoomTypeIcon = dynamic_cast<TSimpleIcon*>(GetControlByName("RoomTypeIcon"));
    mForward = GetControlByName("Forward");
    // The index in the name is the index in mDigits, the array mTotal was constructed on, so
    // TotalCostDigit[0] to TotalCostDigit[6] must keep their order in the layout.
    for (int i = 0; i < TotalDigits; ++i) {
        char digit[24];
        std::snprintf(digit, sizeof digit, "TotalCostDigit[%d]", i);
        mDigits[i] = dynamic_cast<TSimpleIcon*>(GetControlByName(digit));
    }
    TImageSet* numbers = GetResourceAs<TImageSet>("Numbers_Small.is");
    mTotal.SetImageSet(numbers);
    if (numbers) numbers->ReleaseRef();
}

// Forgetting the stamp makes the new plan show even when it is younger: with 12 seen from the old
// plan, a new one at stamp 3 would otherwise count as already shown.
void RoomConstructionDialog::SetRoomPlan(TRoomPlan* plan) {
    mPlan = plan;
    mSeenStamp = 0;
}

void RoomConstructionDialog::Update() {
    // While hidden the dialog leaves the seen stamp behind, so the first visible update catches up
    // with all changes at once.
    if (!IsHidden()) Refresh();
    SlidingDialog::Update();
}

void RoomConstructionDialog::Refresh() {
    // The stamp is the sole trigger, for the Cancel state as well, so a plan change that should
    // show here has to raise it. A plan without a room is marked as seen too and is looked at
    // again at its next stamp.
    if (!mPlan || mPlan->GetStamp() <= mSeenStamp) return;
    mSeenStamp = mPlan->GetStamp();
    TEntRoomDescription* room = mPlan->GetRoomDescription();
    if (!room) return;
    char text[64];
    std::snprintf(text, sizeof text, "%s_Button_O", room->GetGUIIconBaseName().GetData());
    mIconName = text;
    if (mRoomTypeIcon) {
        TImageSet* renders = LoadEntityRenders();
        mRoomTypeIcon->Create(TText(text), renders);
        if (renders) renders->ReleaseRef();
    }
    std::snprintf(text, sizeof text, "$%d", int(room->mUnitCost));
    mCostPerUnit = text;
    if (mCostPerUnitText) mCostPerUnitText->SetCaption(TText(text));
    // The count is made a signed 64-bit value before the product: 12 squares at $250 give 3000.
    mTotal.SetValue(int64_t(mPlan->GetSquares().size()) * room->mUnitCost);
    mCancelEnabled = !SiteStarted(mPlan);
    if (mCancel) mCancel->SetEnabled(mCancelEnabled);
}

// A site where building has visibly started skips the check and goes straight to the parent.
// Otherwise the shape is validated, a warning may be posted, and the result decides whether the
// parent hears of it.
void RoomConstructionDialog::Confirm() {
    if (!mPlan) return;
    if (!SiteStarted(mPlan)) {
        const int code = mPlan->Validate();
        TPlayer* player = LocalPlayer();
        // Pending messages in the player's log silence the warning, but a bad shape is still
        // refused.
        const bool quiet = player && player->GetMessageLog() && player->GetMessageLog()->HasPendingMessages();
        // Indexed by the validation code, so the order must match the codes of TRoomPlan. Entry 0
        // is null and the range test below keeps it from being dereferenced.
        static const TEventID* const warnings[4] = {nullptr, &EVENT_ROOM_BUILD_TOO_NARROW, &EVENT_ROOM_BUILD_SPLIT,
                                                    &EVENT_ROOM_BUILD_NO_ENTRANCE};
        if (!quiet && code > 0 && code < 4) PostGameEvent(TGameEvent(*warnings[code]));
        // A missing entrance warns but still goes on to the parent; any other code except fine
        // stops here.
        if (code != TRoomPlan::ValidateFine && code != TRoomPlan::ValidateNoEntrance) return;
    }
    SendToParent(UserAccept);
}

// The message lives on the stack and is handled before this returns, so a receiver must not keep
// its address. Without a parent it is dropped.
void RoomConstructionDialog::SendToParent(uint32_t userType) {
    TGuiUserMessage message(this, userType, nullptr);
    if (GetParent()) GetParent()->EventHandler(&message);
}

bool RoomConstructionDialog::EventHandler(TGuiMessage* message) {
    if (message && message->GetMessageID() == TGuiButtonClickMessage::Type) {
        // The null test on the sender matters because mCancel and mForward are null when the
        // layout lacks them, and a null sender would then match. The click goes on to the base
        // class afterwards, so the parent must not destroy this dialog while answering.
        TGuiElement* from = message->GetFrom();
        if (from && from == mCancel) SendToParent(UserBack);
        if (from && from == mForward) Confirm();
    }
    return SlidingDialog::EventHandler(message);
}

// --- The room types pane ---

TRoomTypesPane::~TRoomTypesPane() { SetFilter(nullptr); }

void TRoomTypesPane::RefreshPane() {
    if (!mPlan || mPlan->GetStamp() <= mSeenStamp) return;
    mSeenStamp = mPlan->GetStamp();
    Rebuild();
    Relayout();
}

// Each kind's own acceptance test: a room's of its tile sets, a set piece's
// of its friend tile sets (and what the rocket cave still lacks).
bool TRoomTypesPane::AcceptsFilter(TEntityDescription* description) const {
    // Rebuild calls this with a filter set, so mFilter is not null here.
    if (auto* room = dynamic_cast<TEntRoomDescription*>(description)) return room->AcceptsTileSet(mFilter);
    if (auto* piece = dynamic_cast<TEntSetPieceDescription*>(description)) return piece->AcceptsTileSet(mFilter);
    return false;
}

// The old list is cleared after the player is found, so a failed rebuild leaves the previous rows
// in place.
bool TRoomTypesPane::Rebuild() {
    TPlayer* player = LocalPlayer();
    if (!player) return false;
    mItems.clear();
    GetEntityDescriptions()->ForEach([&](TEntityDescription* description) {
        const int32_t type = description->GetEntityType();
        if (type != ET_Room && type != ET_SetPiece) return;
        if (!player->IsEntityAvailable(description->GetDescriptionID())) return;
        // Without a filter, or in level design, the tile sets are not tested and availability
        // alone decides.
        if (mFilter && !DF_LevelDesign && !AcceptsFilter(description)) return;
        mItems.push_back(description);
    });
    std::sort(mItems.begin(), mItems.end(), CompareRoomTypes);
    return true;
}

// A row beyond the list gets a null description and no cost, since both casts of null fail.
void TRoomTypesPane::SetupItem(int index, TItemButton* button) {
    TEntityDescription* description = index >= 0 && index < int(mItems.size()) ? mItems[index] : nullptr;
    button->SetDescription(description);
    if (auto* room = dynamic_cast<TEntRoomDescription*>(description))
        button->AppendCost(room->mUnitCost);
    else if (auto* block = dynamic_cast<TEntBuildingBlockDescription*>(description))
        button->AppendCost(block->GetPurchaseCost());
}

void TRoomTypesPane::ItemClicked(int index, TItemButton*) {
    if (index < 0 || index >= int(mItems.size())) return;
    TEntityDescription* description = mItems[index];
    // Choosing an item ends its "new" mark, for rooms and set pieces alike.
    if (TPlayer* player = LocalPlayer()) player->SetNewFlag(description->GetDescriptionID(), false);
    if (description->GetEntityType() == ET_SetPiece) {
        // The rocket cave builds it (it refuses one built, queued or not
        // paid for); the pane's state closes.
        if (TEntRocketCave* cave = GetCurrentRocketCave())
            cave->OrderCaveStructure(static_cast<TEntSetPieceDescription*>(description));
        // This goes to the game controller instead of the parent, and it is sent even when there
        // is no cave to take the order.
        if (TWorldGuiController* controller = GetGameGuiController()) {
            TGuiUserMessage back(this, UserBack, nullptr);
            controller->ProcessImmediateMessage(&back);
        }
        return;
    }
    // The plan is filled before the parent is told, so its handler already finds the room and the
    // tile set there.
    if (mPlan) {
        mPlan->SetRoomDescription(dynamic_cast<TEntRoomDescription*>(description));
        mPlan->SetRoomResource(mFilter);
    }
    TGuiUserMessage message(this, UserRoomTypeChosen, description);
    if (GetParent()) GetParent()->EventHandler(&message);
}

void TRoomTypesPane::SetRoomPlan(TRoomPlan* plan) {
    mPlan = plan;
    if (plan) {
        TImageSet* renders = LoadEntityRenders();
        SetButtonImageSet(renders);
        if (renders) renders->ReleaseRef();
    } else {
        SetButtonImageSet(nullptr);
        // A pane without a plan gives up the scroll focus, but leaves it alone when another
        // element holds it.
        if (TGuiController* controller = GetParentGC(); controller && controller->GetScrollFocus() == this)
            controller->SetScrollFocus(nullptr);
    }
    // The list is rebuilt at once instead of waiting for the plan's next stamp.
    Rebuild();
    Relayout();
}

// The new set is acquired before the old one is released, so passing the current filter again
// cannot drop its last reference. A different set scrolls back to the top; the same set or null
// keeps the offset. The rows change at the next Rebuild, so set the filter before SetRoomPlan.
void TRoomTypesPane::SetFilter(TPatternSet* resource) {
    if (resource && resource != mFilter) SetOffset(0);
    if (resource) resource->AcquireRef();
    if (mFilter) mFilter->ReleaseRef();
    mFilter = resource;
}

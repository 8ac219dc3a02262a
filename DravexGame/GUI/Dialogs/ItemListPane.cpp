/*
 * Runs a scrolling grid of buttons from which the player picks something to place. Relayout maps a
 * window of items, starting at mOffset, onto a pool of reused buttons, and each button derives its
 * picture, caption and markers from the description it is given. A click travels back as button
 * index plus mOffset to ItemClicked, which checks availability before it passes the choice to the
 * list and the controller. A stamp on the list tells the pane when to rebuild the window. While
 * the pointer is over it the pane can hold the controller's scroll focus, which it gives up on
 * hiding or destruction.
 */
#include "DravexGame/GUI/Dialogs/ItemListPane.h"

#include "Platform/Tracewell/Tracewell.h"

#include "DravexGame/Entities/BuildingBlockDescription.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/DescriptionList.h"
#include "DravexGame/GUI/Dialogs/GlossaryManager.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/World/LayoutCommands.h"
#include "DravexGame/World/RoomDescription.h"
#include "TarnBase/General/ConsoleVar.h"
#include "TarnBase/Resources/Resource.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/SecurityNetworks.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "TarnBase/Resources/ResourceManager.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnGUI/Framework/MouseState.h"
#include "TarnBase/Resources/TypedResource.h"

#include <algorithm>
#include <cstdio>

// Both widths are zero until a pane has been initialised, and ToggleSize reads them, so Initialize
// has to come first.
float TItemListPane::CollapsedWidth = 0.0f;
float TItemListPane::ExpandedWidth = 0.0f;

namespace {

TPlayer* LocalPlayer() {
    TGameSession* session = GetGameSession();
    return session ? session->GetLocalPlayer() : nullptr;
}

} // namespace

// Restrictions apply to scenery alone: a null description, another kind of description or a
// missing local player all give true. The unique test comes first and settles the answer, so a
// unique desk is never checked for a free network. A player without security networks cannot
// choose a desk.
bool CanChooseDescription(const TEntityDescription* description) {
    auto* scenery = dynamic_cast<const TEntSceneryDescription*>(description);
    if (!scenery) return true;
    TPlayer* player = LocalPlayer();
    if (!player) return true;
    if (scenery->mUnique)
        return GetUniqueObjectCount(player->GetUniqueObjectsPlaced(), description->GetDescriptionID()) == 0;
    if (IsKindOfType(description->GetEntityType(), ET_SecurityDesk)) {
        TSecurityNetworks* networks = player->GetSecurityNetworks();
        return networks && networks->FindFreeNetwork() != -1;
    }
    return true;
}

// --- Item buttons ---

TCVar<bool> DF_RegenPat("DF_RegenPat", "Enables regeneration of pattern files if DF_LevelDesign is set.", false);

TString GetDescriptionButtonStem(TEntityDescription* description) {
    if (auto* block = dynamic_cast<TEntBuildingBlockDescription*>(description)) return block->GetIconName();
    if (auto* room = dynamic_cast<TEntRoomDescription*>(description)) return room->GetGUIIconBaseName();
    return TString();
}

TItemButton::~TItemButton() {
    for (TControl* part :
         {static_cast<TControl*>(&mName), static_cast<TControl*>(&mHelp), static_cast<TControl*>(&mNew),
          static_cast<TControl*>(&mUnique), static_cast<TControl*>(&mOverlay)})
        RemoveControl(part);
}

void TItemButton::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TSimpleButton::Initialize(parent, controller, name, addToParent);
    mOverlay.Initialize(this, controller, TText("Overlay"), true);
    mUnique.Initialize(this, controller, TText("Unique"), true);
    mNew.Initialize(this, controller, TText("New"), true);
    mHelp.Initialize(this, controller, TText("HelpButton"), true);
    mName.Initialize(this, controller, TText("Name"), true);
    mSelector.Create(this, controller);
    // Initialize turns every flag on, so a caller that wants fewer must call SetFlags afterwards.
    // SetFlags just stores the byte; markers and caption follow at the next SetDescription.
    mFlags = 0xFF;
    UpdateMarkers();
    UpdateIcon();
}

void TItemButton::ApplySettings(TControlSettings* settings) {
    TSimpleButton::ApplySettings(settings);
    ApplyChildSettings(settings);
    // Done after the child settings have been applied, so that they cannot override it.
    mHelp.Icon().SetUseHitTestMap(false);
}

void TItemButton::SetDescription(TEntityDescription* description) {
    mDescription = description;
    const TString stem = description ? GetDescriptionButtonStem(description) : TString();
    // The stem's data can be null, and building a std::string from a null pointer is undefined,
    // hence the fallback to an empty string.
    SetImages(TText((std::string(stem.GetData() ? stem.GetData() : "") + "_Button_").c_str()));
    const TState shown = GetVisibleState();
    // The state goes through Normal and back, so the button ends in the state it had, now with the
    // pictures of the new stem.
    SetVisibleState(Normal);
    SetVisibleState(shown);
    // Availability is worked out once per call and kept. If the player's objects or networks
    // change, it stays as it was until SetDescription runs again, as Relayout brings about through
    // SetupItem.
    mAvailable = !description || CanChooseDescription(description);
    mWantsSelector = false;
    // A unique item never asks for the selector. Cameras and tannoys ask for it whether or not a
    // network is free; a desk needs a free one, which mAvailable already records.
    if (auto* scenery = dynamic_cast<TEntSceneryDescription*>(description); scenery && !scenery->mUnique) {
        const int32_t type = description->GetEntityType();
        mWantsSelector = IsKindOfType(type, ET_SecurityDesk)
                             ? mAvailable
                             : IsKindOfType(type, ET_SecurityCamera) || IsKindOfType(type, ET_SecurityTannoy);
    }
    if (mWantsSelector) mSelector.ShowDescription(description);
    // The caption starts afresh, which removes a cost line added earlier. AppendCost must
    // therefore follow this call, once, or the cost would be missing or doubled.
    mCaption = (description && (mFlags & FlagNameAndCost)) ? description->GetShortName().GetData() : "";
    SetToolTip(description ? description->GetShortName() : TText());
    UpdateMarkers();
}

// Which markers show, by the flags byte: "Unique" for a scenery item that
// cannot be bought now, "New" while the player has not picked it, "Name"
// with the name and cost.
void TItemButton::UpdateMarkers() {
    const bool scenery = dynamic_cast<TEntSceneryDescription*>(mDescription) != nullptr;
    // The hide flags take markers away rather than show them. With the flag set, scenery shows
    // "Unique" only while unavailable; with it clear, scenery shows it regardless. "New" works the
    // same way with the player's record of unseen items.
    mUnique.SetHidden(!scenery || ((mFlags & FlagHideUniqueWhenAvailable) && mAvailable));
    TPlayer* player = LocalPlayer();
    const bool isNew = mDescription && player && player->IsNew(mDescription->GetDescriptionID());
    mNew.SetHidden(!mDescription || ((mFlags & FlagHideNewWhenSeen) && !isNew));
    mName.SetHidden(!(mFlags & FlagNameAndCost));
    mName.SetCaption(TText(mCaption.c_str()));
    mSelector.SetHidden(!(mFlags & FlagSecurityID) || !mWantsSelector);
}

void TItemButton::Update() {
    TSimpleButton::Update();
    mSelector.Follow();
}

void TItemButton::AppendCost(int32_t cost) {
    if (cost < 0 || !(mFlags & FlagNameAndCost)) return;
    // The largest 32-bit cost has ten digits, which with the newline, the dollar sign and the
    // terminator makes 13 characters, well inside the buffer.
    char text[24];
    std::snprintf(text, sizeof text, "\n$%i", int(cost));
    mCaption += text;
    mName.SetCaption(TText(mCaption.c_str()));
}

void TItemButton::UpdateIcon() {
    TSimpleButton::UpdateIcon();
    // The overlay marks the pressed look alone, while the help button appears in each state but
    // Normal, provided its flag is set.
    mOverlay.SetHidden(GetVisibleState() != Pressed);
    mHelp.SetHidden(!(mFlags & FlagHelp) || GetVisibleState() == Normal);
}

bool TItemButton::EventHandler(TGuiMessage* message) {
    if (message->GetMessageID() == TGuiButtonClickMessage::Type && message->IsFrom(&mHelp)) {
        // The description's glossary entry, made known first.
        char event[40];
        // The ID is padded to five digits, so description 42 gives EVENT_GLOSSARY_ENTITY_00042,
        // and the hash of that string is the glossary key. Even a ten-digit ID fits the buffer.
        std::snprintf(event, sizeof event, "EVENT_GLOSSARY_ENTITY_%05u",
                      unsigned(mDescription ? mDescription->GetDescriptionID() : 0));
        TGlossaryManager* glossary = GetGlossaryManager();
        const uint32_t id = TResource::StrToID(event);
        // The entry is opened here unless UnlockEntry returns 1. Without a description or a
        // glossary nothing opens, yet the click still counts as handled.
        if (mDescription && glossary && glossary->UnlockEntry(id, false) != 1) glossary->OpenEntry(id);
        return false;
    }
    // The selector's buttons step the network shared by every item button.
    if (const int32_t step = mSelector.ClickStep(message)) {
        StepDefaultSecurityID(step);
        return false;
    }
    // Mouse messages reach the button only through its picture and name.
    if (message->GetMessageID() == TGuiMouseClickMessage::Type) {
        TGuiElement* from = message->GetFrom();
        // Clicks from the other children, such as the "New" or "Unique" icon, stop here and do not
        // press the button.
        if (from != &mIcon && from != &mName && from != this) return false;
    }
    return TSimpleButton::EventHandler(message);
}

// --- The pane ---

// The item buttons are the pane's own.
TItemListPane::~TItemListPane() {
    // Comes first so that the controller is not left with a scroll focus pointing at a destroyed
    // pane.
    ReleaseScrollFocus(true);
    for (TSimpleIcon& column : mExtraColumns) RemoveControl(&column);
    RemoveControl(&mFakeBackground);
    RemoveControl(&mRightBorder);
    // Relayout allocates these buttons with new, under the button group if there is one and
    // otherwise under the pane. Each is detached from whichever parent it has before it is
    // deleted.
    for (TItemButton* button : mButtons) {
        if (TGuiElement* parent = button->GetParent(); parent && parent != button) parent->RemoveControl(button);
        delete button;
    }
    SetButtonImageSet(nullptr);
}

void TItemListPane::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    SlidingDialog::Initialize(parent, controller, name, addToParent);
    for (int i = 0; i < kExtraColumns; ++i) {
        char column[24];
        std::snprintf(column, sizeof column, "ExtraColumn[%d]", i);
        mExtraColumns[i].Initialize(this, controller, TText(column), true);
    }
    mFakeBackground.Initialize(this, controller, TText("FakeBackground"), true);
    mRightBorder.Initialize(this, controller, TText("RightBorder"), true);
    // These lookups can yield null, so code that uses the controls checks them first.
    mScrollDown = GetControlByName("ScrollDownButton");
    mScrollUp = GetControlByName("ScrollUpButton");
    mToggleSize = GetControlByName("ToggleSize");
    mClose = GetControlByName("Close");
    mButtonGroup = GetControlByName("Buttons");
    UseSettings("itemlistpane.csb", "ItemListPane", TText());
    // Sizes are read after UseSettings, since the settings may change them. With a border 10 wide
    // and a background 110 wide, the collapsed width is 120.
    const float rightWidth = mRightBorder.GetSize().x;
    CollapsedWidth = rightWidth + mFakeBackground.GetSize().x;
    // The extra columns of the expanded pane stand side by side; it reaches
    // past the third to the right border.
    const TVector3& first = mExtraColumns[0].GetControlTrans();
    const float columnWidth = mExtraColumns[0].GetSize().x;
    // The loop starts at 1 because column 0 is the reference for the others. If it stands at x =
    // 110 and is 108 wide, the next two stand at 218 and 326, and with a border of 10 the expanded
    // width is 326 + 108 + 10 = 444.
    for (int i = 1; i < kExtraColumns; ++i)
        mExtraColumns[i].SetControlTrans(TVector2(first.x + float(i) * columnWidth, first.y), true);
    TSimpleIcon& last = mExtraColumns[kExtraColumns - 1];
    ExpandedWidth = last.GetControlTrans().x + last.GetSize().x + rightWidth;
}

void TItemListPane::SetPaneSize(const TVector2& size) { SetSize(size); }

void TItemListPane::SetButtonImageSet(TImageSet* set) {
    // Acquiring before releasing keeps the set alive when the same one is passed again. Null
    // simply drops the held reference.
    if (set) set->AcquireRef();
    if (mButtonImages) mButtonImages->ReleaseRef();
    mButtonImages = set;
}

void TItemListPane::Update() {
    // A hidden pane is not refreshed; changes to its content wait until it is shown again.
    if (!IsHidden()) RefreshPane();
    SlidingDialog::Update();
}

void TItemListPane::Relayout() {
    const int count = HasItems() ? GetItemCount() : 0;
    // The window is what remains past the offset, limited to the visible count: 10 items at offset
    // 6 in a collapsed pane give 4, and at offset 0 in an expanded one 10. A negative remainder
    // becomes 0.
    const int shown = std::clamp(count - mOffset, 0, GetVisibleCount());
    // The pool grows on demand and does not shrink; buttons beyond the window are hidden further
    // down and reused later.
    while (int(mButtons.size()) < shown) {
        auto* button = new TItemButton;
        char name[24];
        std::snprintf(name, sizeof name, "Item[%d]", int(mButtons.size()));
        TGuiElement* parent = mButtonGroup ? static_cast<TGuiElement*>(mButtonGroup) : this;
        button->Initialize(parent, GetParentGC(), name, true);
        button->UseSettings(TText("itemlistpane.csb"), TText(name), TText());
        // A button receives the image set once, when it is made, so the set has to be in place
        // before the first layout, as Bind arranges.
        button->SetImages(mButtonImages, TText());
        const int i = int(mButtons.size());
        // Slots fill downwards and then to the right: slot 5 is column 5 / 4 = 1, row 5 % 4 = 1,
        // at (108, 126). This follows UseSettings so that the grid position prevails.
        button->SetControlTrans(
            TVector2(float(i / ItemsPerColumn) * ColumnWidth, float(i % ItemsPerColumn) * RowHeight), true);
        mButtons.push_back(button);
    }
    for (int i = 0; i < int(mButtons.size()); ++i) {
        if (i < shown) {
            SetupItem(mOffset + i, mButtons[i]);
            mButtons[i]->SetHidden(false);
        } else {
            mButtons[i]->SetHidden(true);
        }
    }
    if (mScrollUp) mScrollUp->SetEnabled(mOffset > 0);
    // More items remain below only if the window ends before the count: with 10 items, offset 6
    // and 4 shown, 10 < 10 fails and the button is disabled.
    if (mScrollDown) mScrollDown->SetEnabled(mOffset + shown < count);
}

void TItemListPane::ScrollBy(int items) {
    // Steps past either end are cut short: with 10 items collapsed the offset stops at 6, so 5
    // plus 3 gives 6. If nothing moves, there is no sound and no layout.
    const int offset = std::clamp(mOffset + items, 0, MaxOffset());
    if (offset == mOffset) return;
    mOffset = offset;
    PlayUISound(MakeSoundID("gui1", "select"));
    Relayout();
}

void TItemListPane::ToggleSize() {
    // Flipped first, because the width and MaxOffset below both depend on it.
    mExpanded = !mExpanded;
    SetPaneSize(TVector2(mExpanded ? ExpandedWidth : CollapsedWidth, GetSize().y));
    // Expanding lowers the highest offset: with 20 items, offset 16 is valid collapsed, but the
    // expanded pane allows 20 - 16 = 4, so the offset is pulled back to 4.
    mOffset = std::min(mOffset, MaxOffset());
    Relayout();
}

bool TItemListPane::EventHandler(TGuiMessage* message) {
    const uint32_t type = message ? message->GetMessageID() : 0;
    if (type == TGuiButtonClickMessage::Type) {
        // The sender is tested for null in the comparisons below because the controls may be null
        // too, and two nulls would otherwise match.
        TGuiElement* from = message->GetFrom();
        if (from && from == mScrollUp) return ScrollBy(-1), false;
        if (from && from == mScrollDown) return ScrollBy(1), false;
        if (from && from == mToggleSize) return ToggleSize(), false;
        if (from && from == mClose) {
            // The pane does not hide itself; the controller receives the user message and decides
            // what follows.
            if (TWorldGuiController* controller = GetGameGuiController()) controller->SendUserMessage(0, nullptr);
            return false;
        }
        for (size_t i = 0; i < mButtons.size(); ++i)
            if (from == mButtons[i]) {
                // The slot becomes an item index through the offset: slot 1 at offset 3 is item 4.
                ItemClicked(mOffset + int(i), mButtons[i]);
                return false;
            }
    } else if (type == TGuiWheelScrollMessage::Type) {
        // The units carry their sign: a turn up shows earlier items.
        ScrollBy(-static_cast<TGuiWheelScrollMessage*>(message)->GetUnits());
        return false;
    } else if (type == TGuiGainScrollFocusMessage::Type && message->GetFrom() == this) {
        // Focus is taken here and not on mouse entry, which merely leaves a request in the mouse
        // state.
        if (mParentGC) mParentGC->SetScrollFocus(this);
        return false;
    } else if (type == TGuiLoseScrollFocusMessage::Type && message->GetFrom() == this) {
        return HandleLoseScrollFocus(static_cast<TGuiLoseScrollFocusMessage*>(message));
    } else if (type == TGuiMouseEnterMessage::Type) {
        // Over the pane (its buttons pass their entry on) the wheel scrolls
        // the list and not the camera.
        if (TMouseState* mouse = GetMouseState()) mouse->mScrollFocusRequest = this;
    } else if (type == TGuiMouseLeaveMessage::Type) {
        // Passing false keeps the focus if the pointer is still over the pane, for example when it
        // has moved from one button to another.
        ReleaseScrollFocus(false);
    }
    return SlidingDialog::EventHandler(message);
}

// The wheel goes back to the camera once the pointer has left the pane (or
// at once when the pane hides).
void TItemListPane::ReleaseScrollFocus(bool always) {
    TGuiController* controller = GetParentGC();
    TMouseState* mouse = GetMouseState();
    // Acts only while this pane holds the focus, so it cannot take the wheel from another element.
    if (!controller || controller->GetScrollFocus() != this) return;
    // Without a mouse state the position is a mere placeholder, since the condition below releases
    // the focus in that case anyway.
    TVector2 at = mouse ? mouse->GetPosition() : TVector2(-1.0f, -1.0f);
    if (always || !mouse || !GetPointOver(at)) controller->SetScrollFocus(nullptr);
}

void TItemListPane::SetHidden(bool hidden) {
    SlidingDialog::SetHidden(hidden);
    if (hidden) ReleaseScrollFocus(true);
}

// --- The description list's pane ---

void TDescriptionListPane::Bind(TEntityDescriptionList* list) {
    mList = list;
    // An all-ones stamp stands for "nothing seen yet", so the next refresh lays the pane out again
    // even if the list has not changed since it was last bound.
    mSeenStamp = ~uint64_t(0);
    if (list) {
        TImageSet* renders = GetResourceAs<TImageSet>("Entity_Renders.is");
        SetButtonImageSet(renders);
        // SetButtonImageSet has taken its own reference, so the one from loading is given back.
        if (renders) renders->ReleaseRef();
    } else {
        SetButtonImageSet(nullptr);
    }
    // With no list the item count is 0, so the existing buttons are hidden and SetupItem is not
    // reached.
    Relayout();
}

void TDescriptionListPane::RefreshPane() {
    if (!mList || mList->GetStamp() == mSeenStamp) return;
    mSeenStamp = mList->GetStamp();
    // A list that shrank may leave the offset past its end: going from 10 items to 7 in a
    // collapsed pane brings offset 6 down to 3.
    SetOffset(std::min(GetOffset(), MaxOffset()));
    Relayout();
}

int TDescriptionListPane::GetItemCount() { return mList ? int(mList->Refresh().size()) : 0; }

void TDescriptionListPane::SetupItem(int index, TItemButton* button) {
    // The list is used without a null check: Relayout calls this only for a positive item count,
    // which requires a bound list. An index out of range gives the button a null description.
    const TLibVector<TEntityDescription*>& items = mList->Refresh();
    TEntityDescription* description = index >= 0 && index < int(items.size()) ? items[index] : nullptr;
    button->SetDescription(description);
    // Follows SetDescription, which resets the caption the cost is added to. Descriptions that are
    // not building blocks get no cost line.
    if (auto* block = dynamic_cast<TEntBuildingBlockDescription*>(description))
        button->AppendCost(block->GetPurchaseCost());
}

void TDescriptionListPane::ItemClicked(int index, TItemButton*) {
    if (!mList) return;
    const TLibVector<TEntityDescription*>& items = mList->Refresh();
    // The index was worked out at the last layout, and the list may have changed since, so it is
    // checked against the current items.
    if (index < 0 || index >= int(items.size())) return;
    TEntityDescription* description = items[index];
    // The item counts as seen once clicked, even if the availability check below then turns it
    // down.
    if (TPlayer* player = LocalPlayer()) player->SetNewFlag(description->GetDescriptionID(), false);
    // Needs both variables. This path returns before the availability check and selects nothing in
    // the list.
    if (DF_RegenPat && DF_LevelDesign) {
        // A level-design aid: the entity at the origin, in the game at once.
        if (TEntity* entity = CreateEntity(description->GetDescriptionID(), TVector3(0.0f, 0.0f, 0.0f),
                                           TQuaternion(1.0f, 0.0f, 0.0f, 0.0f), NewEntityID()))
            entity->AddToGame(LocalPlayer());
        return;
    }
    if (!CanChooseDescription(description)) return;
    // The item is selected before placement is switched on, so placement starts with the new
    // choice.
    mList->Select(index);
    if (TWorldGuiController* controller = GetGameGuiController())
        controller->GetDescriptionList().SetPlacementActive(true);
    TracewellDebugPrintf("Item list: chose description %u to place\n", unsigned(description->GetDescriptionID()));
}

void TDescriptionListPane::SelectDescription(uint32_t descriptionID) {
    if (!mList) return;
    const TLibVector<TEntityDescription*>& items = mList->Refresh();
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i]->GetDescriptionID() == descriptionID) {
            // The index is the one in the whole list, so the item need not be scrolled into view.
            // The null button is fine because ItemClicked ignores that argument; an ID that is not
            // in the list does nothing.
            ItemClicked(int(i), nullptr);
            return;
        }
}

// The click actions of the bottom in-game state "Default" and how it
// chooses them for what lies under the cursor: selection, the selected
// character's orders (each with its cursor), context menus and building.
#include "DravexGame/Characters/ContextCursors.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/ContextAction.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/ClickAction.h"
#include "DravexGame/GUI/LinkModeState.h"
#include "DravexGame/GUI/SecurityIcon.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "DravexGame/GUI/TagIcon.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/World/BuildOrder.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/RoomDescription.h"
#include "DravexGame/World/SecurityNetworks.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/WorldMap/TagManager.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "TarnBase/General/ConsoleVar.h"
#include "TarnGUI/Framework/GuiMessage.h"

#include <cstring>
#include <string>

TCVar<bool> df_AllowZoomToEntity("df_AllowZoomToEntity", "", true);
TCVar<bool> df_AllowTagPausing("df_AllowTagPausing", "", true);

namespace {

bool Is(const TEntity* entity, int32_t type) { return IsEntityOfType(entity, type); }

void SendUser(TWorldGuiController* controller, uint32_t userType, void* data) {
    if (!controller) return;
    TGuiUserMessage message(controller, userType, data);
    controller->ProcessImmediateMessage(&message);
}

TEntity* UnderCursor() {
    TWorldGuiController* controller = GetGameGuiController();
    return controller ? controller->GetEntityUnderCursor() : nullptr;
}

// The entity tagged by the marker under the cursor, or null.
TEntity* PickedEntity(TWorldGuiController* controller) {
    return controller ? controller->GetCursorPickResult().mTaggedEntity.Get() : nullptr;
}

// The entity under the cursor, a tag marker standing for the entity it tags.
TEntity* UnderCursorOrPicked(TWorldGuiController* controller) {
    TEntity* entity = UnderCursor();
    return Is(entity, ET_TagManager) ? PickedEntity(controller) : entity;
}

// The live marker of the picked entity: a site's own, else the first the
// tag manager lists for it.
TTagIcon* PickedTag(TWorldGuiController* controller) {
    TEntity* entity = PickedEntity(controller);
    if (!entity) return nullptr;
    if (auto* site = dynamic_cast<TEntBuildOrder*>(entity)) return site->GetTag();
    if (const TEntTagManager* manager = TEntTagManager::GetCurrent())
        for (const TEntTagManager::TEntry& entry : manager->GetTags())
            if (entry.mTag && entry.mTag->GetEntity() == entity) return entry.mTag;
    return nullptr;
}

TSelectionManager* Deselected() {
    TSelectionManager* selection = GetSelectionManager();
    if (selection) selection->DeselectAll();
    return selection;
}

// A cursor family's three labels ("Cursor_<name>_Default_01", "_Pressed_01",
// "_NoGo_01"), looked up in the set the cursor is drawn from.
class TCursorFamily {
public:
    explicit TCursorFamily(const char* name) : mName(name) {}
    const char* GetName() const { return mName; }
    int Get(int cursorIndex, const TImageSet* images) {
        if (!images) return TImageSet::NotFound;
        // Labels are indices into one set: another set is looked up anew.
        if (images != mImages) {
            mImages = images;
            static const char* const kLooks[3] = {"_Default_01", "_Pressed_01", "_NoGo_01"};
            for (int look = 0; look < 3; ++look)
                mLabels[look] = images->GetLabelID((std::string("Cursor_") + mName + kLooks[look]).c_str());
        }
        return cursorIndex >= 0 && cursorIndex < 3 ? mLabels[cursorIndex] : TImageSet::NotFound;
    }

private:
    const char* mName;
    const TImageSet* mImages = nullptr;
    int mLabels[3] = {TImageSet::NotFound, TImageSet::NotFound, TImageSet::NotFound};
};

// The first grid tile an entity covers.
TGridTile* FirstCoveredTile(TEntity* entity) {
    int minColumn, maxColumn, minRow, maxRow;
    auto* scenery = dynamic_cast<TEntScenery*>(entity);
    if (scenery && scenery->GetTileBounds(minColumn, maxColumn, minRow, maxRow) && HasWorldGrid())
        return GetWorldGrid().GetTile(minColumn, minRow);
    return entity && HasWorldGrid() ? PickedTile(entity->GetPosition()) : nullptr;
}

// The local player's tests on scenery: it stands in a room, or a room may
// be built on it (a free tile, not reserved by a site past planning). A
// piece in a blueprint state belongs to the room planned over it, whose
// squares have no room yet: it stands in that room, and no other room may
// be built on it.
bool StandsInRoom(TEntity* entity) {
    if (IsObjectInBlueprintState(entity)) return true;
    TGridTile* tile = FirstCoveredTile(entity);
    return tile && tile->mRoom;
}

bool RoomMayBeBuiltOn(TEntity* entity) {
    if (IsObjectInBlueprintState(entity)) return false;
    TGridTile* tile = FirstCoveredTile(entity);
    return tile && !tile->mRoom && !(tile->mFlags & TileFlagSitePastPlanning);
}

// The player's own scenery; of items also any body bag, whoever's it is.
bool OwnedByLocalPlayer(TEntity* entity) {
    TPlayer* local = GetGameSession() ? GetGameSession()->GetLocalPlayer() : nullptr;
    return local && local->OwnsEntity(entity);
}

class TDeselectAction : public TClickAction {
public:
    void Execute(TWorldGuiController*) override {
        if (TSelectionManager* selection = GetSelectionManager()) selection->DeselectAll();
    }
};

class TSelectAction : public TClickAction {
public:
    void Execute(TWorldGuiController*) override {
        TSelectionManager* selection = GetSelectionManager();
        if (!selection) return;
        selection->DeselectAll();
        TEntity* entity = UnderCursor();
        selection->Select(entity, false);
        // A device of a link network is linked in link mode.
        auto* object = entity && entity->IsKindOf(ET_Object) ? static_cast<TEntObject*>(entity) : nullptr;
        TWorldGuiController* controller = GetGameGuiController();
        if (object && object->GetTrapNetworkNode() && controller)
            controller->PushUIStateAbove(&GetLinkModeState(), &GetDefaultUIState());
    }
};

// The device point under the mouse this frame.
TVector2 MousePoint() {
    TWorldGuiController* controller = GetGameGuiController();
    return controller ? controller->GetCursorRecord().mDevicePos : TVector2(-1.0f, -1.0f);
}

// More than one of the local player's networks: something to choose.
bool HasNetworksToChoose() {
    TGameSession* session = GetGameSession();
    TPlayer* player = session ? session->GetLocalPlayer() : nullptr;
    TSecurityNetworks* networks = player ? player->GetSecurityNetworks() : nullptr;
    int count = 0;
    for (int32_t index = 0; networks && index < TSecurityNetworks::kNetworkCount; ++index)
        if (networks->HasNetwork(index)) ++count;
    return count > 1;
}

// The icon is looked up again as the click runs: an icon may have gone
// since the action was chosen.
class TSecurityIconAction : public TClickAction {
public:
    void Execute(TWorldGuiController*) override {
        if (TSecurityIcon* icon = FindSecurityIconAt(MousePoint())) icon->OnClick();
    }
};

// A left click on a tag marker: a site's marker pauses or resumes the
// site; any other selects what it tags.
class TActivatePickAction : public TClickAction {
public:
    void Execute(TWorldGuiController* controller) override {
        TEntity* entity = PickedEntity(controller);
        if (!entity) return;
        if (auto* site = dynamic_cast<TEntBuildOrder*>(entity)) {
            if (site->IsActive() && df_AllowTagPausing) site->SetPaused(!site->IsPaused());
            return;
        }
        if (!IsSelectable(entity)) return;
        if (TSelectionManager* selection = Deselected()) selection->Select(entity, false);
    }
};

class TSelectAndShowStatsAction : public TClickAction {
public:
    void Execute(TWorldGuiController* controller) override {
        TEntity* entity = UnderCursorOrPicked(controller);
        if (TSelectionManager* selection = Deselected()) selection->Select(entity, false);
        static TEntityStatsRequest request;
        request = {entity, 3u};
        SendUser(controller, UserEntityStats, &request);
    }
};

// The order of the selected character on the target: its cursor follows
// the order function the selection manager chose.
class TOrderAction : public TClickAction {
public:
    void SetOrder(TContextCallback order) { mOrder = order; }
    // The family the characters' command names (the walk to the cursor's
    // tile walks as a henchman does); a command without one has none.
    int GetCursor(int cursorIndex, const TImageSet* images) override {
        static TCursorFamily families[] = {TCursorFamily("Attack"),       TCursorFamily("Interact"),
                                           TCursorFamily("BoostOrder"),   TCursorFamily("Gloat"),
                                           TCursorFamily("MoveHenchman"), TCursorFamily("CaptureCharacter")};
        const char* family = mOrder == MoveToCursorAction ? "MoveHenchman" : GetContextCursorFamily(mOrder);
        if (!family) return TImageSet::NotFound;
        for (TCursorFamily& candidate : families)
            if (std::strcmp(candidate.GetName(), family) == 0) return candidate.Get(cursorIndex, images);
        return TImageSet::NotFound;
    }
    void Execute(TWorldGuiController*) override {
        if (TSelectionManager* selection = GetSelectionManager()) selection->IssueCommand(UnderCursor());
    }

private:
    TContextCallback mOrder = nullptr;
};

class TBuildRoomAction : public TClickAction {
public:
    int GetCursor(int cursorIndex, const TImageSet* images) override { return mCursor.Get(cursorIndex, images); }
    void Execute(TWorldGuiController* controller) override {
        if (TSelectionManager* selection = GetSelectionManager()) selection->DeselectAll();
        TGridTile* tile = FirstCoveredTile(UnderCursor());
        SendUser(controller, UserChooseRoomType, tile ? tile->mDescription : nullptr);
    }

private:
    TCursorFamily mCursor{"BuildRoom"};
};

// The room menu's record for what a tag marker tags: a site with the
// pattern set of the block on its first planned square, or a room.
TRoomContextRequest RequestForTagged(TEntity* tagged) {
    if (auto* site = dynamic_cast<TEntBuildOrder*>(tagged)) {
        const TEntBuildOrder::TFloorPlan& plan = site->GetFloorPlan();
        TGridTile* first = plan.empty() ? nullptr : plan.front().mTile;
        TEntSceneryDescription* block = first ? first->mDescription : nullptr;
        return {site, nullptr, block ? block->GetPatternSet() : nullptr};
    }
    if (auto* room = dynamic_cast<TEntRoom*>(tagged)) return {nullptr, room, room->GetPatternSet()};
    return {};
}

// The room menu's record for the first square an entity covers: its site,
// its room and the room's pattern set, or without a room the entity's own.
TRoomContextRequest RequestForSquare(TEntity* entity) {
    TGridTile* tile = FirstCoveredTile(entity);
    if (!tile) return {};
    TEntRoom* room = tile->mRoom;
    auto* own = entity ? dynamic_cast<TEntSceneryDescription*>(entity->GetDescription()) : nullptr;
    TPatternSet* patterns = room ? room->GetPatternSet() : own ? own->GetPatternSet() : nullptr;
    return {FindBuildOrderForTile(tile), room, patterns};
}

class TBuildObjectAction : public TClickAction {
public:
    int GetCursor(int cursorIndex, const TImageSet* images) override { return mCursor.Get(cursorIndex, images); }
    void Execute(TWorldGuiController* controller) override {
        Deselected();
        TEntity* entity = UnderCursor();
        static TRoomContextRequest request;
        request = Is(entity, ET_TagManager) ? RequestForTagged(PickedEntity(controller)) : RequestForSquare(entity);
        SendUser(controller, UserRoomContextMenu, &request);
    }

private:
    TCursorFamily mCursor{"BuildObject"};
};

class TContextMenuAction : public TClickAction {
public:
    TContextMenuAction(const char* cursor, uint32_t userType) : mCursor(cursor), mUserType(userType) {}
    int GetCursor(int cursorIndex, const TImageSet* images) override { return mCursor.Get(cursorIndex, images); }
    void Execute(TWorldGuiController* controller) override {
        SendUser(controller, mUserType, UnderCursorOrPicked(controller));
    }

private:
    TCursorFamily mCursor;
    uint32_t mUserType;
};

// The small menu of a site's marker: the marker itself goes to its state.
class TTagContextMenuAction : public TClickAction {
public:
    void Execute(TWorldGuiController* controller) override {
        if (TTagIcon* tag = PickedTag(controller)) SendUser(controller, UserTagContextMenu, tag);
    }
};

TDeselectAction g_Deselect;
TSelectAction g_Select;
TActivatePickAction g_ActivatePick;
TSecurityIconAction g_SecurityIcon;
TSelectAndShowStatsAction g_SelectAndShowStats;
TOrderAction g_Order;
TBuildRoomAction g_BuildRoom;
TBuildObjectAction g_BuildObject;
TContextMenuAction g_CharacterMenu("ContextMenuCharacter", UserCharacterContextMenu);
TContextMenuAction g_ObjectMenu("ContextMenuObject", UserObjectContextMenu);
TTagContextMenuAction g_TagMenu;

// The right button's choice for an entity when no commandable character
// is selected.
TClickActionChoice ContextChoice(TEntity* entity) {
    if (Is(entity, ET_Character)) {
        auto* character = dynamic_cast<TEntCharacter*>(entity);
        if (IsSelectable(entity) && character && character->CanBeTagged() && entity->IsInGame())
            return {&g_CharacterMenu, true};
        return {&GetNullClickAction(), true};
    }
    auto* object = dynamic_cast<TEntObject*>(entity);
    if (Is(entity, ET_Object) || Is(entity, ET_Item) ||
        (Is(entity, ET_LargeScenery) && object && object->IsBlueprint())) {
        if (IsSelectable(entity) && OwnedByLocalPlayer(entity)) return {&g_ObjectMenu, true};
        return {&GetNullClickAction(), true};
    }
    if (Is(entity, ET_Scenery)) {
        if (StandsInRoom(entity)) return {&GetBuildObjectAction(), true};
        return {&GetBuildRoomAction(), RoomMayBeBuiltOn(entity)};
    }
    if (Is(entity, ET_BuildOrder) || Is(entity, ET_Room)) return {&GetBuildObjectAction(), true};
    return {&GetNullClickAction(), true};
}

} // namespace

TClickActionChoice TDefaultUIState::GetClickAction(int button) {
    TEntity* entity = UnderCursor();
    if (button == 0) {
        if (FindSecurityIconAt(MousePoint())) return {&g_SecurityIcon, HasNetworksToChoose()};
        if (!entity || !entity->IsActive() || !entity->IsInGame()) return {&GetDeselectAction(), true};
        if (Is(entity, ET_TagManager)) return {&GetActivatePickAction(), true};
        if (IsSelectable(entity)) return {&GetSelectAction(), true};
        return {&GetDeselectAction(), true};
    }
    if (button != 1 || !entity || !entity->IsActive()) return {&GetNullClickAction(), true};
    TSelectionManager* selection = GetSelectionManager();
    TEntity* selected = selection ? selection->GetFirstSelectedEntity() : nullptr;
    if (IsCommandableCharacter(selected)) {
        const TContextAction order = selection->GetCommandAction(dynamic_cast<TEntCharacter*>(selected), entity);
        g_Order.SetOrder(order.mCallback);
        return {&GetOrderAction(), order.mEnabled};
    }
    if (!Is(entity, ET_TagManager)) return ContextChoice(entity);
    TEntity* tagged = PickedEntity(GetGameGuiController());
    if (!tagged) return {&GetNullClickAction(), true};
    auto* site = dynamic_cast<TEntBuildOrder*>(tagged);
    if (site && site->GetBuildRoomOrder()) return {&g_TagMenu, true};
    return ContextChoice(tagged);
}

TClickActionChoice TDefaultUIState::GetDoubleClickAction(int button) {
    TEntity* entity = button == 0 ? UnderCursorOrPicked(GetGameGuiController()) : nullptr;
    if (entity && IsSelectable(entity)) return {&g_SelectAndShowStats, df_AllowZoomToEntity};
    return {&GetNullClickAction(), true};
}

TClickAction& GetDeselectAction() { return g_Deselect; }
TClickAction& GetSelectAction() { return g_Select; }
TClickAction& GetOrderAction() { return g_Order; }
TClickAction& GetBuildRoomAction() { return g_BuildRoom; }
TClickAction& GetBuildObjectAction() { return g_BuildObject; }
TClickAction& GetActivatePickAction() { return g_ActivatePick; }
TClickAction& GetTagContextMenuAction() { return g_TagMenu; }

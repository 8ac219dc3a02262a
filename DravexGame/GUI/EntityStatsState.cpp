/*
 * Shows one entity's statistics while it lasts. A caller sets the entity and flags before pushing
 * the state, because Enter reads them to fill the panels, start the camera and post the event for
 * the entity's kind. Update pops the state once the entity no longer qualifies, and Exit undoes
 * what Enter set up and drops the reference.
 */
#include "DravexGame/GUI/EntityStatsState.h"

#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/GUI/Dialogs/EntitySettingsPanels.h"
#include "DravexGame/GUI/Dialogs/HenchmanPane.h"
#include "DravexGame/GUI/GameShortcuts.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "TarnBase/General/NameHash.h"

uint32_t TEntityStatsState::GetStateID() const {
    static const uint32_t id = StrToID("EntityStats");
    return id;
}

void TEntityStatsState::SetEntity(TEntity* entity, bool showPanels) {
    if (entity != mEntity) {
        // The state holds one reference for as long as mEntity points to the entity; setting the
        // same entity again leaves the count alone and changes only the flag.
        if (entity) entity->AddRef();
        if (mEntity) mEntity->Release();
        mEntity = entity;
    }
    // Only the panel bit is rewritten: flags 0x3 with showPanels false become 0x1, so a follow
    // request survives.
    mFlags = (mFlags & ~uint32_t(FlagShowPanels)) | (showPanels ? uint32_t(FlagShowPanels) : 0u);
}

const char* TEntityStatsState::StatsEventName(TEntity* entity) {
    if (!entity) return nullptr;
    // The order matters: the particular character kinds are tested first, and the plain character
    // test then returns null for the remaining characters before objects and items are considered.
    if (entity->IsKindOf(ET_Henchman)) return "EVENT_STATSHENCHMAN";
    if (entity->IsKindOf(ET_Agent)) {
        auto* agent = dynamic_cast<TEntAgent*>(entity);
        return agent && agent->IsTourist() ? "EVENT_STATSTOURIST" : "EVENT_STATSAGENT";
    }
    if (entity->IsKindOf(ET_Minion)) return "EVENT_STATSMINION";
    if (entity->IsKindOf(ET_Character)) return nullptr;
    if (entity->IsKindOf(ET_Object)) return "EVENT_STATSOBJECT";
    if (entity->IsKindOf(ET_Item)) return "EVENT_STATSITEM";
    return nullptr;
}

void TEntityStatsState::Enter(int) {
    if (TEntitySettingsPanelSet* panels = GetEntitySettingsPanels()) {
        panels->SetEntity(mEntity);
        if ((mFlags & FlagShowPanels) && mEntity && mEntity->IsKindOf(ET_BuildingBlock))
            panels->Show();
        else
            panels->Hide();
    }
    if (THenchmanPane* pane = GetHenchmanPane()) pane->SetSuppressed(true);
    TWorldGuiController* controller = GetGameGuiController();
    if ((mFlags & FlagFollow) && controller && mEntity) controller->FollowEntity(mEntity);
    // The cast gives null for a null entity as well as for one that is no character, so neither
    // salutes.
    if (auto* character = dynamic_cast<TEntCharacter*>(mEntity)) character->TrySaluteCamera();
    if (const char* event = StatsEventName(mEntity)) PostGameEvent(TGameEvent(TEventID(event)));
}

void TEntityStatsState::Exit(int) {
    if (TEntitySettingsPanelSet* panels = GetEntitySettingsPanels()) {
        panels->SetEntity(nullptr);
        panels->Hide();
    }
    if (THenchmanPane* pane = GetHenchmanPane()) pane->SetSuppressed(false);
    // Releases the reference and clears the panel bit; the follow bit stays until SetFlags changes
    // it.
    SetEntity(nullptr, false);
    if (TWorldGuiController* controller = GetGameGuiController()) controller->StopFollowing();
    ResetMouseButtonTrackers();
}

void TEntityStatsState::Update() {
    // The avatar is excused from being active but not from being in the game.
    const bool stays = mEntity && mEntity->IsInGame() && (mEntity->IsActive() || mEntity->IsKindOf(ET_Dravex));
    if (stays) return;
    if (TWorldGuiController* controller = GetGameGuiController()) controller->PopUIState();
}

TClickActionChoice TEntityStatsState::GetClickAction(int button) {
    if (button == 0 || button == 1) return {&GetPopStateAction(), true};
    return {&GetNullClickAction(), true};
}

bool TEntityStatsState::ProcessKeys(TWorldGuiController* controller) {
    // Movement keys close the state only when no control has the keyboard, so typing into a field
    // does not end it.
    if (controller && controller->IsInputEnabled() && !controller->GetKeyboardFocus()) {
        static const int32_t moves[] = {GS_MoveLeft,      GS_MoveRight, GS_MoveForwards,
                                        GS_MoveBackwards, GS_LookLeft,  GS_LookRight};
        for (int32_t move : moves) {
            if (!IsGameShortcutDown(move)) continue;
            controller->PopUIState();
            return false;
        }
    }
    return TUIState::ProcessKeys(controller);
}

TEntityStatsState& GetEntityStatsState() {
    static TEntityStatsState state;
    return state;
}

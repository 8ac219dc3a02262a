// Effects that change the local player: money, objectives, research, what
// the player may build or recruit, the minion population limit and the cave
// slaves of the level's rocket cave. Each acts at once. Without a local
// player (the front end) the player's effects do nothing and report it.
#include "DravexGame/AI/Minion/ResearchManager.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Entities/ResearchCard.h"
#include "DravexGame/Entities/RocketCave.h"
#include "DravexGame/Scripts/ATNResources.h"
#include "DravexGame/Scripts/Objectives.h"
#include "DravexGame/Scripts/ScriptElement.h"
#include "Platform/Tracewell/Tracewell.h"

namespace {

// The empire-statistics accounts money is booked to: spending and income.
constexpr int32_t kSpendingAccount = 0;
constexpr int32_t kIncomeAccount = 1;

TPlayer* LocalPlayer() { return GetGameSession()->GetLocalPlayer(); }

TObjectiveList* LocalObjectives() {
    TPlayer* player = LocalPlayer();
    return player ? player->GetObjectives() : nullptr;
}

TResearchManager* LocalResearch() {
    TPlayer* player = LocalPlayer();
    return player ? player->GetResearch() : nullptr;
}

// Member 0 of a needed resource of the group family.
TEntity* ReadNeededEntity(const TATNCall& call, int index, const char* name, TRuntimeClass* resourceClass) {
    return static_cast<TCEntityGroupATNResource*>(call.GetRequiredResource(index, name, resourceClass))->GetMember(0);
}

// The research step that a Research Event (0 to 6, the card's
// TResearchEvent) means for the card, at the furniture with the researcher:
// 2 done (event 1 does nothing), 1 for an event outside 0 to 6 or no card.
int32_t RunResearchStep(TEntResearchCard* card, int32_t event, TEntObject* furniture, TEntCharacter* researcher) {
    if (event < TEntResearchCard::EventBegin || event > TEntResearchCard::EventComplete) return kEffectNotDone;
    if (event == TEntResearchCard::EventNone) return kEffectDone;
    if (!card) return kEffectNotDone;
    card->HandleResearchEvent(event, furniture, researcher);
    TracewellDebugPrintf("Research step %d: card %u of subject %u, status %d, %.1f s left\n", int(event),
                         unsigned(card->GetEntityID()), unsigned(card->GetResearchSubject()),
                         int(card->GetCardStatus()), double(card->GetTimeLeft()));
    return kEffectDone;
}

} // namespace

ATN_EFFECT(TATNEffectIncreaseMoney) {
    int32_t increase = call.ReadParameter(0, "Increase");
    TPlayer* player = LocalPlayer();
    if (!player) return kEffectNotDone;
    player->AddMoney(kIncomeAccount, increase);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectDecreaseMoney) {
    int32_t decrease = call.ReadParameter(0, "Decrease");
    TPlayer* player = LocalPlayer();
    if (!player) return kEffectNotDone;
    player->RemoveMoney(kSpendingAccount, decrease);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectAdjustPlayerCash) {
    int32_t change = call.ReadParameter(0, "Change");
    TPlayer* player = LocalPlayer();
    if (!player) return kEffectNotDone;
    if (change > 0)
        player->AddMoney(kIncomeAccount, change);
    else // the magnitude wraps for the lowest value, which then removes nothing
        player->RemoveMoney(kSpendingAccount, int32_t(0u - uint32_t(change)));
    return kEffectDone;
}

ATN_EFFECT(TATNEffectSetObjectiveStatus) {
    uint32_t id = uint32_t(call.ReadParameter(0, "Objective ID"));
    bool onScreen = call.ReadParameter(1, "On objective screen") != 0;
    bool complete = call.ReadParameter(2, "Complete") != 0;
    uint32_t parentID = uint32_t(call.ReadParameter(3, "Parent Objective ID"));
    TObjectiveList* objectives = LocalObjectives();
    if (!objectives) return kEffectNotDone;
    int32_t status = !onScreen ? ObjectiveNone : complete ? ObjectiveCompleted : ObjectiveAvailable;
    objectives->SetStatus(id, status, parentID);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectClearObjectives) {
    TObjectiveList* objectives = LocalObjectives();
    if (!objectives) return kEffectNotDone;
    objectives->Clear();
    return kEffectDone;
}

// One research step of the card at the furniture with the researcher.
ATN_EFFECT(TATNEffectResearchSetStatus) {
    TEntity* card = ReadNeededEntity(call, 0, "Research card", TCItemATNResource::GetRuntimeClassStatic());
    TEntity* furniture = ReadNeededEntity(call, 1, "Research furniture", TCObjectATNResource::GetRuntimeClassStatic());
    TEntity* researcher = ReadNeededEntity(call, 2, "Researcher", TCCharacterATNResource::GetRuntimeClassStatic());
    // A card that is gone by now (or an item that is no card) has no step.
    return RunResearchStep(dynamic_cast<TEntResearchCard*>(card), call.ReadParameter(0, "Research Event"),
                           dynamic_cast<TEntObject*>(furniture), dynamic_cast<TEntCharacter*>(researcher));
}

ATN_EFFECT(TATNEffectResearchSuggestEntity) {
    uint32_t descriptionID = uint32_t(call.ReadParameter(0, "Entity description ID"));
    bool suggested = call.ReadParameter(1, "Suggested") != 0;
    // Without a research manager (no local player) there is nothing to
    // suggest to, and the network goes on as if it were done.
    TResearchManager* research = LocalResearch();
    if (!research) return kEffectDone;
    if (suggested)
        research->SuggestSubject(descriptionID, true);
    else
        research->RemoveSuggestion(descriptionID);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectClearResearchBlacklist) {
    TResearchManager* research = LocalResearch();
    if (research) research->ClearBlacklist();
    return kEffectDone;
}

ATN_EFFECT(TATNEffectSetEntityAvailable) {
    uint32_t descriptionID = uint32_t(call.ReadParameter(0, "Entity Description ID"));
    bool available = call.ReadParameter(1, "Available") != 0;
    bool alert = call.ReadParameter(2, "Alert Player") != 0;
    TPlayer* player = LocalPlayer();
    if (!player) return kEffectNotDone;
    player->SetEntityAvailable(descriptionID, available, true, alert);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectTakeAll) {
    TPlayer* player = LocalPlayer();
    if (!player) return kEffectNotDone;
    player->MakeAllUnavailable();
    return kEffectDone;
}

// A count below -1 means no limit, as -1 does: the player's record keeps
// only -1 and up, so anything lower would save a line that cannot load.
ATN_EFFECT(TATNEffectSetMinionPopulationLimit) {
    int32_t count = call.ReadParameter(0, "Count");
    TPlayer* player = LocalPlayer();
    if (!player) return kEffectNotDone;
    player->SetPopulationLimit(count < -1 ? -1 : count);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectClearMinionPopulationLimit) {
    TPlayer* player = LocalPlayer();
    if (!player) return kEffectNotDone;
    player->ClearPopulationLimit();
    return kEffectDone;
}

// A level without a rocket cave has no cave slaves to change.
ATN_EFFECT(TATNEffectSetCaveSlaveCount) {
    int32_t count = call.ReadParameter(0, "Cave Slave Count");
    if (TEntRocketCave* cave = GetCurrentRocketCave()) cave->SetDesiredWorkerCount(count);
    return kEffectDone;
}

ATN_EFFECT(TATNEffectKillCaveSlave) {
    if (TEntRocketCave* cave = GetCurrentRocketCave()) cave->KillCaveSlave();
    return kEffectDone;
}

// The percepts that read the local player (cash, objectives, availability,
// ordered minions), the world map (law agencies' heat, notoriety and super
// agents, the regions' minions and activities) and the presentation (the
// GUI's top state, the tutorial cursor, voice-overs, event sounds and
// videos). They take no resources: every input is a parameter.
#include "DravexGame/WorldMap/LawAgency.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/System/EventSoundPlayer.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/CutSceneUIState.h"
#include "DravexGame/GUI/Dialogs/MovieWindowDialog.h"
#include "DravexGame/GUI/UIState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Scripts/Objectives.h"
#include "DravexGame/Scripts/ScriptElement.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/Scripts/TutorialCursor.h"
#include "DravexGame/System/GameAudio.h"
#include "DravexGame/WorldMap/WorldDominationManager.h"
#include "DravexGame/WorldMap/WorldRegion.h"

namespace {

// The agency index that stands for every law agency.
constexpr int32_t kAllAgencies = -1;

template <class Value>
float CompareThreeWay(Value measured, Value wanted) {
    if (measured < wanted) return 0.0f;
    return measured == wanted ? 1.0f : 2.0f;
}

float Test(bool condition) { return condition ? 1.0f : 0.0f; }

TPlayer* LocalPlayer() { return GetGameSession()->GetLocalPlayer(); }

TWorldGuiController* Controller() { return GetGameGuiController(); }

// The region of the region's description ID.
TEntWorldRegion* ReadRegion(const TATNCall& call) {
    uint32_t regionID = uint32_t(call.ReadParameter(0, "Region"));
    TEntWorldDominationManager* manager = GetWorldDominationManager();
    TEntWorldRegion* region = manager ? manager->GetRegion(regionID) : nullptr;
    if (!region) throw TATNException(call.mCursor, "Could not find region");
    return region;
}

// The unassigned minions of a type are the ones requested for the region
// that have not arrived yet; the assigned ones are present there. Assigned
// 0 reads the unassigned minions, 1 the assigned ones, anything else both.
int32_t CountRegionMinions(const TEntWorldRegion& region, uint32_t minionType, int32_t assigned) {
    if (assigned == 0) return region.GetRequestedCount(minionType);
    if (assigned == 1) return region.GetPresentCount(minionType);
    return region.GetRequestedCount(minionType) + region.GetPresentCount(minionType);
}

} // namespace

// --- The local player ---

ATN_PERCEPT(TATNPerceptPlayerCash) {
    int32_t cash = call.ReadParameter(0, "Cash");
    TPlayer* player = LocalPlayer();
    return player ? CompareThreeWay(player->GetCash(), cash) : 0.0f;
}

ATN_PERCEPT(TATNPerceptObjectiveAvailable) {
    uint32_t id = uint32_t(call.ReadParameter(0, "Objective ID"));
    return Test(GetLocalObjectiveStatus(id) == ObjectiveAvailable);
}

ATN_PERCEPT(TATNPerceptObjectiveComplete) {
    uint32_t id = uint32_t(call.ReadParameter(0, "Objective ID"));
    return Test(GetLocalObjectiveStatus(id) == ObjectiveCompleted);
}

ATN_PERCEPT(TATNPerceptGetEntityAvailable) {
    uint32_t descriptionID = uint32_t(call.ReadParameter(0, "Entity Description ID"));
    TPlayer* player = LocalPlayer();
    return Test(player && player->IsEntityAvailable(descriptionID));
}

ATN_PERCEPT(TATNPerceptMinionsRequested) {
    uint32_t descriptionID = uint32_t(call.ReadParameter(0, "EntityType"));
    int32_t wanted = call.ReadParameter(1, "Number");
    TPlayer* player = LocalPlayer();
    if (!player) return 0.0f;
    return Test(player->GetDesiredMinionCount(FindEntityDescription(descriptionID)) >= wanted);
}

// --- Law agencies ---

// An agency index that names no agency reads 0.0.
ATN_PERCEPT(TATNPerceptPlayerHeat) {
    int32_t heat = call.ReadParameter(0, "Heat");
    int32_t index = call.ReadParameter(1, "Region");
    if (index == kAllAgencies) return CompareThreeWay(float(GetTotalHeat()), float(heat));
    const TEntLawAgency* agency = FindLawAgency(index);
    return agency ? CompareThreeWay(float(agency->GetHeat()), float(heat)) : 0.0f;
}

ATN_PERCEPT(TATNPerceptPlayerNotoriety) {
    int32_t notoriety = call.ReadParameter(0, "Notoriety");
    int32_t index = call.ReadParameter(1, "Region");
    if (index == kAllAgencies) return CompareThreeWay(GetTotalNotoriety(), notoriety);
    const TEntLawAgency* agency = FindLawAgency(index);
    return agency ? CompareThreeWay(agency->GetNotorietyLevel(), notoriety) : 0.0f;
}

ATN_PERCEPT(TATNPerceptIsSuperAgentDefeated) {
    const TEntLawAgency* agency = FindLawAgency(call.ReadParameter(0, "Region"));
    return Test(agency && agency->IsSuperAgentDefeated());
}

ATN_PERCEPT(TATNPerceptIsSuperAgentLocked) {
    const TEntLawAgency* agency = FindLawAgency(call.ReadParameter(0, "Region"));
    return Test(agency && agency->IsSuperAgentLocked());
}

ATN_PERCEPT(TATNPerceptIsSuperAgentAvailable) {
    const TEntLawAgency* agency = FindLawAgency(call.ReadParameter(0, "Region"));
    return Test(agency && agency->CanSendSuperAgent());
}

// --- World regions ---

ATN_PERCEPT(TATNPerceptEnoughMinionsInRegion) {
    uint32_t minionType = uint32_t(call.ReadParameter(1, "Minion Type"));
    int32_t wanted = call.ReadParameter(2, "Number");
    int32_t assigned = call.ReadParameter(3, "Assigned");
    const TEntWorldRegion* region = ReadRegion(call);
    return Test(CountRegionMinions(*region, minionType, assigned) >= wanted);
}

// Region 0 looks up no region and reads 0.0.
ATN_PERCEPT(TATNPerceptIsRegionSetToActivity) {
    int32_t activity = call.ReadParameter(1, "Activity");
    if (call.ReadParameter(0, "Region") == 0) return 0.0f;
    return Test(ReadRegion(call)->GetActivity() == activity);
}

// --- Presentation ---

ATN_PERCEPT(TATNPerceptGuiIsInState) {
    uint32_t state = uint32_t(call.ReadParameter(0, "State"));
    TWorldGuiController* controller = Controller();
    const TUIState* top = controller ? controller->GetUIState(-1) : nullptr;
    return Test(top && top->GetStateID() == state);
}

ATN_PERCEPT(TATNPerceptGuiIsIdle) { return Test(!GetTutorialCursor().IsBusy()); }

ATN_PERCEPT(TATNPerceptIsVoiceOverPlaying) { return Test(GetGameAudio().IsSpeechPlaying()); }

ATN_PERCEPT(TATNPerceptIsEventSoundPlaying) {
    const TEventSoundPlayer* sounds = GetRunningEventSoundPlayer();
    return Test(sounds && sounds->IsBusy());
}

// Full-screen videos play in the cut-scene state; windowed ones in movie
// windows, whose movies run among the special-effects tasks.
ATN_PERCEPT(TATNPerceptIsVideoPlaying) {
    TWorldGuiController* controller = Controller();
    if (controller && controller->GetUIState(-1) == &GetCutSceneUIState()) return 1.0f;
    return Test(IsMovieWindowPlaying());
}

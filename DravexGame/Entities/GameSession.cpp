/*
 * Keeps one shared session that owns the players and the lighting manager and passes the rules'
 * GUI switches on to the systems that obey them. Startup adds the lightweight players and then the
 * lighting; a level load appends its own players through LoadPlayer, and FinishLoadingPlayers must
 * follow, since it picks the local player from the end of the list. Lookups scan that list from
 * the front, so its order decides who is found. SetGuiFeatures both applies a switch and records
 * it, which lets RestoreGuiFeatures replay the record after a load.
 */
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/WorldMap/WorldDominationManager.h"

#include "DravexGame/WorldMap/IslandTransfer.h"
#include "DravexGame/Entities/CutAway.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/WorldMap/LawAgency.h"
#include "DravexGame/System/DifficultySettings.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Visuals/Lighting/OutsideLighting.h"
#include "DravexGame/World/LightingManager.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

namespace {

// The world domination manager's feature makes this description available.
constexpr uint32_t kWorldMapDescription = 1451;

} // namespace

TGameSession::TGameSession() { ResetGuiFeatures(); }

TGameSession::~TGameSession() {
    if (mLightingManager) mLightingManager->Release();
    delete mDifficulty;
}

TWorldGuiController* TGameSession::GetGuiController() const { return GetGameGuiController(); }

void TGameSession::CreatePlayers() {
    static const int32_t kIDs[] = {0, 1001, 1002};
    for (int32_t id : kIDs) AddPlayer(new TPlayer(id, false));
    // The three players just added are the last three entries, so size - 3 is the one with ID 0:
    // with an empty list before the call, 3 - 3 = 0. Adding a player to kIDs means changing this
    // offset too.
    mNeutralPlayer = mPlayers[mPlayers.size() - 3];
    CreateLightingManager();
}

void TGameSession::CreateLightingManager() {
    if (mLightingManager) return;
    mLightingManager = new TLightingManager;
    mLightingManager->Initialise();
}

TPlayer* TGameSession::FindPlayer(int32_t id) const {
    for (TPlayer* player : mPlayers)
        if (player->GetPlayerID() == id) return player;
    return nullptr;
}

void TGameSession::AddPlayer(TPlayer* player) {
    if (player) mPlayers.push_back(player);
}

// The local and neutral pointers only borrow entries of the list, so they are cleared with it and
// do not outlive the deleted players.
void TGameSession::DestroyPlayers() {
    while (!mPlayers.empty()) {
        delete mPlayers.back();
        mPlayers.pop_back();
    }
    mLocalPlayer = nullptr;
    mNeutralPlayer = nullptr;
}

TPlayer* TGameSession::LoadPlayer(TAsciiInFilter& filter, int32_t id) {
    if (FindPlayer(id))
        ReportKeywordError("a player with ID %d exists already; the earlier player keeps the ID", int(id));
    TPlayer* player = new TPlayer(id, true);
    // The record is read before the player joins the list, so a FindPlayer call made during Load
    // does not find the new player.
    player->Load(filter);
    AddPlayer(player);
    return player;
}

void TGameSession::FinishLoadingPlayers() {
    if (!mPlayers.empty()) mLocalPlayer = mPlayers.back();
    for (TPlayer* player : mPlayers) player->SetAlertStatus(player->GetAlertStatus());
}

TDifficultySettings& TGameSession::GetDifficultySettings() {
    if (!mDifficulty) mDifficulty = new TDifficultySettings;
    return *mDifficulty;
}

TOutsideLighting* TGameSession::GetOutsideLighting() const {
    return mLightingManager ? mLightingManager->GetOutsideLighting() : nullptr;
}

TLightControl* TGameSession::GetOutdoorLighting() const {
    return mLightingManager ? mLightingManager->GetOutdoorLighting() : nullptr;
}

TLightControl* TGameSession::GetIndoorLighting() const {
    return mLightingManager ? mLightingManager->GetIndoorLighting() : nullptr;
}

TLightControl* TGameSession::GetLightControl() const {
    return mLightingManager ? mLightingManager->GetLightControl() : nullptr;
}

// Asks by the reserved key instead of GetLightControl, which answers with a different lighting.
TLightControl* TGameSession::GetDefaultLightControl() const {
    return mLightingManager ? mLightingManager->FindLightControl(TLightingKeys::RocketCave) : nullptr;
}

TLightControl* TGameSession::FindLightControl(uint32_t key) const {
    return mLightingManager ? mLightingManager->FindLightControl(key) : nullptr;
}

TLightControl* TGameSession::GetLightingAtPosition(const TVector3& position) const {
    return mLightingManager ? mLightingManager->GetLightingAtPosition(position) : nullptr;
}

void TGameSession::DestroyLightingManager() {
    // The effects go first, and they go even when the session has no lighting manager.
    if (TSpecialEffectsGlobals* effects = GetSpecialEffectsGlobals()) effects->DestroyAll();
    if (!mLightingManager) return;
    mLightingManager->Uninitialise();
    mLightingManager->Release();
    // A null pointer is what lets CreateLightingManager build a new manager later.
    mLightingManager = nullptr;
}

// One call gives the same value to each bit in the mask. The record is updated first, so a switch
// is remembered even when its GUI controller is absent. With recorded values 0x0003, switching
// mask 0x0002 off leaves values 0x0001, while the bit stays in mSetFeatureMask as one that was
// set.
void TGameSession::SetGuiFeatures(uint32_t mask, bool on) {
    mSetFeatureMask |= mask;
    mSetFeatureValues = (mSetFeatureValues & ~mask) | (on ? mask : 0u);
    TWorldGuiController* controller = GetGuiController();
    if ((mask & 0x0001) && controller) {
        controller->SetInputEnabled(on);
        controller->mInputSecondFlag = GuiFeatureInputOption ? on : false;
    }
    if ((mask & 0x0010) && controller) controller->mFeatureSwitch = on;
    if (mask & 0x0002) SetAllLawAgenciesEnabled(on);
    if (mask & 0x0004) mFeatures[0] = on;
    if (mask & 0x0008) mFeatures[1] = on;
    // Without a manager only switching on has an effect: it makes the description available to the
    // local player, if there is one.
    if (mask & 0x0020) {
        if (TEntWorldDominationManager* manager = GetWorldDominationManager())
            manager->SetEnabled(on);
        else if (on && mLocalPlayer)
            mLocalPlayer->SetEntityAvailable(kWorldMapDescription, true, true, true);
    }
    if (mask & 0x0040) GetIslandTransfer().SetAvailable(on);
    if ((mask & 0x0080) && controller) controller->mHudFeatureSwitch = on;
    if (mask & 0x0100) mFeatures[2] = on;
    if (mask & 0x0200) mFeatures[3] = on;
    if (mask & 0x0400) mFeatures[4] = on;
    if (mask & 0x0800) mFeatures[5] = on;
    if (mask & 0x1000) mSavingAllowed = on;
}

// SetGuiFeatures takes one value per call, so the mask is split in two. Mask 0x0007 with values
// 0x0005 switches 0x0005 on and then 0x0002 off. Value bits outside the mask are ignored, and an
// empty half makes no call.
void TGameSession::RestoreGuiFeatures(uint32_t mask, uint32_t values) {
    if (mask & values) SetGuiFeatures(mask & values, true);
    if (mask & ~values) SetGuiFeatures(mask & ~values, false);
}

void TGameSession::ResetGuiFeatures() {
    // Clearing the record keeps one level's switches out of the next level's save.
    mSetFeatureMask = 0;
    mSetFeatureValues = 0;
    static const bool kDefaults[kFeatureCount] = {true, true, true, false, true, false};
    for (int i = 0; i < kFeatureCount; ++i) mFeatures[i] = kDefaults[i];
    for (int i = 0; i < 6; ++i) HudGlobals[i] = i != 0;
    mSavingAllowed = true;
    if (TWorldGuiController* controller = GetGuiController()) controller->mFeatureSwitch = true;
    DF_SolidTop = false;
}

void TGameSession::Process() {
    if (mLightingManager) mLightingManager->Process();
    GetIslandTransfer().Process(GetGameTimer().GetFrameStepSeconds());
}

TGameSession* GetGameSession() {
    // The static holds a pointer, so the session is built once and its destructor does not run by
    // itself at program exit.
    static TGameSession* session = new TGameSession;
    return session;
}

/*
 * Runs the henchman on top of the minion: his ability slots, evil points, lives, incapacity and
 * save record. An ability is a number from 0 to kHenchmanAbilityCount - 1 that indexes one shared
 * table and the map of order creators, and -1 marks an empty slot. UseSpecialAbility turns a slot
 * into an order, and FinishAbilityUse then starts that slot's recharge, which Process counts down
 * each frame. Damage is tallied by source as it arrives, and Die reads the tally to decide whether
 * a life is lost. Save and Load carry this state, and an island transfer carries a reduced form of
 * it.
 */
#include "DravexGame/Characters/Henchman.h"

#include "DravexGame/AI/Minion/SpecialAbilities/AreaEffectAbility.h"
#include "DravexGame/AI/Minion/SpecialAbilities/AreaAttackAbilities.h"
#include "DravexGame/AI/Minion/SpecialAbilities/AreaAttackAbilities.h"
#include "DravexGame/AI/Minion/SpecialAbilities/GatherRetinueAbility.h"
#include "DravexGame/AI/Minion/SpecialAbilities/GhettoPosseAbility.h"
#include "DravexGame/AI/Minion/SpecialAbilities/HenchmanTargetedAbilities.h"
#include "DravexGame/AI/Minion/SpecialAbilities/IllusionAbilities.h"
#include "DravexGame/AI/Minion/SpecialAbilities/MineFieldAbility.h"
#include "DravexGame/AI/Minion/SpecialAbilities/SupportAbilities.h"
#include "DravexGame/AI/Minion/SpecialAbilities/TargetedShotAbility.h"
#include "DravexGame/AI/Minion/SpecialAbilities/WindWalkAbility.h"
#include "DravexGame/System/RecordText.h"

#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/OrderBases.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/WorldMap/IslandTransfer.h"
#include "DravexGame/AI/Minion/SpecialAbilities/AreaAttackAbilities.h"
#include "DravexGame/AI/Minion/SpecialAbilities/GatherRetinueAbility.h"
#include "DravexGame/System/GameTask.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Visuals/SpecialEffects/BeamEffects.h"
#include "DravexGame/Visuals/SpecialEffects/IndicatorEffects.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cfloat>
#include <map>
#include <string>
#include <strings.h>

// The constructor reads this, so a change affects only henchmen created afterwards.
TCVar<bool> DF_FullyTrainedHenchmen("DF_FullyTrainedHenchmen", "Should henchmen be fully trained on startup.", false);
TCVar<bool> DF_HenchmenInfo("DF_HenchmenInfo", "Show henchmen Info.", false);

namespace {

struct TAbilityRow {
    const char* mName;
    const char* mKey;
    const char* mIcon;
    float mRecharge;
};

// A row's position is the ability's number. PlaysFeedbackOnUse and the default slot in ReadAscii
// use literal numbers, so moving a row changes what they mean. Save records and descriptions refer
// to mName instead, so renaming a row stops older text from matching.
const TAbilityRow kAbilityRows[kHenchmanAbilityCount] = {
    {"Super Head Shot", "SUPERHEADSHOT", "GUI_SpecAbility_SuperHeadShot_", 10.0f},
    {"OBSOLETE (Meditate)", "MEDITATE", "GUI_SpecAbility_SuperHeadShot_", 10.0f},
    {"Roar", "ROAR", "GUI_SpecAbility_FeralRoar_", 5.0f},
    {"OBSOLETE (Work Ethic)", "WORKETHIC", "GUI_SpecAbility_SuperHeadShot_", 15.0f},
    {"OBSOLETE (Deduction)", "DEDUCTION", "GUI_SpecAbility_SuperHeadShot_", 30.0f},
    {"Gather Retinue", "GATHERRETINUE", "GUI_SpecAbility_GatherRetinue_", 5.0f},
    {"Grenade Jig", "GRENADEJIG", "GUI_SpecAbility_CossackGrenade_", 5.0f},
    {"Monkey Pound", "MONKEYPOUND", "GUI_SpecAbility_MonkeyPound_", 3.0f},
    {"Electro Shock Treatment", "ELECTROSHOCK", "GUI_SpecAbility_ElectroShock_", 300.0f},
    {"Mine Field", "MINEFIELD", "GUI_SpecAbility_Minefield_", 30.0f},
    {"Wind Walk", "WINDWALK", "GUI_SpecAbility_WindWalk_", 5.0f},
    {"Voodoo Puppetry", "VOODOOPUPPETRY", "GUI_SpecAbility_VoodooPuppetry_", 5.0f},
    {"Eviscerate", "EVISCERATE", "GUI_SpecAbility_SamuraiEvisceration_", 5.0f},
    {"Ghetto Posse", "GHETTOPOSSE", "GUI_SpecAbility_GhettoPosse_", 5.0f},
    {"Voodoo Mind Fog", "VOODOOMINDFOG", "GUI_SpecAbility_VoodooMindFog_", 5.0f},
    {"Psychic Terror", "PSYCHICTERROR", "GUI_SpecAbility_PsychicTerror_", 4.0f},
    {"Smooth Operator", "SMOOTHOPERATOR", "GUI_SpecAbility_SmoothOperator_", 4.0f},
    {"Telepathic Mind Control", "TELEPATHICMINDCONTROL", "GUI_SpecAbility_TelepathicMindControl_", 4.0f},
    {"Willpower Drain", "WILLPOWERDRAIN", "GUI_SpecAbility_WillPowerDrain_", 3.0f},
    {"Facade of Normality", "FACADEOFNORMALITY", "GUI_SpecAbility_FacadeOfNormality_", 3.0f},
    {"Poison Pour Homme", "POISONPOURHOMME", "GUI_SpecAbility_PoisonPerfume_", 180.0f},
    {"Hallucinogenic Powder", "HALLUCINOGENICPOWDER", "GUI_SpecAbility_HallucinogenPowder_", 480.0f},
    {"Motherly Love", "MOTHERLYLOVE", "GUI_SpecAbility_MotherlyLove_", 60.0f},
    {"Terror Tactics", "TERRORTACTICS", "GUI_SpecAbility_TerrorTactics_", 180.0f},
    {"ManTraps", "MANTRAPS", "GUI_SpecAbility_ManTrap_", 180.0f},
    {"Pendragon", "PENDRAGON", "GUI_SpecAbility_Monkey_", 180.0f},
};

// The event names live as long as the program: TEventID keeps the pointer.
struct TAbilityTable {
    // These are the working copies. Description records may overwrite their costs, rewards and
    // recharge times, while kAbilityRows stays constant.
    THenchmanAbility mRows[kHenchmanAbilityCount];
    std::string mLearned[kHenchmanAbilityCount];
    std::string mUsed[kHenchmanAbilityCount];
    TAbilityTable() {
        // The event names must be complete before Reset runs, because Reset makes event IDs from
        // their character pointers. The key ROAR gives EVENT_HENCHMANABILITY_ROAR and
        // EVENT_HENCHMAN_USED_ROAR.
        for (int32_t i = 0; i < kHenchmanAbilityCount; ++i) {
            mLearned[i] = std::string("EVENT_HENCHMANABILITY_") + kAbilityRows[i].mKey;
            mUsed[i] = std::string("EVENT_HENCHMAN_USED_") + kAbilityRows[i].mKey;
        }
        Reset();
    }
    // Rebuilds each row from the constant table, discarding values read from records. The event
    // strings are left alone, so pointers to them stay good.
    void Reset() {
        for (int32_t i = 0; i < kHenchmanAbilityCount; ++i) {
            const TAbilityRow& row = kAbilityRows[i];
            std::string display = std::string("ABILITYNAME_") + row.mKey;
            mRows[i] = {row.mName,
                        row.mKey,
                        row.mIcon,
                        TResource::StrToID(display.c_str()),
                        TEventID(mLearned[i].c_str()).mID,
                        TEventID(mUsed[i].c_str()).mID,
                        row.mRecharge,
                        100.0f,
                        10.0f};
        }
    }
};

// The table is a local static, so another file's start-up code that reaches it before gTable is
// set still finds it built.
TAbilityTable& Table() {
    static TAbilityTable table;
    return table;
}

// Built at program start, like the rest of the table.
[[maybe_unused]] TAbilityTable& gTable = Table();

std::map<int32_t, THenchmanAbilityCreator>& Creators() {
    static std::map<int32_t, THenchmanAbilityCreator> creators;
    return creators;
}

// The pointers are not owned. The henchman's constructor adds him and his destructor removes him,
// so the list holds exactly the living objects.
std::vector<TEntHenchman*>& Henchmen() {
    static std::vector<TEntHenchman*> list;
    return list;
}

std::vector<TEntHenchmanDescription*>& HenchmanDescriptions() {
    static std::vector<TEntHenchmanDescription*> list;
    return list;
}

bool ValidAbility(int32_t index) { return index >= 0 && index < kHenchmanAbilityCount; }

// Neither this nor UsedEvent checks the index, so callers test ValidAbility first.
TEventID LearnedEvent(int32_t index) { return TEventID(Table().mLearned[index].c_str()); }
TEventID UsedEvent(int32_t index) { return TEventID(Table().mUsed[index].c_str()); }

const TEventID kAbilityAvailable("EVENT_HENCHMAN_SPECIALABILITYAVAILABLE");
const TEventID kHenchmanDied("EVENT_HENCHMAN_DIED");

// Abilities whose use plays the henchman's "use special" feedback.
bool PlaysFeedbackOnUse(int32_t ability) { return ability == 2 || ability == 6 || ability == 7 || ability == 21; }

constexpr float kCoolDownSeconds = 10.0f;

} // namespace

// --- Ability table ---

THenchmanAbility& GetHenchmanAbility(int32_t index) { return Table().mRows[index]; }

// Compares with the display name, ignoring case, and not with the key: "super head shot" gives 0
// but "SUPERHEADSHOT" gives -1.
int32_t FindHenchmanAbility(const char* name) {
    for (int32_t i = 0; i < kHenchmanAbilityCount; ++i)
        if (strcasecmp(name, kAbilityRows[i].mName) == 0) return i;
    return -1;
}

// The lookups by number from here on answer an empty slot's -1 with zero or an empty string.
// GetHenchmanAbility does no such check and needs a valid index.
float GetAbilityReward(int32_t index) { return ValidAbility(index) ? Table().mRows[index].mEvilPointReward : 0.0f; }
uint32_t GetHenchmanAbilityDisplayName(int32_t index) {
    return ValidAbility(index) ? Table().mRows[index].mDisplayNameID : 0;
}
const char* GetHenchmanAbilityIconPrefix(int32_t index) {
    return ValidAbility(index) ? Table().mRows[index].mIconPrefix : "";
}

void RegisterHenchmanAbilityCreator(int32_t index, THenchmanAbilityCreator creator) {
    if (!ValidAbility(index)) return;
    // A second creator for the same ability replaces the first, and an empty one removes the
    // entry.
    if (creator)
        Creators()[index] = std::move(creator);
    else
        Creators().erase(index);
}

bool THenchmanAbilitySlot::CanBeLearned(float evilPoints) const {
    // Having exactly the cost is enough. An empty slot can never be learned, whatever its zero
    // cost suggests.
    return ValidAbility(mAbility) && !mTrainingComplete && evilPoints >= GetEvilPointCost();
}
float THenchmanAbilitySlot::GetEvilPointCost() const {
    return ValidAbility(mAbility) ? Table().mRows[mAbility].mEvilPointCost : 0.0f;
}
float THenchmanAbilitySlot::GetRechargeTime() const {
    return ValidAbility(mAbility) ? Table().mRows[mAbility].mRechargeTime : 0.0f;
}

const std::vector<TEntHenchman*>& GetAllHenchmen() { return Henchmen(); }
const std::vector<TEntHenchmanDescription*>& GetAllHenchmanDescriptions() { return HenchmanDescriptions(); }

// --- Description ---

TEntHenchmanDescription::TEntHenchmanDescription() {
    mCanBeTagged = false;
    // The destructor takes this entry out again, so the list never keeps a pointer to a destroyed
    // description.
    HenchmanDescriptions().push_back(this);
}

TEntHenchmanDescription::~TEntHenchmanDescription() {
    auto& list = HenchmanDescriptions();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

bool TEntHenchmanDescription::IsPotentialFollower(uint32_t descriptionID) const {
    return std::find(mPotentialFollowers.begin(), mPotentialFollowers.end(), descriptionID) !=
           mPotentialFollowers.end();
}

TError TEntHenchmanDescription::ReadAscii(TAsciiInFilter& filter) {
    // The minion's keywords are read first, and its result is what this method returns. Errors in
    // the henchman's own keywords are reported but do not change that result.
    TError result = TEntMinionDescription::ReadAscii(filter);
    bool abilitiesReset = false, followersReset = false;
    int32_t lastAbility = -1;
    for (;;) {
        int key = MatchKeyword(&filter, 9, "NumLives", "SecondsIncapacitated", "PercentSADamageToKill",
                               "SpecialAbility", "Portrait", "PotentialFollower", "EPCost", "EPReward", "RechargeTime");
        if (key < 0) break;
        switch (key) {
        case 0: ReadKeywordInteger(mNumLives); break;
        case 1: ReadKeywordFloat(mSecondsIncapacitated); break;
        case 2: ReadKeywordInteger(mPercentSADamageToKill); break;
        case 3: {
            // The first SpecialAbility line replaces the default set: slot 0 becomes ability 5
            // (Gather Retinue) and the other two are emptied. Naming Roar and then Mine Field
            // therefore gives 5, 2, 9. A further name finds no free slot and is not stored.
            if (!abilitiesReset) {
                mSpecialAbilities[0] = 5;
                mSpecialAbilities[1] = mSpecialAbilities[2] = -1;
                abilitiesReset = true;
            }
            int32_t ability = FindHenchmanAbility(RecordValueText());
            if (ability < 0) ReportKeywordError("unknown special ability \"%s\"", RecordValueText());
            // Later EPCost, EPReward and RechargeTime lines apply to this ability, so their place
            // after a SpecialAbility line matters. An unknown name leaves -1 here, and those lines
            // are then ignored.
            lastAbility = ability;
            for (int32_t& slot : mSpecialAbilities)
                if (slot == -1) {
                    slot = ability;
                    break;
                }
            break;
        }
        case 4: mPortrait = RecordValueText(); break;
        case 5:
            // Only the first follower line clears the list. The ones after it add to it.
            if (!followersReset) mPotentialFollowers.clear();
            followersReset = true;
            mPotentialFollowers.push_back(ReadRecordUnsigned());
            break;
        default: {
            // The table is shared: the change holds for every henchman.
            float value = 0.0f;
            if (!ValidAbility(lastAbility) || !ReadKeywordFloat(value)) break;
            THenchmanAbility& row = GetHenchmanAbility(lastAbility);
            (key == 6 ? row.mEvilPointCost : key == 7 ? row.mEvilPointReward : row.mRechargeTime) = value;
            break;
        }
        }
    }
    return result;
}

// --- Henchman ---

TEntHenchman::TEntHenchman(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                           uint32_t id)
    : TEntMinion(position, orientation, description, id) {
    // Without a henchman description the lives and slots keep the defaults of their declarations.
    if (const TEntHenchmanDescription* own = GetHenchmanDescription()) {
        mNumLives = own->mNumLives;
        for (int32_t i = 0; i < kHenchmanSlotCount; ++i) mSlots[i].mAbility = own->mSpecialAbilities[i];
    }
    for (THenchmanAbilitySlot& slot : mSlots) slot.mTrainingComplete = DF_FullyTrainedHenchmen;
    // The first slot is usable from the start, whatever the console variable says.
    mSlots[0].mTrainingComplete = true;
    Henchmen().push_back(this);
}

TEntHenchman::~TEntHenchman() {
    auto& list = Henchmen();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// Gives null when the description is missing or of another kind. Callers have to allow for that
// and supply their own fallback.
const TEntHenchmanDescription* TEntHenchman::GetHenchmanDescription() const {
    return dynamic_cast<const TEntHenchmanDescription*>(GetDescription());
}

void TEntHenchman::AddToGame(TPlayer* player) {
    TEntMinion::AddToGame(player);
    // A loaded henchman keeps the level his record holds, as a minion does.
    if (!IsLoadingSavedGame()) mAccessLevel = 1;
    if (player && GetDescription()) player->SetEntityAvailable(GetDescription()->GetDescriptionID(), true, true, true);
}

TSpecialAbilityOrder* TEntHenchman::GetSpecialAbilityOrder() const {
    // The IsSpecialAbility test is what makes the static cast valid.
    return mOrder && mOrder->IsSpecialAbility() ? static_cast<TSpecialAbilityOrder*>(mOrder) : nullptr;
}

// Refuses a bad slot, an untrained one, an incapacitated henchman or a slot still recharging, in
// each case before anything is changed. Otherwise he drops what he is doing, receives the
// ability's order, and true is returned.
bool TEntHenchman::UseSpecialAbility(int32_t slotIndex) {
    if (slotIndex < 0 || slotIndex >= kHenchmanSlotCount) return false;
    THenchmanAbilitySlot& slot = mSlots[slotIndex];
    if (!slot.mTrainingComplete || IsIncapacitated() || slot.mTimeUntilNextUse > 0.0f) return false;
    // Each of these statics registers one group of abilities, once per run, at the first use that
    // passes the checks above. They must come before the creator lookup below, or that first use
    // would find no creator.
    static const bool shotAbilitiesRegistered = (RegisterTargetedShotAbilities(), RegisterAreaEffectAbility(), true);
    (void)shotAbilitiesRegistered;
    static const bool targetedAbilitiesRegistered = (RegisterHenchmanTargetedAbilities(), true);
    (void)targetedAbilitiesRegistered;
    static const bool supportAbilitiesRegistered = (RegisterSupportAbilities(), true);
    (void)supportAbilitiesRegistered;
    static const bool areaAbilitiesRegistered = (RegisterAreaAttackAbilities(), true);
    (void)areaAbilitiesRegistered;
    static const bool illusionAbilitiesRegistered = (RegisterIllusionAbilities(), true);
    (void)illusionAbilitiesRegistered;
    static const bool windWalkRegistered = (RegisterWindWalkAbility(), true);
    (void)windWalkRegistered;
    static const bool mineFieldRegistered = (RegisterMineFieldAbilities(), true);
    (void)mineFieldRegistered;
    static const bool retinueRegistered = (RegisterGatherRetinueAbility(), true);
    (void)retinueRegistered;
    static const bool posseRegistered = (RegisterGhettoPosseAbility(), true);
    (void)posseRegistered;
    // FinishAbilityUse needs to know which slot to recharge, and for a targeted ability it runs
    // only after this method has returned.
    mPendingSlot = &slot;
    // The old order, actions and target go before the new order is made, so nothing from the
    // previous task carries over into it.
    LeaveOrder();
    ClearActions(0);
    SetTarget(nullptr);
    auto creator = Creators().find(slot.mAbility);
    if (creator != Creators().end())
        if (TSpecialAbilityOrder* order = creator->second(this)) {
            // The order starts without a reward: it sets one only once the
            // ability has done what it is for, so a use that fails or is
            // called off pays nothing.
            if (TMinionOrderManager* manager = GetMinionOrderManager()) manager->AssignMinion(this, order);
            mOrderLocked = true;
            ShowAbilityIndicator(order);
        }
    if (PlaysFeedbackOnUse(slot.mAbility)) PlayFeedbackSound(kFeedbackUseSpecial);
    // The order is read back from the henchman, not taken from the creator, so the steps below
    // work on what he really holds. It is null if no order was assigned.
    TSpecialAbilityOrder* current = GetSpecialAbilityOrder();
    if (auto* targeted = dynamic_cast<TTargetedAbility*>(current)) targeted->StartTargeting();
    // An untargeted ability counts as used at once. A targeted one keeps its slot pending, with no
    // recharge started, until FinishAbilityUse is called for it.
    if (!current || !current->IsTargetedAbility()) FinishAbilityUse();
    return true;
}

void TEntHenchman::ShowAbilityIndicator(TSpecialAbilityOrder* order) {
    if (!GetSpecialEffectsGlobals()) return;
    if (dynamic_cast<TFeralRoarAbility*>(order)) {
        new TAlertBroadcastIndicator(this);
    } else if (auto* retinue = dynamic_cast<TGatherRetinueAbility*>(order)) {
        // The indicator lasts as long as the order has left: with an end at 12.0 s and a frame
        // time of 9.5 s, it is given 2.5 s.
        float seconds = (retinue->GetTimeToFinishOrder() - GetGameTimer().GetFrameTime()).GetFloatSeconds();
        new TAlertBroadcastIndicator(this, seconds, RetinueGatherRadius);
    }
}

void TEntHenchman::FinishAbilityUse() {
    // Clearing the slot at the end makes a repeated call do nothing, so one use posts one event
    // and starts one recharge.
    if (!mPendingSlot) return;
    if (ValidAbility(mPendingSlot->mAbility)) {
        PostGameEvent(TGameEvent(UsedEvent(mPendingSlot->mAbility), this, nullptr));
        mPendingSlot->mTimeUntilNextUse = mPendingSlot->GetRechargeTime();
    }
    mPendingSlot = nullptr;
}

void TEntHenchman::AddEvilPoints(float amount) {
    float old = mEvilPoints;
    mEvilPoints = old + amount;
    for (const THenchmanAbilitySlot& slot : mSlots) {
        if (!ValidAbility(slot.mAbility) || slot.mTrainingComplete) continue;
        float cost = slot.GetEvilPointCost();
        // The event marks the moment the total crosses a cost. With a cost of 100, going from 95
        // to 105 posts it, and going from 105 to 115 does not. The loop stops after one event even
        // if the same gain crosses the cost of two slots.
        if (mEvilPoints >= cost && old < cost) {
            PostGameEvent(TGameEvent(kAbilityAvailable, this, nullptr));
            break;
        }
    }
}

bool TEntHenchman::SetPromotionAbility(int32_t slot) {
    // A slot of -1 is accepted and clears the choice. This only records the choice;
    // SpendPromotionAbility trains the slot and takes the points.
    if (slot < -1 || slot >= kHenchmanSlotCount) return false;
    mPromotionAbility = slot;
    return true;
}

void TEntHenchman::SpendPromotionAbility() {
    if (mPromotionAbility < 0 || mPromotionAbility >= kHenchmanSlotCount) return;
    THenchmanAbilitySlot& slot = mSlots[mPromotionAbility];
    // Cleared before the work, so a second call cannot charge for the same promotion again.
    mPromotionAbility = -1;
    slot.mTrainingComplete = true;
    // A slot without an ability posts no event and costs nothing.
    if (!ValidAbility(slot.mAbility)) return;
    PostGameEvent(TGameEvent(LearnedEvent(slot.mAbility), this, nullptr));
    mEvilPoints -= slot.GetEvilPointCost();
}

void TEntHenchman::StartRechargeBoost(float duration, float factor) {
    // A new boost replaces the running one; the durations do not add up. A negative duration is
    // the mark for no boost.
    mRechargeBoostDuration = duration;
    mRechargeBoostFactor = factor;
}

void TEntHenchman::SetRechargeQuad(const TVector3& position) {
    // The old quad is released before the position is overwritten, because the release finds its
    // tile through mRechargeQuad. He thus holds one reservation at most.
    ReleaseRechargeQuad();
    mRechargeQuad = position;
    mHasRechargeQuad = true;
    if (TGridTile* tile = WorldToTile(position)) tile->ReserveQuadAt(position);
}

void TEntHenchman::SetLastRechargeTime(TTime time) {
    mLastRechargeTime = time;
    // A separate flag says whether a time is known, so no time value has to stand for "none". Save
    // writes the time only when the flag is set.
    mHasLastRechargeTime = true;
}

void TEntHenchman::ReleaseRechargeQuad() {
    if (!mHasRechargeQuad) return;
    if (TGridTile* tile = WorldToTile(mRechargeQuad)) tile->ReleaseQuadAt(mRechargeQuad);
    mHasRechargeQuad = false;
}

void TEntHenchman::TriggerSpecialAbility() {
    if (TSpecialAbilityOrder* order = GetSpecialAbilityOrder()) order->OnAbilityTrigger();
}

// --- Per frame ---

void TEntHenchman::UpdateRecharge(float dt) {
    float recharge = dt;
    if (mRechargeBoostDuration >= 0.0f) {
        // A boost that ends inside the frame counts only for its own part. With dt 0.5, 0.2 s of
        // boost left and factor 3, the recharge is 3 * 0.2 + 0.3 = 0.9. When dt equals the time
        // left, the duration drops to 0, and the next frame adds nothing extra and ends the boost.
        if (dt <= mRechargeBoostDuration) {
            recharge = dt * mRechargeBoostFactor;
            mRechargeBoostDuration -= dt;
        } else {
            recharge = mRechargeBoostFactor * mRechargeBoostDuration + (dt - mRechargeBoostDuration);
            mRechargeBoostDuration = -1.0f;
        }
    }
    for (THenchmanAbilitySlot& slot : mSlots) {
        // Slots are filled from the front, so the first empty one ends the list.
        if (slot.mAbility == -1) break;
        // The timer stops once it has passed below zero. UseSpecialAbility treats zero and less as
        // ready, so the small negative remainder does no harm.
        if (slot.mTimeUntilNextUse >= 0.0f) slot.mTimeUntilNextUse -= recharge;
    }
}

void TEntHenchman::UpdateDirectControl() {
    // Any current order cancels the cool-down. The issued flag survives it, so the cool-down
    // starts once that order is gone.
    if (mOrder) {
        mInCoolDownPeriod = false;
    } else if (mDirectControlOrderIssued) {
        mDirectControlOrderIssued = false;
        // The order lock is held through the cool-down of kCoolDownSeconds.
        mOrderLocked = true;
        mInCoolDownPeriod = true;
        mCoolDownPeriodLeft = TTime::MakeSecondsFromFloat(kCoolDownSeconds);
    } else if (mInCoolDownPeriod) {
        mCoolDownPeriodLeft = mCoolDownPeriodLeft - GetGameTimer().GetFrameStep();
        if (mCoolDownPeriodLeft <= TTime::Zero) {
            mInCoolDownPeriod = false;
            // While something still disables his behaviour, the lock stays on even though the
            // cool-down has ended.
            if (mBehaviourDisabledCount <= 0) mOrderLocked = false;
        }
    }
}

void TEntHenchman::Process() {
    float dt = GetGameTimer().GetFrameStepSeconds();
    // The henchman's timers are advanced before the minion's processing, so CanRecover already
    // reflects this frame if it is asked there.
    if (mIncapacitatedTimer > 0.0f) mIncapacitatedTimer -= dt;
    UpdateRecharge(dt);
    UpdateDirectControl();
    TEntMinion::Process();
}

// --- Damage and lives ---

void TEntHenchman::TakeDamageFrom(float amount, int32_t scale, TEntity* source, bool ignite) {
    TEntMinion::TakeDamageFrom(amount, scale, source, ignite);
    if (scale == kScaleHealth) {
        // Only health damage is counted, with the super agents' part also kept apart. Die compares
        // the two sums.
        mDamageInflicted += amount;
        if (source && source->IsKindOf(ET_SuperAgent)) mSADamageInflicted += amount;
    }
    // Looked up after the minion has handled the hit, so an order that was dropped there is not
    // left a second time.
    TSpecialAbilityOrder* order = GetSpecialAbilityOrder();
    if (order && !order->ContinuesWhenDamaged()) LeaveOrder();
}

void TEntHenchman::Die() {
    // Being brought down by endurance never costs a life.
    bool byEndurance = IsIncapacitated() && GetIncapacitatingScale() == kScaleEndurance;
    // Requiring some damage also keeps the division below away from zero.
    if (!byEndurance && mDamageInflicted > 0.0f) {
        const TEntHenchmanDescription* description = GetHenchmanDescription();
        float needed = float(description ? description->mPercentSADamageToKill : 50) * 0.01f;
        // A life is lost only if super agents dealt a large enough share. With 50 percent needed
        // and 200 damage in all, 90 from them is 0.45 and costs nothing, while 100 is 0.5 and
        // does.
        if (mSADamageInflicted / mDamageInflicted >= needed) {
            --mNumLives;
            // The test for exactly zero posts the event when the last life goes, and not again if
            // the count falls further.
            if (mNumLives == 0) PostGameEvent(TGameEvent(kHenchmanDied, this, nullptr));
        }
    }
    TEntMinion::Die();
}

bool TEntHenchman::IsMortal() const {
    // Either kill tag makes him mortal however many lives remain, as does having none left.
    // Otherwise the minion's rule decides.
    if (mCharacterTag == kTagKill || mCharacterTag == kTagKillCaptive || mNumLives <= 0) return true;
    return TEntMinion::IsMortal();
}

void TEntHenchman::Incapacitate(int32_t reason) {
    const TEntHenchmanDescription* description = GetHenchmanDescription();
    // Set before the minion's part runs, so CanRecover cannot answer from an old timer. Without a
    // henchman description he stays down for 20 seconds.
    mIncapacitatedTimer = description ? description->mSecondsIncapacitated : 20.0f;
    TEntMinion::Incapacitate(reason);
}

bool TEntHenchman::CanRecover() const { return mIncapacitatedTimer <= 0.0f; }

void TEntHenchman::StartRecovery() {
    TEntMinion::StartRecovery();
    // Every scale is raised, not just the one that ran out.
    for (int32_t scale = 0; scale < kScaleCount; ++scale) AdjustAttribute(scale, FLT_MAX);
    ResetDamageCounters();
}

int TEntHenchman::GetAccessLevel() const {
    // Some orders raise his access to level 2 while he holds them, and the minion's level applies
    // again as soon as the order ends.
    if (mOrder) {
        int32_t type = mOrder->GetOrderType();
        if (type == 23 || type == kOrderAttack) return 2;
        if (TSpecialAbilityOrder* order = GetSpecialAbilityOrder(); order && order->IsTargetedAbility()) return 2;
    }
    return TEntMinion::GetAccessLevel();
}

bool TEntHenchman::GetDebugText(TString& out) {
    bool result = TEntMinion::GetDebugText(out);
    if (!DF_HenchmenInfo) return result;
    // With no damage recorded the share is shown as 0, which avoids dividing by zero.
    int32_t percent = mDamageInflicted > 0.0f ? int32_t(100.0f * mSADamageInflicted / mDamageInflicted) : 0;
    TString line;
    line.SPrintf("Lives: %d, WakeUpIn: %0.0f Damage: %.0f (SA: %.0f) SAPercent%d", mNumLives,
                 double(mIncapacitatedTimer), double(mDamageInflicted), double(mSADamageInflicted), percent);
    out.Append(line.GetData());
    return true;
}

// --- Record ---

TError TEntHenchman::Save(TAsciiOutFilter& out) {
    // An island transfer carries only the henchman part: the minion's
    // place, its out-of-game mark and its order link belong to the island
    // he leaves.
    TError result(kErrOk);
    if (!GetIslandTransfer().IsTransferring()) {
        result = TEntMinion::Save(out);
        if (mDirectControlOrderIssued) out.SPrintf("DirectControlOrderIssued\n");
        if (mInCoolDownPeriod) {
            out.SPrintf("InCoolDownPeriod\n");
            out.SPrintf("CoolDownPeriodLeft=%d\n", mCoolDownPeriodLeft.GetIntMilliSeconds());
            // The whole milliseconds above drop the frames' fractions of one:
            // a cool-down read back from them alone would end a frame early
            // whenever its last frame left it less than that over zero. Its
            // end, kept against the frame's time to the microsecond, reads
            // back the time left exactly.
            WriteExactGameTimeAge(&out, "CoolDownPeriodEnd", GetGameTimer().GetFrameTime() + mCoolDownPeriodLeft);
        }
        if (mHasLastRechargeTime) WriteExactGameTimeAge(&out, "LastRechargeTime", mLastRechargeTime);
    }
    for (const THenchmanAbilitySlot& slot : mSlots) {
        // As in UpdateRecharge, the first slot without an ability ends the list.
        if (!ValidAbility(slot.mAbility)) break;
        out.SPrintf("HenchmanSpecialAbility\n");
        // The name is written, not the number, and ReadSlotBlock looks it up again. A save
        // therefore survives a change in the table's order.
        out.SPrintf("SpecialAbility=%s\n", kAbilityRows[slot.mAbility].mName);
        out.SPrintf("TrainingComplete=%s\n", slot.mTrainingComplete ? "true" : "false");
        out.SPrintf("TimeUntilNextUse=%s\n", ExactFloatText(slot.mTimeUntilNextUse).text);
    }
    out.SPrintf("EvilPoints=%s\n", ExactFloatText(mEvilPoints).text);
    // The optional values are written only when they are set. On loading, an absent line leaves
    // the value the object already has.
    if (mPromotionAbility != -1) out.SPrintf("PromotionAbility=%d\n", mPromotionAbility);
    if (mRechargeBoostDuration >= 0.0f) {
        out.SPrintf("RechargeBoostDuration=%s\n", ExactFloatText(mRechargeBoostDuration).text);
        out.SPrintf("RechargeBoostFactor=%s\n", ExactFloatText(mRechargeBoostFactor).text);
    }
    out.SPrintf("NumLives=%d\n", mNumLives);
    out.SPrintf("DamageInflicted=%s\n", ExactFloatText(mDamageInflicted).text);
    out.SPrintf("SADamageInflicted=%s\n", ExactFloatText(mSADamageInflicted).text);
    out.SPrintf("IncapacitatedTimer=%s\n", ExactFloatText(mIncapacitatedTimer).text);
    if (mHasRechargeQuad) WriteRecordVector(out, "RechargeQuad", mRechargeQuad);
    // Load stops at this line through its "---" keyword.
    out.SPrintf("-----\n");
    return result;
}

void TEntHenchman::ReadSlotBlock(TAsciiInFilter& filter) {
    // The block is collected here first, because its ability name decides which slot it belongs
    // to.
    THenchmanAbilitySlot block;
    for (;;) {
        // A block has no end mark: the next slot's header or EvilPoints follows directly, and a
        // negative key ends the loop. TrainingReceived is listed so that it does not end the
        // block, but its value is not used.
        int key =
            MatchKeyword(&filter, 4, "SpecialAbility", "TrainingComplete", "TimeUntilNextUse", "TrainingReceived");
        if (key < 0) break;
        if (key == 0) block.mAbility = FindHenchmanAbility(RecordValueText());
        if (key == 1) block.mTrainingComplete = ReadRecordBool();
        if (key == 2) ReadKeywordFloat(block.mTimeUntilNextUse);
    }
    if (!ValidAbility(block.mAbility)) return;
    for (THenchmanAbilitySlot& slot : mSlots)
        if (slot.mAbility == block.mAbility) {
            // Matching by ability makes the order of the saved blocks irrelevant. A block for an
            // ability he does not have is dropped.
            slot = block;
            return;
        }
}

TError TEntHenchman::Load(TAsciiInFilter& filter) {
    // A transferred record holds only the henchman part (see Save).
    TError result = GetIslandTransfer().IsTransferring() ? TError(kErrOk) : TEntMinion::Load(filter);
    // A save without the cool-down's end (an older one) keeps its whole
    // milliseconds left.
    bool exactCoolDown = false;
    for (;;) {
        // The case numbers below are positions in this list, and 16 is its length. A new keyword
        // belongs at the end, with the count raised to match.
        int key = MatchKeyword(&filter, 16, "---", "DirectControlOrderIssued", "InCoolDownPeriod", "CoolDownPeriodLeft",
                               "HenchmanSpecialAbility", "EvilPoints", "PromotionAbility", "RechargeBoostDuration",
                               "RechargeBoostFactor", "NumLives", "DamageInflicted", "SADamageInflicted",
                               "IncapacitatedTimer", "RechargeQuad", "LastRechargeTime", "CoolDownPeriodEnd");
        if (key < 0) break;
        switch (key) {
        case 1: mDirectControlOrderIssued = true; break;
        case 2: mInCoolDownPeriod = true; break;
        case 3: {
            const TTime left = TTime::MakeMilliSecondsFromInt(ReadRecordMilliseconds());
            // The exact end wins over the whole milliseconds, whichever line comes first.
            if (!exactCoolDown) mCoolDownPeriodLeft = left;
            break;
        }
        case 4: ReadSlotBlock(filter); break;
        case 5: ReadKeywordFloat(mEvilPoints); break;
        case 6: {
            int32_t slot = -1;
            if (ReadKeywordInteger(slot) && !SetPromotionAbility(slot))
                ReportKeywordError("\"PromotionAbility\" %d is not a slot (0 to 2)", slot);
            break;
        }
        case 7: ReadKeywordFloat(mRechargeBoostDuration); break;
        case 8: ReadKeywordFloat(mRechargeBoostFactor); break;
        case 9: ReadKeywordInteger(mNumLives); break;
        case 10: ReadKeywordFloat(mDamageInflicted); break;
        case 11: ReadKeywordFloat(mSADamageInflicted); break;
        case 12: ReadKeywordFloat(mIncapacitatedTimer); break;
        case 13: {
            TVector3 quad;
            // Going through SetRechargeQuad reserves the quad on its tile again, which storing the
            // position alone would not do.
            if (ReadKeywordVector(&quad)) SetRechargeQuad(quad);
            break;
        }
        case 14: SetLastRechargeTime(ReadExactGameTimeAge()); break;
        case 15:
            // The record holds the end of the cool-down, so the frame time is taken off: an end at
            // 53.25 s read at 50 s leaves 3.25 s.
            mCoolDownPeriodLeft = ReadExactGameTimeAge() - GetGameTimer().GetFrameTime();
            exactCoolDown = true;
            break;
        default: break;
        }
        // The break inside the switch leaves only the switch, so the end mark needs this second
        // test to leave the loop.
        if (key == 0) break;
    }
    return result;
}

void TEntHenchman::OnWeaponFired() {
    const TEntItem* weapon = GetCurrentWeapon();
    TEntCharacter* target = GetTarget();
    // The effect appears only for a shot fired under order type 24, at a current target, with the
    // weapon that TTargetedShotAbility names for ability 0. The null checks come first because the
    // later conditions follow those pointers.
    if (!mOrder || mOrder->GetOrderType() != 24 || !target || !weapon || !weapon->GetDescription() ||
        weapon->GetDescription()->GetDescriptionID() != TTargetedShotAbility::WeaponDescriptionFor(0) ||
        !GetSpecialEffectsGlobals())
        return;
    new THeadShotEffect(target);
}

/*
 * Runs a minion's life on top of the character's. Process counts down to a sighting check, which
 * lets the order manager act first and then looks for a fight to join; damage reaches
 * RespondToAttack by way of TakeDamageFrom. New orders are handed to the order manager, and
 * LeaveOrder is the common way out of one when the minion is destroyed, incapacitated, disabled or
 * stuck. mOrderLocked holds back both the answers to attacks and the sighting checks. Load comes
 * before AddToGame, which completes whatever the record left out.
 */
#include "DravexGame/Characters/Minion.h"

#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/OrderBases.h"
#include "DravexGame/AI/Minion/Orders/AttackOrder.h"
#include "DravexGame/AI/Minion/Orders/RunAwayOrder.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/ClassCast.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntSensor.h"
#include "DravexGame/Entities/EntWeapon.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/IDHashTable.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/Dialogs/EmpireStats.h"
#include "DravexGame/GUI/Dialogs/MiniMap.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "DravexGame/Visuals/SpecialEffects/CharacterDamageEffect.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <cmath>

namespace {

// Built on first use, so it exists before the first minion registers, whatever the order of static
// initialisation.
TIDHashTable<TEntMinion>& MinionTable() {
    static TIDHashTable<TEntMinion> table(1, kEntityTableLog2Size, kEntityTableLog2Size, false);
    return table;
}

constexpr float kSightingPeriod = 0.5f;
const TTime kDesertionRollPeriod = TTime::MakeSecondsFromInt(30);

// Null for an entity without a player as well as for a player without statistics, so callers test
// the result.
TEmpireStats* StatsOf(const TEntity* entity) {
    TPlayer* player = entity->GetPlayer();
    return player ? player->GetEmpireStats() : nullptr;
}

// The bar shows henchmen and the other minions apart.
void RequestMinionCountRefresh(const TEntity* minion) {
    if (TWorldGuiController* controller = GetGameGuiController())
        controller->mRefreshFlags |=
            minion->IsKindOf(ET_Henchman) ? TWorldGuiController::RefreshHenchmen : TWorldGuiController::RefreshMinions;
}

// An entity without a player counts as being on green alert.
int32_t AlertStatusOf(const TEntity* entity) {
    TPlayer* player = entity->GetPlayer();
    return player ? player->GetAlertStatus() : TPlayer::AlertGreen;
}

// By class (Basic, Henchman, Military, Science, Social) and alert status.
const MinionDamageResponse kResponses[kMinionClassCount][3] = {{kResponseFight, kResponseFight, kResponseFight},
                                                               {kResponseFight, kResponseFight, kResponseFight},
                                                               {kResponseFight, kResponseFight, kResponseFight},
                                                               {kResponseFlee, kResponseFlee, kResponseFight},
                                                               {kResponseFlee, kResponseFight, kResponseFight}};

} // namespace

// Values out of range are replaced before the table is indexed. Class -1, a minion without a
// description, answers as Basic and so fights at each status. Row 3 flees at status 1 and fights
// at status 2.
MinionDamageResponse GetMinionDamageResponse(int32_t minionClass, int32_t alertStatus) {
    if (minionClass < 0 || minionClass >= kMinionClassCount) minionClass = MinionClassBasic;
    if (alertStatus < 0 || alertStatus > 2) alertStatus = 0;
    return kResponses[minionClass][alertStatus];
}

// Copies the pointers out, so the caller can create or remove minions while walking the list
// without disturbing the table. The list owns nothing: a minion deleted meanwhile must not be used
// through it.
std::vector<TEntMinion*> GetMinionsInTableOrder() {
    std::vector<TEntMinion*> minions;
    MinionTable().ForEach([&minions](TEntMinion* minion) { minions.push_back(minion); });
    return minions;
}

TEntMinion::TEntMinion(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                       uint32_t id)
    : TEntCharacter(position, orientation, description, id) {
    // The base constructor has already taken the ID, which is the table's key.
    MinionTable().Insert(this);
}

// Removal happens before the base destructor runs, while the minion can still give its ID.
TEntMinion::~TEntMinion() { MinionTable().Remove(this); }

const TEntMinionDescription* TEntMinion::GetMinionDescription() const {
    return ClassCast<const TEntMinionDescription>(GetDescription());
}

int32_t TEntMinion::GetMinionClass() const {
    const TEntMinionDescription* description = GetMinionDescription();
    // -1 lies outside the response table. GetMinionDamageResponse turns it into Basic,
    // JoinNearbyFight lets it take part, and GetHostility gives it no hostile tags.
    return description ? description->GetMinionClass() : -1;
}

// --- Life in the game ---

void TEntMinion::AddToGame(TPlayer* player) {
    // The base takes the player first; the statistics below are found through that player.
    TEntCharacter::AddToGame(player);
    EnsureCharacterStateIndicator(this);
    if (TEmpireStats* stats = StatsOf(this)) stats->AddMinion();
    // A loaded minion keeps the access level its record holds (a deserter's
    // 2, one walked out of a room under demolition).
    if (!IsLoadingSavedGame()) SetAccessLevel(1);
    // 0 asks for the default hat of the description.
    if (!IsLoadingSavedGame()) SetHat(0);
    const TEntMinionDescription* description = GetMinionDescription();
    size_t routeLength = description ? description->mAdvancementRoute.size() : 0;
    // One entry per route entry first; a training completed outside the
    // route (a Basic minion's torture training) adds one behind them, so a
    // saved array may be longer and is kept as it was read.
    if (mAdvancementProgress.size() < routeLength) {
        // A new minion with too few entries starts over, and its scheme goes back to -1 because
        // the index would point into the cleared list. A loaded one keeps what it read and gets
        // the rest at 0: with a route of three and one entry read, entries 1 and 2 are added.
        if (!IsLoadingSavedGame()) {
            mAdvancementProgress.clear();
            mCurrentAdvancementScheme = -1;
        }
        // The description cannot be null here, as without one routeLength is 0 and this branch is
        // not entered.
        for (size_t i = mAdvancementProgress.size(); i < routeLength; ++i)
            mAdvancementProgress.push_back({description->mAdvancementRoute[i], 0.0f});
    }
    RequestMinionCountRefresh(this);
    // A disloyal minion rolls to desert at most once every 30 seconds from
    // its last roll; one read from a level file goes on from the roll its
    // record holds (a record without it, an older save's, waits from now).
    if (!mDesertionRollRead) mLastDesertionRoll = GetGameTimer().GetFrameTime();
    // The flag serves one entry into the game; if the minion is added again later, its wait starts
    // from that moment.
    mDesertionRollRead = false;
}

void TEntMinion::MarkAddedToGame() {
    TEntCharacter::MarkAddedToGame();
    ReplanAdvancement();
}

void TEntMinion::MarkRemovedFromGame() {
    TEntCharacter::MarkRemovedFromGame();
    ReplanAdvancement();
}

void TEntMinion::ReplanAdvancement() {
    TPlayer* player = GetPlayer();
    // Both callers let the base change the minion's state first, so the player plans with the new
    // state.
    if (player && HasWorldGrid()) player->BalanceMinionTypes();
}

void TEntMinion::Destroy() {
    // Without this test a second call would take the minion off the empire's count twice.
    if (IsDestroyed()) return;
    RequestMinionCountRefresh(this);
    MiniMapAddBlip(kMiniMapBlipMinionKilled, GetPosition());
    // The order and the count are settled before the base destroys the entity, while the minion
    // still has its player and its place in the order.
    LeaveOrder();
    if (TEmpireStats* stats = StatsOf(this)) stats->RemoveMinion();
    TEntCharacter::Destroy();
}

void TEntMinion::Process() {
    if (!IsIncapacitated() && IsInGame()) {
        float step = GetGameTimer().GetFrameStepSeconds();
        // With a step of 0.125 seconds the period of 0.5 falls to 0 in four frames and the fifth
        // runs the check. A step of 0 never triggers it, and a long frame triggers it once, since
        // the remainder is dropped.
        if (mSecondsUntilProcessSightings >= step) {
            mSecondsUntilProcessSightings -= step;
        } else {
            mSecondsUntilProcessSightings = kSightingPeriod;
            // The period has restarted by now, so a locked minion skips this check and waits a
            // full period for the next.
            if (!mOrderLocked || RunsSightingsWhileLocked()) {
                if (TMinionOrderManager* manager = GetMinionOrderManager()) manager->ProcessSightings(this);
                // Asked again because handling the sightings may have taken the minion out of the
                // game.
                if (IsInGame()) JoinNearbyFight();
            }
        }
    }
    if (IsActive()) {
        // Incapacitated minions are counted too, as this stands outside the test above.
        if (TEmpireStats* stats = StatsOf(this)) stats->AddMinionScales(this);
        if (IsIncapacitated()) MiniMapAddBlip(kMiniMapBlipMinionIncapacitated, GetPosition());
    }
    TEntCharacter::Process();
}

// --- Orders ---

void TEntMinion::SetOrder(TMinionOrder* order) {
    // Null is a valid argument and just leaves the current order. The old order is unassigned
    // before the new one is stored, so the minion is never held to two.
    LeaveOrder();
    mOrder = order;
}

void TEntMinion::LeaveOrder() {
    if (!mOrder) return;
    TMinionOrder* order = mOrder;
    // Cleared before the manager is called, so that if unassigning leads back here the second call
    // finds no order and returns.
    mOrder = nullptr;
    if (TMinionOrderManager* manager = GetMinionOrderManager()) manager->UnassignMinion(this, order);
}

int32_t TEntMinion::GetCurrentOrderPriority() const {
    if (!mOrder) return kPriorityNoOrder;
    // A boost outweighs the priority the order was assigned with. The limits 1300 and 1400 used
    // for attacks are compared with this result.
    if (mOrder->IsBoosted()) return kPriorityBoosted;
    return mOrder->GetAssignedPriority();
}

TString TEntMinion::GetCurrentOrderName() const { return mOrder ? mOrder->GetName() : TString("None"); }

TString TEntMinion::GetStatusText() {
    if (mOrder) return mOrder->GetStatusText(this);
    return TEntCharacter::GetStatusText();
}

// --- Damage, attacks and fights ---

void TEntMinion::TakeDamageFrom(float amount, int32_t scale, TEntity* attacker, bool ignite) {
    // While the protection is on, AdjustAttribute throws losses away. It is lifted for the length
    // of the hit so that losses made through that method count, then put back as it was.
    bool protectedByTerror = mTerrorTacticsProtection;
    mTerrorTacticsProtection = false;
    TEntCharacter::TakeDamageFrom(amount, scale, attacker, ignite);
    mTerrorTacticsProtection = protectedByTerror;
    // Tested after the damage, because the hit itself may have incapacitated the minion or taken
    // it out of the game.
    if (mOrderLocked || IsIncapacitated() || !IsInGame() || !attacker) return;
    if (auto* character = dynamic_cast<TEntCharacter*>(attacker)) {
        // A character that hurts the minion while aiming at someone else gets no answer.
        if (character->GetTarget() == this) RespondToAttack(attacker);
    } else if (attacker->IsKindOf(ET_BuildingBlock)) {
        RespondToAttack(attacker);
    }
}

// The attacker is a character or a building block (a gun, a trap); the
// orders hold it counted.
TMinionOrder* TEntMinion::RespondToAttack(TEntity* attacker) {
    TMinionOrderManager* manager = GetMinionOrderManager();
    if (!manager || !attacker) return nullptr;
    int32_t priority = GetCurrentOrderPriority();
    TMinionOrder* order = nullptr;
    if (GetMinionDamageResponse(GetMinionClass(), AlertStatusOf(this)) == kResponseFight) {
        // Fighting gives way to orders from 1300 up, fleeing to those from 1400 up: at 1350 a
        // minion that flees drops its work and one that fights carries on. CanEngage comes last
        // since it may have to search the grid. A fighter that cannot engage gets no order at all;
        // it does not flee instead.
        if (priority < 1300 && CanEngage(attacker)) order = new TAttackOrder(attacker);
    } else if (priority < 1400) {
        order = new TRunAwayOrder(attacker);
    }
    if (order) manager->AssignMinion(this, order);
    return order;
}

bool TEntMinion::CanEngage(TEntity* target) {
    TWorldLayout& grid = GetWorldGrid();
    const TVector3& position = target->GetPosition();
    // Halving and rounding turns a position into a tile index, so a tile is 2 units wide and
    // centred on even coordinates. An x of 7.2 gives 3.6 and so tile 4, which spans 7 to 9.
    TGridTile* tile = grid.GetTile(int(std::lround(position.x * 0.5f)), int(std::lround(position.y * 0.5f)));
    if (!tile) return false;
    // A target standing in a solid tile can't be walked to, so the nearest free tile stands in for
    // it. If there is none, the target cannot be engaged, even by a weapon in range.
    if (tile->IsSolid()) tile = grid.FindNearestFreeTile(position, position, 2);
    if (!tile) return false;
    if (TEntWeapon* weapon = FindLongRangeWeapon()) {
        float dx = position.x - GetPosition().x, dy = position.y - GetPosition().y;
        // Within range no route is needed. Squares are compared to spare the root and height is
        // ignored: at a range of 10, offsets of 6 and 7 give 85, which is below 100.
        if (dx * dx + dy * dy < weapon->GetRange() * weapon->GetRange()) return true;
    }
    // The connection is judged by the minion's own access level, so one that another minion could
    // use may not count here.
    return grid.ArePositionsConnected(GetPosition(), tile->mCentre, GetAccessLevel());
}

TMinionOrder* TEntMinion::JoinNearbyFight() {
    // The same limit as for fighting back, so a sighting does not pull a minion off an order that
    // an attack would not.
    if (GetCurrentOrderPriority() >= 1300) return nullptr;
    int32_t minionClass = GetMinionClass();
    if (minionClass != MinionClassBasic && minionClass != MinionClassHenchman && minionClass != MinionClassMilitary &&
        minionClass != -1)
        return nullptr;
    TMinionOrderManager* manager = GetMinionOrderManager();
    if (!manager) return nullptr;
    // The first fight that passes the tests is taken, in the order of the character list and not
    // by distance.
    for (TEntCharacter* character : GetAllCharacters()) {
        TEntCharacter* target = character->GetTarget();
        if (!target) continue;
        bool ours = character->GetPlayer() == GetPlayer();
        // Exactly one of the two must belong to the minion's player. Two of ours, or two outsiders
        // fighting each other, are passed over.
        if (ours == (target->GetPlayer() == GetPlayer())) continue;
        TEntCharacter* outsider = ours ? target : character;
        // The outsider has to be attacking itself, even when it was found as the target of one of
        // ours. The sight and engagement tests come last, after the simple state tests have
        // thinned out the candidates.
        if (outsider->GetCharacterTag() != 0 || outsider->GetCombatState() != kCombatAttacking ||
            !outsider->IsActive() || !outsider->IsInGame() || !CanSee(outsider) || !CanEngage(outsider))
            continue;
        TMinionOrder* order = CreateTargetCharacterOrder(kOrderAttack, outsider);
        manager->AssignMinion(this, order);
        return order;
    }
    return nullptr;
}

bool TEntMinion::IsHostileTo(const TEntCharacter* character) const { return GetHostility().Against(character); }

TEntMinion::THostility TEntMinion::GetHostility() const {
    THostility hostility;
    hostility.mPlayer = GetPlayer();
    // Untagged characters of other players are left alone on green alert, and therefore also by a
    // minion without a player.
    hostility.mToOtherPlayers = AlertStatusOf(this) != TPlayer::AlertGreen;
    int32_t minionClass = GetMinionClass();
    // The three classes that join fights are hostile to tags 1 and 2, and Social alone to tag 3.
    // Science is hostile to no tag.
    hostility.mToTag[1] = hostility.mToTag[2] =
        minionClass == MinionClassBasic || minionClass == MinionClassHenchman || minionClass == MinionClassMilitary;
    hostility.mToTag[3] = minionClass == MinionClassSocial;
    return hostility;
}

bool TEntMinion::WantsToDesert() {
    if (mForceDesert) return true;
    // A loyalty of 1 or more rules out a roll, and the time of the last roll stays untouched.
    if (GetScale(AttributeLoyalty) >= 1.0f) return false;
    TTime now = GetGameTimer().GetFrameTime();
    if (now - mLastDesertionRoll <= kDesertionRollPeriod) return false;
    // The wait starts again whatever the roll gives, so asking more often does not raise the
    // chance. At exactly 30 seconds the minion still waits.
    mLastDesertionRoll = now;
    // Dividing by 2 to the power of 32 brings the number below 1, so each roll has a chance of one
    // in twenty. Over ten rolls, at least five minutes, that comes to about 40 percent.
    return double(GetGameRandom().iRand32()) * (1.0 / 4294967296.0) < 0.05;
}

void TEntMinion::Incapacitate(int32_t reason) {
    const TEntMinionDescription* description = GetMinionDescription();
    // The order has to be looked at here, since LeaveOrder below drops it. The bonus needs reason
    // 0 and a minion on its way to desert.
    if (reason == 0 && mOrder && mOrder->GetOrderType() == kOrderDesertion && description) {
        std::vector<TEntity*> nearby;
        GetWorldGrid().FindEntitiesInRadius(GetPosition(), description->mDesertionDeathBonusRadius, ET_Minion, nearby);
        for (TEntity* entity : nearby)
            if (auto* minion = dynamic_cast<TEntMinion*>(entity))
                minion->AdjustAttribute(description->mDesertionDeathBonusScale,
                                        description->mDesertionDeathBonusAmount);
    }
    LeaveOrder();
    TEntCharacter::Incapacitate(reason);
}

void TEntMinion::AdjustAttribute(int index, float amount) {
    if (index < 0 || index >= kAttributeCount) return;
    // An avatar of loyal workers makes loyalty grow faster and fall slower.
    if (index == kScaleLoyalty && GetPlayer())
        amount *= amount > 0.0f ? GetPlayer()->GetLoyalWorkersIncrease() : GetPlayer()->GetLoyalWorkersReduction();
    // Terror tactics protection blocks losses on each attribute, while gains still pass.
    if (amount <= 0.0f && mTerrorTacticsProtection) return;
    TEntCharacter::AdjustAttribute(index, amount);
}

void TEntMinion::OnRouteFailed() {
    TEntCharacter::OnRouteFailed();
    // A minion in the middle of an interaction keeps its order despite the failed route.
    if (!IsInteracting()) LeaveOrder();
}

void TEntMinion::DisableBehaviour() {
    TEntCharacter::DisableBehaviour();
    // If the minion is already locked, by an earlier disable or by SetOrderLocked, its order is
    // left alone.
    if (!mOrderLocked) {
        LeaveOrder();
        mOrderLocked = true;
    }
}

void TEntMinion::EnableBehaviour() {
    TEntCharacter::EnableBehaviour();
    // The lock stays while disables are outstanding. Once none are, it is released even if
    // SetOrderLocked had set it.
    if (mBehaviourDisabledCount <= 0) mOrderLocked = false;
}

bool TEntMinion::ShouldEndInteraction() {
    TEntObject* object = dynamic_cast<TEntObject*>(mInteractionObject);
    // Without an object, or with a slot index out of range, the base alone decides.
    if (object && mInteractionSlotIndex >= 0 && mInteractionSlotIndex < object->GetSlotCount()) {
        TInteractionSlot* slot = object->GetInteractionSlot(mInteractionSlotIndex);
        if (slot && slot->GetReason() == Training && !slot->CanTrain(this)) return true;
    }
    return TEntCharacter::ShouldEndInteraction();
}

bool TEntMinion::CanNoticeSensor(TEntity* sensor) {
    auto* asSensor = dynamic_cast<TEntSensor*>(sensor);
    TEntSensorDescription* description = asSensor ? asSensor->GetSensorDescription() : nullptr;
    int32_t scale = description ? description->mCheckScale : -1;
    // A sensor that names no scale, or has no description, leaves the fraction at 0 and so gives
    // an even chance.
    float maximum = scale >= 0 ? GetAttributeMax(scale) : 0.0f;
    float fraction = maximum > 0.0f ? std::fmin(GetScale(scale) / maximum, 1.0f) : 0.0f;
    // The fraction is added to a base of one half. A scale of 20 out of 100 gives 0.7, and from
    // half of the maximum upwards noticing is certain and no random number is drawn.
    float p = fraction + 0.5f;
    if (p >= 1.0f) return true;
    return double(GetGameRandom().iRand32()) * (1.0 / 4294967296.0) < p;
}

void TEntMinion::OnAlertStatusChanged(int32_t status) {
    // The argument is the new status. The comparison needs the player to hold the old one still
    // when it makes this call.
    if (status < AlertStatusOf(this)) SetTarget(nullptr);
    if (status == TPlayer::AlertRed)
        SetMovementFlags(kMoveOnRedAlert);
    else
        ClearMovementFlags(kMoveOnRedAlert);
}

// --- Hat ---

TEntItem* TEntMinion::GetHat() const { return FindInventoryItem(ItemHat); }

void TEntMinion::SetHat(uint32_t descriptionID) {
    const TEntMinionDescription* description = GetMinionDescription();
    // Without a description, or with no default set, the ID stays 0 and the call just takes the
    // hat off.
    if (descriptionID == 0 && description) descriptionID = description->mDefaultHatID;
    TEntItem* hat = GetHat();
    // A minion already wearing the wanted hat keeps it, which spares destroying and creating the
    // same item.
    if (hat && hat->GetDescription() && hat->GetDescription()->GetDescriptionID() == descriptionID && descriptionID)
        return;
    if (hat) {
        // Taken out of the inventory before it is destroyed, so the inventory does not keep a
        // destroyed item.
        DropInventoryItem(hat);
        hat->Destroy();
    }
    if (descriptionID == 0) return;
    auto* created = dynamic_cast<TEntItem*>(CreateEntityAtOrigin(descriptionID, NewEntityID()));
    // The old hat is gone by now, so an ID that yields no item leaves the minion bareheaded.
    if (!created) return;
    created->AddToGame(GetPlayer());
    // The creation reference is the game's: Destroy gives it back.
    AddInventoryItem(created, 0, TEntItem::CarriedInHand);
    // The hat was added as an item in the hand; stowing it frees the hand again.
    StowHeldItem(created);
}

// --- Training ---

void TEntMinion::IncreaseTraining(float amount) {
    TEntObject* object = dynamic_cast<TEntObject*>(mInteractionObject);
    // A scheme of -1 means no training is under way. The upper bound guards the index used below.
    if (!object || mCurrentAdvancementScheme < 0 || mCurrentAdvancementScheme >= int32_t(mAdvancementProgress.size()))
        return;
    if (mInteractionSlotIndex < 0 || mInteractionSlotIndex >= object->GetSlotCount()) return;
    TInteractionSlot* slot = object->GetInteractionSlot(mInteractionSlotIndex);
    // The slot is asked on each call, so progress stops as soon as it can no longer train this
    // minion. No upper limit is applied here.
    if (slot && slot->CanTrain(this)) mAdvancementProgress[size_t(mCurrentAdvancementScheme)].mProgress += amount;
}

void TEntMinion::CompleteAdvancement(uint32_t descriptionID) {
    const TEntMinionDescription* description = GetMinionDescription();
    if (description) {
        const auto& route = description->mAdvancementRoute;
        for (size_t i = 0; i < route.size(); ++i) {
            // The first matching route entry counts. An ID outside the route, or one whose
            // progress entry is not there yet, falls through to the append at the end.
            if (route[i] != descriptionID) continue;
            if (i < mAdvancementProgress.size()) {
                mAdvancementProgress[i].mProgress = 101.0f;
                return;
            }
            break;
        }
    }
    mAdvancementProgress.push_back({descriptionID, 101.0f});
}

// --- Record ---

TError TEntMinion::Save(TAsciiOutFilter& out) {
    TError result = TEntCharacter::Save(out);
    TRecordText text(out);
    // Entries carry no index; their position among these lines is their index on loading, so they
    // must be written in order.
    for (const TAdvancementProgress& entry : mAdvancementProgress)
        text << "AdvancementProgress=" << entry.mProgress << ',' << unsigned(entry.mScheme) << '\n';
    if (mOrder) text << "MinionOrderID=" << int(mOrder->GetOrderID()) << '\n';
    text << "CurrentAdvancementScheme=" << int(mCurrentAdvancementScheme)
         << "\nSecondsUntilProcessSightings=" << mSecondsUntilProcessSightings
         << "\nOrderPreconditionsSatisfied=" << (mOrderPreconditionsSatisfied ? "true" : "false")
         << "\nOrderLocked=" << (mOrderLocked ? "true" : "false")
         << "\nForceDesert=" << (mForceDesert ? "true" : "false") << '\n';
    WriteExactGameTimeAge(&out, "LastDesertionRoll", mLastDesertionRoll);
    // The dashes close the minion's part of the record, so a new key has to be written above them.
    text << "-----\n";
    return result;
}

TError TEntMinion::Load(TAsciiInFilter& filter) {
    TError result = TEntCharacter::Load(filter);
    const TEntMinionDescription* description = GetMinionDescription();
    bool schemeRead = false;
    for (;;) {
        // The case labels below are positions in this list, with the terminator at 0. A new
        // keyword goes at the end and raises the count of 9.
        int key = MatchKeyword(&filter, 9, "---", "AdvancementProgress", "MinionOrderID", "CurrentAdvancementScheme",
                               "SecondsUntilProcessSightings", "OrderPreconditionsSatisfied", "OrderLocked",
                               "ForceDesert", "LastDesertionRoll");
        if (key < 0) break;
        switch (key) {
        case 1: {
            size_t index = mAdvancementProgress.size();
            TAdvancementProgress entry{0, 0.0f};
            // The route supplies the ID when the line holds a progress alone: a second line with
            // just 45 becomes 45 towards route entry 1.
            if (description && index < description->mAdvancementRoute.size())
                entry.mScheme = description->mAdvancementRoute[index];
            const TKeywordString& line = GetKeywordLine();
            int next = line.FindSubstring("=") + 1;
            float progress = 0.0f;
            uint32_t scheme = 0;
            if (line.ReadNextNumber(&progress, &next, next)) entry.mProgress = progress;
            if (line.ReadNextNumber(&scheme, &next, next)) entry.mScheme = scheme;
            mAdvancementProgress.push_back(entry);
            break;
        }
        case 2: {
            int32_t id = 0;
            TMinionOrderManager* manager = GetMinionOrderManager();
            // The order is looked up at once, so the orders must have been read before the
            // minions.
            TMinionOrder* order = ReadKeywordInteger(id) && manager ? manager->FindOrder(id) : nullptr;
            // The minion keeps only an order that holds it: a deleted one
            // goes when the load ends, and one that does not list the minion
            // would not tell it when it went; either would be read freed.
            if (order && (order->IsDeleted() || !order->ListsMinion(GetEntityID()))) {
                ReportKeywordError("\"MinionOrderID\" %d names an order that is deleted or does not hold the minion; "
                                   "the minion is read without an order",
                                   int(id));
                order = nullptr;
            }
            mOrder = order;
            if (order)
                if (TEmpireStats* stats = StatsOf(this)) stats->AddOrderActivity(order->GetOrderType());
            break;
        }
        case 3: schemeRead = ReadKeywordInteger(mCurrentAdvancementScheme) || schemeRead; break;
        case 4: ReadKeywordFloat(mSecondsUntilProcessSightings); break;
        case 5: mOrderPreconditionsSatisfied = ReadRecordBool(); break;
        case 6: mOrderLocked = ReadRecordBool(); break;
        case 7: mForceDesert = ReadRecordBool(); break;
        case 8:
            mLastDesertionRoll = ReadExactGameTimeAge();
            mDesertionRollRead = true;
            break;
        default: break;
        }
    }
    // Checked after the loop because progress entries may follow the index in the record. -1 is
    // valid and means no scheme.
    if (mCurrentAdvancementScheme < -1 || mCurrentAdvancementScheme >= int32_t(mAdvancementProgress.size())) {
        if (schemeRead)
            ReportKeywordError("\"CurrentAdvancementScheme\" %d is not an entry of the advancement progress",
                               mCurrentAdvancementScheme);
        mCurrentAdvancementScheme = -1;
    }
    return result;
}

// --- Description ---

TEntMinionDescription::TEntMinionDescription()
    : mMinionManagementIconName("GUI_InGame_MinionManagement_CellWorker_01") {}

int32_t TEntMinionDescription::GetMinionTypeIndex() const {
    // An ID that matches no type gives -1, which is not remembered as an answer, so it is looked
    // up again on each call.
    if (mTypeIndex < 0) mTypeIndex = GetMinionTypeIndexOfDescriptionID(GetDescriptionID());
    return mTypeIndex;
}

TError TEntMinionDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntCharacterDescription::ReadAscii(filter);
    // The base read may have changed the ID, so the cached index is dropped.
    mTypeIndex = -1;
    // The first line of a list in this read clears what an earlier read left, and further lines
    // append. A route of 5 and 6 followed by a read that names 7 ends as 7 alone; a read without
    // the keyword keeps the old list.
    bool routeReplaced = false, armamentReplaced = false;
    for (;;) {
        // This list has no terminator entry, so the case labels start at 0 with the first real
        // keyword.
        int key = MatchKeyword(&filter, 20, "DesertionDeathBonusRadius", "DesertionDeathBonusAmount",
                               "DesertionDeathBonusScale", "DefaultHatID", "DefaultArmamentID", "AdvancementLevel",
                               "AdvancementSchemeType", "AdvancementRoute", "MinionManagementIconName",
                               "MinionManagementBoxGeometry", "MinionManagementPosDummy", "CashPotentialPercentage",
                               "PlottingBenefit", "RegionalHeatPenalty", "RegionalHeatBenefit", "ChanceOfPerishing",
                               "PerishModifier", "AOITimeModifier", "AOIHeatModifier", "InfoModifier");
        if (key < 0) break;
        switch (key) {
        case 0: ReadKeywordFloat(mDesertionDeathBonusRadius); break;
        case 1: ReadKeywordFloat(mDesertionDeathBonusAmount); break;
        case 2: mDesertionDeathBonusScale = TEntBuildingBlock::AttributeFromName(RecordValueText()); break;
        case 3: mDefaultHatID = ReadRecordUnsigned(); break;
        case 4:
            if (!armamentReplaced) mDefaultArmamentIDs.clear();
            armamentReplaced = true;
            mDefaultArmamentIDs.push_back(ReadRecordUnsigned());
            break;
        case 5: ReadKeywordInteger(mAdvancementLevel); break;
        case 6: mAdvancementSchemeType = GetMinionClassIndexByName(RecordValueText()); break;
        case 7:
            if (!routeReplaced) mAdvancementRoute.clear();
            routeReplaced = true;
            mAdvancementRoute.push_back(ReadRecordUnsigned());
            break;
        case 8: mMinionManagementIconName = RecordValueText(); break;
        case 9: mMinionManagementBoxGeometry = RecordValueText(); break;
        case 10: mMinionManagementPosDummy = RecordValueText(); break;
        case 11: ReadKeywordInteger(mCashPotentialPercentage); break;
        case 12: ReadKeywordInteger(mPlottingBenefit); break;
        case 13: ReadKeywordInteger(mRegionalHeatPenalty); break;
        case 14: ReadKeywordInteger(mRegionalHeatBenefit); break;
        case 15: ReadKeywordInteger(mChanceOfPerishing); break;
        case 16: ReadKeywordInteger(mPerishModifier); break;
        case 17: ReadKeywordInteger(mAOITimeModifier); break;
        case 18: ReadKeywordInteger(mAOIHeatModifier); break;
        case 19: ReadKeywordInteger(mInfoModifier); break;
        }
    }
    return result;
}

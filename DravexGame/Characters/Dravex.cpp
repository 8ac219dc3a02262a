/*
 * Runs the player's avatar: its standing cheer, gloating at captured agents, murders, evacuation
 * through a depot, witnessing torture and its idle behaviour. Process calls these steps in a fixed
 * order each frame; a step typically queues an action or two and returns, then takes up the next
 * stage once HasActions is false again. Gloat and murder share one state, mGloatState, so setting
 * or dropping a gloat target and ending a murder both reset it. Agents, victims and orders are
 * held by counted references, while depots and torture objects are kept as entity IDs and looked
 * up when needed. Load reads IDs, and PostLoad turns those of held entities and orders into
 * references.
 */
#include "DravexGame/Characters/Dravex.h"

#include "DravexGame/System/RecordText.h"
#include "DravexGame/WorldMap/IslandTransfer.h"
#include "DravexGame/AI/Minion/MinionOrder.h"
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/Orders/CheerOrder.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/AvatarActions.h"
#include "DravexGame/Characters/CrawlActions.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/EntityTargetActions.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/GloatComboIndicator.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/CameraViewCone.h"
#include "DravexGame/Entities/Depot.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameEvent.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/HoldingCell.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/GUI/Dialogs/MessageBoxes.h"
#include "DravexGame/WorldMap/LawAgency.h"
#include "DravexGame/AI/AreaEffect.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/StringTable.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/RoomDescription.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/General/CommandQueue.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

TCVar<float> GloatComboBonus(
    "GloatComboBonus",
    "Repeated successful gloating at a captured agent will increase the notoriety bonus by this percentage.", 5.0f);
TCVar<float> GloatComboTimeout("GloatComboTimeout", "Gloat combos must be re-ordered within this period.", 2.0f);
TCVar<float> GloatComboEscapeChance(
    "GloatComboEscapeChance",
    "Each successful gloat increase the target's free escape attempt probability by this percentage.", 10.0f);

namespace {

const TEventID kDravexDead("EVENT_DRAVEX_DEAD");
const TEventID kDravexGloating("EVENT_DRAVEX_GLOATING");

uint32_t AnimID(const char* name) { return TResource::StrToID(name); }

// The live cheer order a saved ID names, or none: the avatar cancels what it
// holds when it goes, and an order of another kind (a door's guard order,
// which its door holds by a plain reference) would be cancelled, and freed,
// under its holder. Any other ID is dropped; the avatar makes its own cheer
// again when it needs one.
TMinionOrder* LoadedCheerOrder(TMinionOrderManager& manager, uint32_t id) {
    auto* cheer = dynamic_cast<TCheerOrder*>(id ? manager.FindOrder(int32_t(id)) : nullptr);
    return cheer && !cheer->IsDeleted() ? cheer : nullptr;
}

// "gloat01" .. "gloat03".
uint32_t GloatAnimation() {
    char name[] = "gloat0";
    name[5] = char('1' + PickGameRandomIndex(3));
    return AnimID(name);
}

// The command behind the evacuation question: one for the whole program,
// refilled before each question. It holds entity IDs and looks both up
// when the player answers, so an avatar or depot gone meanwhile is skipped.
class TConfirmEvacuationCommand : public TCommand {
public:
    // Overwrites the IDs of an earlier question, so an answer applies to the pair filled in last.
    void Fill(uint32_t avatarID, uint32_t depotID) {
        mAvatarID = avatarID;
        mDepotID = depotID;
    }
    // Runs on the player's yes. It only marks the transfer as confirmed; the walk into the depot
    // and the departure follow from Evacuate in later frames.
    void Execute() override {
        auto* avatar = dynamic_cast<TEntDravex*>(FindEntity(mAvatarID));
        TEntity* depot = FindEntity(mDepotID);
        if (avatar && !avatar->IsDestroyed() && depot && !depot->IsDestroyed()) avatar->ConfirmTransfer(depot);
    }

private:
    uint32_t mAvatarID = 0, mDepotID = 0;
};

// A static object outlives each message box, so the pointer handed to the box stays valid however
// late the answer comes.
TConfirmEvacuationCommand& EvacuationCommand() {
    static TConfirmEvacuationCommand command;
    return command;
}

// The signed angle from the character's facing to the point.
float FacingAngleTo(const TEntCharacter* character, const TVector3& point) {
    // Heading 0 faces along positive y, since the facing vector is (sin, cos); a heading of a
    // quarter turn faces along positive x.
    float heading = character->GetHeading();
    return SignedAngleTo(character->GetPosition(), point, TVector3(std::sin(heading), std::cos(heading), 0.0f));
}

// Compares squares, which saves a root, and ignores height: two points one above the other count
// as near. A distance equal to the limit counts too.
bool NearInPlane(const TVector3& a, const TVector3& b, float distance) {
    float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy <= distance * distance;
}

} // namespace

// --- Description ---

TError TEntDravexDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntCharacterDescription::ReadAscii(filter);
    // The base class has read its own keys by now. The loop takes the four keys below in any order
    // and ends at the first line that is none of them. The case numbers are the positions of the
    // words in the MatchKeyword call, so both must change together.
    for (;;) {
        int key =
            MatchKeyword(&filter, 4, "MurderBonusEffect", "BonusAbilityType", "BonusAbilityModifier", "MurderedAni");
        if (key < 0) break;
        switch (key) {
        case 0:
            // The key opens the definition's block; a second one replaces it.
            delete mMurderBonusEffect;
            mMurderBonusEffect = new TAreaEffectDefinition(false, 0.0f, 1000000.0f);
            mMurderBonusEffect->Load(filter);
            break;
        case 1: {
            const char* word = RecordValueText();
            // The comparison ignores case. A word that is neither of the first two, misspelt or
            // empty, falls through to the cash incentive without an error.
            mBonusAbilityType = strcasecmp(word, "LoyalWorkers") == 0      ? kBonusLoyalWorkers
                                : strcasecmp(word, "ShortStayAgents") == 0 ? kBonusShortStayAgents
                                                                           : kBonusCashIncentive;
            break;
        }
        case 2:
            // The record holds a percentage and the field a fraction: 25 is stored as 0.25. The
            // division is skipped when the number could not be read, so the earlier value is not
            // scaled a second time.
            if (ReadKeywordFloat(mBonusAbilityModifier)) mBonusAbilityModifier /= 100.0f;
            break;
        case 3: mMurderedAni = TResource::StrToID(RecordValueText()); break;
        default: break;
        }
    }
    return result;
}

TEntDravexDescription::~TEntDravexDescription() { delete mMurderBonusEffect; }

// --- Avatar ---

TEntDravex::TEntDravex(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                       uint32_t id)
    : TEntCharacter(position, orientation, description, id), mIdealPosition(position) {}

TEntDravex::~TEntDravex() {
    // Destroy has normally let go of all of these already.
    StopMurderEffect();
    // The indicator is owned by a plain pointer; the fields below are counted references, which
    // HoldCounted gives back when it is passed null.
    delete mComboIndicator;
    HoldCounted(mCheerOrder, static_cast<TMinionOrder*>(nullptr));
    HoldCounted(mGloatCheerOrder, static_cast<TMinionOrder*>(nullptr));
    HoldCounted(mGloatTarget, static_cast<TEntAgent*>(nullptr));
    HoldCounted(mMurderVictim, static_cast<TEntMinion*>(nullptr));
    HoldCounted(mQueuedDirectControlOrder, static_cast<TEntity*>(nullptr));
}

TEntDravex* GetLocalDravex() {
    TPlayer* player = GetGameSession() ? GetGameSession()->GetLocalPlayer() : nullptr;
    // ID 0 stands for a player without an avatar.
    if (!player || !player->GetDravexEntityID()) return nullptr;
    return dynamic_cast<TEntDravex*>(FindEntity(player->GetDravexEntityID()));
}

// Filters out a depot that is gone or destroyed, but leaves the stored ID alone. Evacuate and Save
// both go through here, so neither acts on a dead depot.
TEntity* TEntDravex::GetTransferDepot() const {
    TEntity* depot = mTransferDepotID ? FindEntity(mTransferDepotID) : nullptr;
    return depot && !depot->IsDestroyed() ? depot : nullptr;
}

void TEntDravex::AddToGame(TPlayer* player) {
    TEntCharacter::AddToGame(player);
    // The avatar holds the quad it stands on. One read from a level holds
    // what its record holds: on its way somewhere that is another quad, and
    // out of the game (leaving or arriving) none.
    if (!HasQuadReservation() && IsInGame()) ReserveQuadAt(mPosition);
    mAccessLevel = 2;
}

void TEntDravex::MoveTo(const TVector3& point, float stayDuration) {
    // A temporary move leaves the ideal position at the last lasting destination; any other move
    // makes its target the new ideal position.
    if (!mTemporaryMove) mIdealPosition = point;
    TEntCharacter::MoveTo(point, stayDuration);
}

// Any reason except the forced one counts as death: health drops to zero and the reason becomes
// health, whichever scale ran out. The event is posted before the base class marks the avatar, and
// the check keeps a second call from posting it again. A forced incapacitation passes through with
// health untouched and no event.
void TEntDravex::Incapacitate(int32_t reason) {
    if (reason != kIncapacitatedForced) {
        if (!IsIncapacitated()) PostGameEvent(TGameEvent(kDravexDead, this, nullptr));
        SetScale(kScaleHealth, 0.0f);
        reason = kScaleHealth;
    }
    TEntCharacter::Incapacitate(reason);
}

// Cancels as well as releases, unlike HoldCounted with null, which would leave the order running
// for others who hold it. Cancel must come first, because Release may free the order. The field is
// passed by reference so that it ends up null.
void TEntDravex::DropOrder(TMinionOrder*& field) {
    if (!field) return;
    field->Cancel();
    field->Release();
    field = nullptr;
}

void TEntDravex::StopMurderEffect() {
    if (!mMurderEffect) return;
    // The effect is told to finish before the reference is given back, since the release may be
    // the last one.
    mMurderEffect->SetFinished();
    mMurderEffect->Release();
    mMurderEffect = nullptr;
}

// Gives the victim its own behaviour back and returns the state to idle. Without a victim it
// changes nothing, not even mGloatState, so callers that need the state reset in that case do it
// themselves. The victim's reference is released after the calls on it, which keeps the object
// alive for them.
void TEntDravex::EndMurder() {
    if (!mMurderVictim) return;
    mMurderVictim->ClearActions(0);
    mMurderVictim->EnableBehaviour();
    HoldCounted(mMurderVictim, static_cast<TEntMinion*>(nullptr));
    mGloatState = kGloatIdle;
    StopMurderEffect();
}

// Drops the gloat, the murder and the evacuation along with the queued actions, whatever the level
// passed in.
void TEntDravex::ClearActions(int level) {
    TEntCharacter::ClearActions(level);
    EndMurder();
    mTemporaryMove = false;
    // The cell must be closed before SetGloatTarget, which forgets the agent the cell is found by
    // and resets the state tested here. An interrupted gloat would otherwise leave the door open.
    if (mGloatState == kGloating) CloseGloatTargetsCell();
    // If the combo window is open, this pays the notoriety earned so far, so the combo count is
    // cleared after it.
    SetGloatTarget(nullptr);
    mGloatCombo = 0;
    mTransferDepotID = 0;
}

void TEntDravex::Destroy() {
    if (IsDestroyed()) return;
    DropOrder(mCheerOrder);
    // Also drops the gloat's cheer order and, inside a combo window, pays the combo. It has to run
    // while the avatar still holds its target.
    SetGloatTarget(nullptr);
    mTransferDepotID = 0;
    HoldCounted(mQueuedDirectControlOrder, static_cast<TEntity*>(nullptr));
    EndMurder();
    // The player's entry is cleared only if it names this avatar, so destroying another one does
    // not take the player's current avatar away.
    if (TPlayer* player = GetPlayer(); player && player->GetDravexEntityID() == GetEntityID())
        player->SetDravexEntityID(0);
    delete mComboIndicator;
    mComboIndicator = nullptr;
    TEntCharacter::Destroy();
}

TString TEntDravex::GetStatusText() {
    static const char* const kNames[4] = {"STATUS_DRAVEX1", "STATUS_DRAVEX2", "STATUS_DRAVEX3", "STATUS_DRAVEX4"};
    return LookupString(kNames[PickGameRandomIndex(4)]);
}

// Picks at random among the objects in the avatar's current room that have a usable free slot for
// being evil, each with the same odds, and queues the interaction. Outside a room, or with no such
// object, it does nothing.
void TEntDravex::ActEvil() {
    TGridTile* here = HasWorldGrid() ? WorldToTile(mPosition) : nullptr;
    TEntRoom* room = here ? here->GetRoom() : nullptr;
    if (!room) return;
    std::vector<TEntity*> found;
    GetWorldGrid().FindEntitiesOnTileList(room->GetTiles(), ET_Object, found);
    std::vector<TEntObject*> candidates;
    for (TEntity* entity : found)
        if (auto* object = dynamic_cast<TEntObject*>(entity); object && object->HasUsableFreeSlot(BeingEvil))
            candidates.push_back(object);
    if (candidates.empty()) return;
    TEntObject* object = candidates[size_t(PickGameRandomIndex(int(candidates.size())))];
    int32_t slot = 0;
    // The zero in slot is just a starting value; the index may be used only when the search
    // reports success.
    if (object->FindFreeInteractionSlot(BeingEvil, slot)) QueueInteract(object, slot);
}

// Keeps the ID rather than a pointer, so WitnessTorture can notice that the object has gone. The
// list is a queue whose front entry is the one being attended to.
void TEntDravex::AddTortureToWitness(TEntity* object) {
    if (object) mTortureToWitness.push_back(object->GetEntityID());
}

// --- Gloat ---

int32_t TEntDravex::GetComboNotoriety(int32_t combo) const {
    const TEntAgentDescription* description = mGloatTarget ? mGloatTarget->GetAgentDescription() : nullptr;
    float notoriety = description ? description->mNotorietyFromGloat : 0.0f;
    // The first gloat earns the plain amount and each further one adds GloatComboBonus percent of
    // it. With the default of 5, a base of 45 and a combo of 3, the result is 1.10 * 45 = 49.5,
    // cut to 49. Without a target or its description it is 0.
    return int32_t((1.0f + float(combo - 1) * GloatComboBonus * 0.01f) * notoriety);
}

float TEntDravex::GetEscapeChance() const {
    float smarts = mGloatTarget ? mGloatTarget->GetScale(kScaleSmarts) : 0.0f;
    // A percentage, not clamped. With the default bonus of 10, smarts of 50 and a combo of 2 it is
    // 5 + 10 + 20 = 35.
    return smarts * 0.1f + 10.0f + float(mGloatCombo) * GloatComboEscapeChance;
}

// Pays one sum for the whole combo, taken from its final count, not one per gloat. A target
// without a group, or whose group has no law agency, pays nothing.
void TEntDravex::PayComboNotoriety() {
    TEntAgentGroup* group = mGloatTarget ? mGloatTarget->GetGroup() : nullptr;
    if (TEntLawAgency* agency = group ? AsLawAgency(group->GetAgency()) : nullptr)
        agency->ChangeNotoriety(GetComboNotoriety(mGloatCombo));
}

void TEntDravex::SetGloatTarget(TEntAgent* target) {
    // Naming the same agent again inside the window keeps the combo and pays nothing yet, which is
    // how a combo grows: combo 1, same target again, combo 2. Changing to another target, or to
    // none, settles the combo first, while mGloatTarget still names the agent whose agency is
    // charged.
    if (mGloatState == kGloatComboWindow && mGloatTarget && mGloatTarget != target) {
        PayComboNotoriety();
        mGloatCombo = 0;
    }
    HoldCounted(mGloatTarget, target);
    DropOrder(mGloatCheerOrder);
    mGloatState = kGloatIdle;
}

// The outcome of one gloat, queued by Gloat to follow the avatar's animation. Either the agent
// gets away or the combo window opens for the next gloat.
void TEntDravex::ApplyGloatMechanics() {
    TEntAgent* target = mGloatTarget;
    if (!target) return;
    target->AdjustAttribute(kScaleEndurance, 1.0f);
    if (TEntAgentGroup* group = target->GetGroup()) group->AdjustAllModifiers(2, 1.0f);
    if (TEntHoldingCell* cell = GetImprisoningHoldingCell(target)) cell->CloseDoor();
    // Dividing by two to the 32nd turns the draw into a percentage; the product is formed in
    // double so that a large draw keeps its precision.
    float draw = float(double(GetGameRandom().iRand32()) * 100.0 / 4294967296.0);
    if (draw < GetEscapeChance()) {
        target->SetAgentFlags(kAgentEscapeSucceeded);
        // The state is still kGloating here and not the combo window, so SetGloatTarget pays
        // nothing: a successful escape forfeits the notoriety of the entire combo.
        SetGloatTarget(nullptr);
        mGloatCombo = 0;
    } else {
        mGloatState = kGloatComboWindow;
        mGloatTimeout = GloatComboTimeout;
    }
}

// --- Per frame ---

void TEntDravex::KeepOnlyHealthDamage() {
    for (int32_t scale = kScaleLoyalty; scale <= kScaleEndurance; ++scale) {
        float max = GetAttributeMax(scale);
        float loss = max - GetScale(scale);
        if (loss > 0.0f) {
            AdjustAttribute(kScaleHealth, -loss);
            SetScale(scale, max);
        }
    }
}

void TEntDravex::CloseGloatTargetsCell() {
    if (TEntHoldingCell* cell = mGloatTarget ? GetImprisoningHoldingCell(mGloatTarget) : nullptr) cell->CloseDoor();
}

// Keeps one unlimited salute order alive for as long as the avatar's behaviour is enabled. Process
// calls this before it returns for disabled behaviour; after that return the order could not be
// dropped.
void TEntDravex::KeepStandingCheer() {
    // Cheering needs minions and their orders.
    if (!GetMinionOrderManager()) return;
    if (IsBehaviourEnabled() && !mCheerOrder)
        HoldCounted(mCheerOrder, static_cast<TMinionOrder*>(new TCheerOrder(this, TCheerOrder::kUnlimited, 7.0f,
                                                                            TCheerOrder::kSalute, false)));
    else if (!IsBehaviourEnabled() && mCheerOrder)
        DropOrder(mCheerOrder);
}

void TEntDravex::Gloat(TEntAgent* target, TEntHoldingCell* cell) {
    PostGameEvent(TGameEvent(kDravexGloating, target, nullptr));
    QueueAction(new TCEntityActionAnim(GloatAnimation(), 0), 0);
    if (!mGloatCheerOrder && GetMinionOrderManager())
        HoldCounted(mGloatCheerOrder, static_cast<TMinionOrder*>(new TCheerOrder(this, TCheerOrder::kUnlimited, 15.0f,
                                                                                 TCheerOrder::kWhoop, true)));
    // From here an interruption closes the cell, because ClearActions and StepGloatMachine test
    // for this state.
    mGloatState = kGloating;
    // Raised before the door opens, so the chance shown by the door and the one
    // ApplyGloatMechanics rolls against use the same count.
    ++mGloatCombo;
    QueueAction(new TCEntityActionApplyGloatMechanics, 0);
    cell->OpenDoorTo(GetEscapeChance());
    target->SetAgentFlags(kAgentGloatedAt);
    // The target turns to the avatar first, then plays its animation.
    char name[] = "gloated_at0";
    name[10] = char('3' + PickGameRandomIndex(2));
    // Each call puts its action at the front of the queue, so the two are queued in reverse: the
    // turn, added last, runs first.
    target->QueueActionFirst(new TCEntityActionAnim(AnimID(name), 0), 0);
    target->QueueActionFirst(new TCEntityActionTurnToFace(mPosition), 0);
}

// Called again whenever neither avatar nor victim has actions left. The first call usually queues
// the summons and the victim's walk; a later one finds the victim on the spot and readies the
// murder.
void TEntDravex::LeadVictimToMurder() {
    TEntMinion* victim = mMurderVictim;
    victim->PutAwayHeldItems(false, false, 23);
    if (!NearInPlane(victim->GetPosition(), mMurderPosition, 0.01f)) {
        QueueAction(new TCEntityActionTurnToFace(victim->GetPosition()), 0);
        QueueAction(new TCEntityActionAnim(AnimID("fingersnap2"), 0), 0);
        QueueAction(new TCEntityActionTurnToFace(mMurderPosition), 0);
        victim->QueueAction(new TCEntityActionMoveTo(mMurderPosition, 0.0f), 0);
        victim->QueueAction(new TCEntityActionTurnToFace(mPosition), 0);
        return;
    }
    mGloatState = kMurderReady;
    // Lets go of any earlier effect before the pointer is overwritten, which would lose its
    // reference.
    StopMurderEffect();
    auto* description = dynamic_cast<TEntDravexDescription*>(GetDescription());
    mMurderEffect = new TAreaEffect(description ? description->mMurderBonusEffect : nullptr, this);
    mMurderEffect->AddRef();
}

// Advances one stage per call: walk to the cell's stop position, turn to the agent, then gloat.
// Actions still running make it wait, and a gloat target goes before a murder victim. False tells
// StepGloatMachine to end its frame at once.
bool TEntDravex::StepTowardsGloatOrMurder() {
    if (HasActions() || IsInteracting()) return true;
    TGridTile* here = WorldToTile(mPosition);
    if (here && here->IsSolid()) {
        StepOffBlockedTile();
        return false;
    }
    if (TEntAgent* target = mGloatTarget) {
        TEntHoldingCell* cell = GetImprisoningHoldingCell(target);
        if (!cell) return false;
        TVector3 stop = cell->GetAgentStopPosition();
        if (!NearInPlane(mPosition, stop, 0.01f))
            QueueAction(new TCEntityActionMoveTo(stop, 0.0f), 0);
        else if (std::fabs(FacingAngleTo(this, target->GetPosition())) > 0.01f)
            QueueAction(new TCEntityActionTurnToFace(target->GetPosition()), 0);
        else
            Gloat(target, cell);
        return true;
    }
    // Waits for the victim's own walk as well, since the avatar may finish its part sooner.
    if (mMurderVictim && !mMurderVictim->HasActions()) LeadVictimToMurder();
    return true;
}

void TEntDravex::UpdateComboIndicator() {
    if (!mComboIndicator)
        mComboIndicator =
            new TGloatComboIndicator(TResource::StrToID("Effect_NotorietyIcon_A_01.tga"),
                                     GetComboNotoriety(mGloatCombo), TGloatComboIndicator::LoadImageSet());
    // Runs from 0 to 1 as the window closes. With a timeout of 2 seconds and 0.5 left, h is 0.75:
    // the icon has risen 0.375 of its 0.5 units and its alpha is about 0.71. The sine fades it in
    // and out again.
    float h = 1.0f - mGloatTimeout / GloatComboTimeout;
    mComboIndicator->SetPosition(TVector3(mPosition.x, mPosition.y, mPosition.z + 2.5f + 0.5f * h));
    mComboIndicator->SetAlpha(std::sin(h * 3.14159265f));
}

void TEntDravex::StepGloatMachine() {
    // An agent who is no longer captured, or is incapacitated, cannot be gloated at. The door is
    // closed while the target is still known, and a combo in its window is still paid.
    if (mGloatTarget && (!mGloatTarget->IsCaptured() || mGloatTarget->IsIncapacitated())) {
        if (mGloatState == kGloating) CloseGloatTargetsCell();
        SetGloatTarget(nullptr);
        mGloatCombo = 0;
    }
    // Before the murder starts, an incapacitated victim calls it off. Once it is under way the
    // queued actions are left to finish.
    if (mMurderVictim && mGloatState != kMurdering && mMurderVictim->IsIncapacitated()) EndMurder();
    switch (mGloatState) {
    case kGloatIdle:
        if (!StepTowardsGloatOrMurder()) return;
        break;
    case kGloatComboWindow:
        mGloatTimeout -= GetGameTimer().GetFrameStepSeconds();
        if (mGloatTimeout <= 0.0f) {
            // SetGloatTarget pays the combo's notoriety as the window closes.
            SetGloatTarget(nullptr);
            mGloatCombo = 0;
        } else {
            UpdateComboIndicator();
        }
        break;
    // Lasts a single step: it queues both animations and moves on, so they are not queued twice.
    // The victim's removal is queued behind its own animation.
    case kMurderReady: {
        QueueAction(new TCEntityActionAnim(AnimID("murder"), 0), 2);
        auto* description = dynamic_cast<const TEntDravexDescription*>(GetDescription());
        if (mMurderVictim) {
            mMurderVictim->QueueAction(new TCEntityActionAnim(description ? description->mMurderedAni : 0, 0), 2);
            mMurderVictim->QueueAction(new TCEntityActionDestroyEntity(mMurderVictim, 0.0f, false), 2);
        }
        mGloatState = kMurdering;
        break;
    }
    case kMurdering:
        if (HasActions()) break;
        EndMurder();
        // EndMurder leaves state and effect alone when there is no victim, as after loading a
        // record whose victim was not found; these lines keep the machine from staying in this
        // state.
        mGloatState = kGloatIdle;
        StopMurderEffect();
        // Everyone may salute the avatar again after a murder.
        if (auto* cheer = dynamic_cast<TCheerOrder*>(mCheerOrder)) cheer->ClearCheerExclude();
        break;
    default: break;
    }
    // Deleting the icon with the window also makes the next window build a new one, with the
    // amount of the combo reached by then.
    if (mComboIndicator && mGloatState != kGloatComboWindow) {
        delete mComboIndicator;
        mComboIndicator = nullptr;
    }
}

void TEntDravex::MoveToAlliedSquare() {
    // Cleared before the search, so the move is tried once even if no free tile turns up.
    mMoveToAlliedSquare = false;
    TGridTile* tile = HasWorldGrid() ? GetWorldGrid().FindFreeTileInPlayerRoom(RoomStrongRoom) : nullptr;
    if (tile) QueueAction(new TCEntityActionMoveTo(tile->mCentre, 0.0f), 0);
}

void TEntDravex::ApplyIdleRules() {
    if (HasActions() || IsInteracting() || !IsBehaviourEnabled() || mMurderVictim) return;
    // An avatar cut off from the depots crawls towards one instead of following its idle routine.
    if (!CanReachDepot(0x7fffffff)) {
        CrawlEscape();
        return;
    }
    mTemporaryMove = false;
    if (mPosition.x != mIdealPosition.x || mPosition.y != mIdealPosition.y || mPosition.z != mIdealPosition.z) {
        TGridTile* tile = WorldToTile(mIdealPosition);
        if (tile && tile->IsTraversable()) {
            // Someone is walking through the place: try again later.
            if (GetWorldGrid().IsTimeSlotReserved(mIdealPosition, 5.0f))
                QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(5)), 0);
            return;
        }
        // The ideal place has no tile or cannot be walked on, so the avatar settles for where it
        // stands; otherwise the positions would differ in each later call.
        mIdealPosition = mPosition;
    }
    TGridTile* here = WorldToTile(mPosition);
    TEntRoom* room = here ? here->GetRoom() : nullptr;
    if (room && room->GetRoomType() == RoomInnerSanctum)
        PaceInnerSanctum(room);
    else
        KeepOwnQuad(here);
}

void TEntDravex::PaceInnerSanctum(TEntRoom* room) {
    const std::vector<TGridArea*>& areas = room->GetSubRooms();
    TGridArea* area = areas.empty() ? nullptr : areas[size_t(PickGameRandomIndex(int(areas.size())))];
    TGridTile* tile = area ? area->PickFreeTile(1) : nullptr;
    float stay = GameRandomFraction() * 10.0f;
    int quad = tile ? tile->PickFreeQuad(8) : -1;
    if (quad >= 0) {
        TVector3 point = tile->GetQuadCentre(quad);
        // The quad is reserved before the walk, so that nobody else takes it on the way.
        ReserveQuadAt(point);
        QueueAction(new TCEntityActionMoveTo(point, stay), 0);
    }
    // Queued even when no free quad was found, which spaces out the searches instead of repeating
    // them every frame.
    QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromFloat(stay)), 0);
}

void TEntDravex::KeepOwnQuad(TGridTile* here) {
    // A reservation left behind at another spot is given up first, so that the lines below can
    // take a quad on the tile the avatar now stands on.
    if (HasQuadReservation() && !NearInPlane(GetQuadReservationPosition(), mPosition, 0.01f)) ReleaseQuadReservation();
    TVector3 point;
    if (!HasQuadReservation() && here && here->HasFreeQuad() && ReserveQuadInTile(here, point))
        QueueAction(new TCEntityActionMoveTo(point, 0.0f), 0);
    QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(5)), 0);
}

// The order matters. The cheer and the scales are kept up even while behaviour is disabled.
// Evacuate comes before the in-game check because the depot action takes the avatar out of the
// game on its way in, and the departure happens from there. Witnessing torture holds back
// gloating, direct control orders and idling.
void TEntDravex::Process() {
    TEntCharacter::Process();
    if (!IsActive()) return;
    KeepStandingCheer();
    KeepOnlyHealthDamage();
    if (IsIncapacitated() || !IsBehaviourEnabled()) return;
    if (Evacuate()) return;
    if (!IsInGame()) return;
    if (mMoveToAlliedSquare) MoveToAlliedSquare();
    if (WitnessTorture()) return;
    StepGloatMachine();
    RunQueuedDirectControlOrder();
    ApplyIdleRules();
}

void TEntDravex::CrawlEscape() {
    // Depots whose approach area has neighbours to crawl into.
    std::vector<TEntDepot*> candidates;
    TEntDepot::GetDepotTable().ForEach([&](TEntDepot* depot) {
        TGridTile* tile = depot->IsActive() ? WorldToTile(depot->GetEntryPoint()) : nullptr;
        if (tile && tile->mArea && tile->mArea->GetNeighbourCount() > 0) candidates.push_back(depot);
    });
    if (candidates.empty()) return;
    TEntDepot* depot = candidates[size_t(PickGameRandomIndex(int(candidates.size())))];
    // The tile and its area need no check: the depot became a candidate only because both exist.
    TGridArea* area = WorldToTile(depot->GetEntryPoint())->mArea;
    TGridArea* chosen = nullptr;
    std::vector<TGridArea*> indoor, outdoor;
    for (TGridArea* neighbour : area->mNeighbours) {
        TEntRoom* room = neighbour ? neighbour->GetRoom() : nullptr;
        if (!room) continue;
        // A neighbour whose room is of one of these two types is taken at once. Failing that, the
        // pick is random among indoor neighbours, and among outdoor ones only if there are no
        // indoor ones.
        if (room->GetRoomType() == 14 || room->GetRoomType() == 1) {
            chosen = neighbour;
            break;
        }
        (room->IsOutdoorTileSet() ? outdoor : indoor).push_back(neighbour);
    }
    if (!chosen) {
        std::vector<TGridArea*>& group = indoor.empty() ? outdoor : indoor;
        if (group.empty()) return;
        chosen = group[size_t(PickGameRandomIndex(int(group.size())))];
    }
    if (TGridTile* tile = chosen->PickFreeTile(1)) QueueAction(new TCEntityActionCrawlTo(this, tile->mCentre, 0), 0);
}

void TEntDravex::ConfirmTransfer(TEntity* depot) {
    // The ID has to be set again, because Evacuate forgot the depot when it put the question.
    mTransferDepotID = depot->GetEntityID();
    mConfirmedTransfer = true;
}

// Works in stages over many frames: walk towards the depot, ask the player when near, enter after
// a yes, and depart from the inside point. True is returned only on departure and ends the frame's
// processing.
bool TEntDravex::Evacuate() {
    TEntity* depot = GetTransferDepot();
    if (!depot) return false;
    // The depot's service point is where goods are handed over inside it;
    // its approach point lies outside the lower door.
    auto* trading = dynamic_cast<TEntDepot*>(depot);
    const TVector3& service = trading ? trading->GetInsidePoint() : depot->GetPosition();
    const TVector3& approach = trading ? trading->GetEntryPoint() : depot->GetPosition();
    float dx = service.x - mPosition.x, dy = service.y - mPosition.y, dz = service.z - mPosition.z;
    float distanceSq = dx * dx + dy * dy + dz * dz;
    // Both limits are squared distances, height included: 64 is 8 units and 0.0001 is 0.01 units.
    bool near = distanceSq < 64.0f, at = distanceSq < 0.0001f;
    if (!mConfirmedTransfer && near) {
        EvacuationCommand().Fill(GetEntityID(), depot->GetEntityID());
        ShowGenericYesNoBox(TResource::StrToID("GUI_CONFIRM_DRAVEX_EVACUATION"), &EvacuationCommand(), nullptr, nullptr,
                            true, TResource::StrToID("MB_TITLE"), "");
        // Forgets the depot, so that No ends the evacuation.
        ClearActions(0);
        // Makes the spot where the question was asked the avatar's place, so that after a No it
        // has no older destination outstanding.
        mIdealPosition = mPosition;
        return false;
    }
    if (HasActions()) return false;
    if (mConfirmedTransfer && !at) {
        // State 0 is the approach. The depot action goes on by itself from there: to the entry
        // point, out of the game, then to the inside point, where the distance test above
        // succeeds.
        QueueAction(new TCEntityActionDepot(depot, 0), 0);
    } else if (!near) {
        QueueAction(new TCEntityActionMoveTo(approach, 0.0f), 0);
    } else if (mConfirmedTransfer) {
        GetIslandTransfer().Depart();
        return true;
    }
    return false;
}

// Deals with the front object of the list, one step per call: go near, turn to it, then gloat
// while the torture is being witnessed. True means that an object is still waiting and the rest of
// the frame is skipped.
bool TEntDravex::WitnessTorture() {
    // A torture object that has gone is forgotten.
    while (!mTortureToWitness.empty() && !FindEntity(mTortureToWitness.front()))
        mTortureToWitness.erase(mTortureToWitness.begin());
    if (mTortureToWitness.empty()) return false;
    TEntity* object = FindEntity(mTortureToWitness.front());
    // Asks the current interaction to end; the next line then waits until it has.
    if (IsInteracting()) RaiseInteractionTermReq(1);
    if (HasActions() || IsInteracting()) return true;
    if (mWitnessingTorture) {
        QueueAction(new TCEntityActionAnim(GloatAnimation(), 0), 0);
    } else if (NearInPlane(object->GetPosition(), mPosition, 6.0f)) {
        QueueAction(new TCEntityActionTurnToFace(object->GetPosition()), 0);
    } else {
        StepOffBlockedTile();
        auto* scenery = dynamic_cast<TEntScenery*>(object);
        if (TGridTile* tile = scenery ? scenery->FindApproachTile(mPosition, mAccessLevel) : nullptr)
            QueueAction(new TCEntityActionMoveTo(tile->mCentre, 0.0f), 0);
    }
    return true;
}

void TEntDravex::RemoveTortureToWitness(TEntity* object) {
    if (!object) return;
    uint32_t id = object->GetEntityID();
    // The flag belongs to the front entry, so it must be tested before the erase puts another one
    // there. Removing an object further back leaves it set.
    if (!mTortureToWitness.empty() && mTortureToWitness.front() == id) mWitnessingTorture = false;
    // Removes every entry with this ID, as the same object may have been added more than once.
    mTortureToWitness.erase(std::remove(mTortureToWitness.begin(), mTortureToWitness.end(), id),
                            mTortureToWitness.end());
}

// Uses the same 6 units in the plane at which WitnessTorture stops walking, and holds for the
// front object only.
bool TEntDravex::IsNearTortureToWitness(TEntity* object) const {
    return object && !mTortureToWitness.empty() && mTortureToWitness.front() == object->GetEntityID() &&
           NearInPlane(object->GetPosition(), mPosition, 6.0f);
}

// --- Record ---

TError TEntDravex::Save(TAsciiOutFilter& out) {
    TError result = TEntCharacter::Save(out);
    if (mCheerOrder) out.SPrintf("CheerOrder=%u\n", uint32_t(mCheerOrder->GetOrderID()));
    if (mGloatTarget) mGloatTarget->WriteIDKey(out, "GloatTarget");
    out.SPrintf("GloatState=%d\n", mGloatState);
    out.SPrintf("GloatCombo=%d\n", mGloatCombo);
    out.SPrintf("GloatTimeout=%s\n", ExactFloatText(mGloatTimeout).text);
    if (mGloatCheerOrder) out.SPrintf("GloatCheerOrder=%u\n", uint32_t(mGloatCheerOrder->GetOrderID()));
    // Flags are written as a bare word when set and left out otherwise; reading the word sets the
    // flag.
    if (mMoveToAlliedSquare) out.SPrintf("MoveToAlliedSquare\n");
    if (TEntity* depot = GetTransferDepot()) depot->WriteIDKey(out, "TransferDepot");
    if (mConfirmedTransfer) out.SPrintf("ConfirmedTransfer\n");
    if (mQueuedDirectControlOrder) mQueuedDirectControlOrder->WriteIDKey(out, "QueuedDirectControlOrder");
    WriteRecordVector(out, "IdealPosition", mIdealPosition);
    if (mTemporaryMove) out.SPrintf("TemporaryMove\n");
    // Objects that have gone are left out; the others keep their order, so the front one is the
    // same after loading.
    for (uint32_t id : mTortureToWitness)
        if (TEntity* object = FindEntity(id)) object->WriteIDKey(out, "TortureToWitness");
    if (mWitnessingTorture) out.SPrintf("WitnessingTorture\n");
    if (mMurderVictim) mMurderVictim->WriteIDKey(out, "MurderVictim");
    WriteRecordVector(out, "MurderPosition", mMurderPosition);
    if (mMurderEffect) {
        out.SPrintf("MurderEffect\n");
        result = mMurderEffect->Save(out);
    }
    return result;
}

TError TEntDravex::Load(TAsciiInFilter& filter) {
    TError result = TEntCharacter::Load(filter);
    // The default for a record without the key: the avatar's place is where it stands.
    mIdealPosition = mPosition;
    mMoveToAlliedSquare = false;
    for (;;) {
        // The case numbers below are positions in this list, and 18 is its length. References are
        // read as bare IDs, since what they name may not have been loaded yet; PostLoad looks them
        // up.
        int key = MatchKeyword(&filter, 18, "BoredomTimer", "CheerOrder", "GloatTarget", "GloatState", "GloatCombo",
                               "GloatTimeout", "GloatCheerOrder", "MoveToAlliedSquare", "TransferDepot",
                               "ConfirmedTransfer", "QueuedDirectControlOrder", "TortureToWitness", "WitnessingTorture",
                               "IdealPosition", "TemporaryMove", "MurderVictim", "MurderPosition", "MurderEffect");
        if (key < 0) break;
        switch (key) {
        case 1: mCheerOrderID = ReadRecordUnsigned(); break;
        case 2: mGloatTargetID = ReadRecordUnsigned(); break;
        case 3: ReadKeywordInteger(mGloatState); break;
        case 4: ReadKeywordInteger(mGloatCombo); break;
        case 5: ReadKeywordFloat(mGloatTimeout); break;
        case 6: mGloatCheerOrderID = ReadRecordUnsigned(); break;
        case 7: mMoveToAlliedSquare = true; break;
        case 8: mTransferDepotID = ReadRecordUnsigned(); break;
        case 9: mConfirmedTransfer = true; break;
        case 10: mQueuedDirectControlOrderID = ReadRecordUnsigned(); break;
        case 11: mTortureToWitness.push_back(ReadRecordUnsigned()); break;
        case 12: mWitnessingTorture = true; break;
        case 13: ReadKeywordVector(&mIdealPosition); break;
        case 14: mTemporaryMove = true; break;
        case 15: mMurderVictimID = ReadRecordUnsigned(); break;
        case 16: ReadKeywordVector(&mMurderPosition); break;
        case 17: {
            StopMurderEffect();
            auto* description = dynamic_cast<TEntDravexDescription*>(GetDescription());
            // Built as in LeadVictimToMurder, from the description's definition, and then filled
            // from its own block in the record.
            mMurderEffect = new TAreaEffect(description ? description->mMurderBonusEffect : nullptr, this);
            mMurderEffect->AddRef();
            mMurderEffect->Load(filter);
            break;
        }
        default: break; // "BoredomTimer" is ignored
        }
    }
    // Relies on idle being the lowest and murdering the highest state value. A number outside that
    // range would match no case in StepGloatMachine and leave the avatar stuck, so it is reported
    // and replaced by idle.
    if (mGloatState < kGloatIdle || mGloatState > kMurdering) {
        ReportKeywordError("\"GloatState\" %d is not a gloat state", mGloatState);
        mGloatState = kGloatIdle;
    }
    return result;
}

TError TEntDravex::PostLoad() {
    TError result = TEntCharacter::PostLoad();
    // Without an order manager there are no orders to find, and KeepStandingCheer makes none
    // either.
    if (TMinionOrderManager* manager = GetMinionOrderManager()) {
        HoldCounted(mCheerOrder, LoadedCheerOrder(*manager, mCheerOrderID));
        HoldCounted(mGloatCheerOrder, LoadedCheerOrder(*manager, mGloatCheerOrderID));
    }
    // An ID of 0, one that finds nothing, or one naming an entity of another kind ends as null.
    // StepGloatMachine copes with a missing target or victim in each of its states.
    HoldCounted(mGloatTarget, dynamic_cast<TEntAgent*>(mGloatTargetID ? FindEntity(mGloatTargetID) : nullptr));
    HoldCounted(mMurderVictim, dynamic_cast<TEntMinion*>(mMurderVictimID ? FindEntity(mMurderVictimID) : nullptr));
    HoldCounted(mQueuedDirectControlOrder,
                mQueuedDirectControlOrderID ? FindEntity(mQueuedDirectControlOrderID) : nullptr);
    return result;
}

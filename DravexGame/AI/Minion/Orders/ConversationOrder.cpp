/*
 * Lets idle minions find a place, pair up with another minion of the same room and take turns
 * talking, which between soldiers of low loyalty can turn into a fight. The order owns one record
 * for each assigned minion, and Process steps that minion by its record's state. Two paired
 * records point at each other's minion and change state together: while one talks the other
 * listens. Whoever removes a record must therefore free its partner, which EndConversation does. A
 * fight also hangs a cheer order on the record, and that goes when the record does.
 */
#include "DravexGame/AI/Minion/Orders/ConversationOrder.h"
#include "DravexGame/AI/Minion/Orders/CheerOrder.h"

#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/Characters/CharacterAnimation.h"
#include "DravexGame/Characters/CombatActions.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/EntWeapon.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/AccessSets.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/RoomDescription.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/System/RecordText.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/General/NameHash.h"

#include <algorithm>

namespace {

constexpr int32_t kRoomBarracks = 3, kRoomMessHall = 4, kRoomStaffRoom = 11;
// A random draw above this value makes a lone minion give up, so about one draw in five does.
constexpr float kGiveUpChance = 0.8f;
constexpr float kFightLoyalty = 0.5f;
const uint32_t kPatrolLook = StrToID("patrol_look");
const uint32_t kTalkingAnims[3] = {StrToID("talking_1"), StrToID("talking_2"), StrToID("talking_3")};
const char* const kTalkingStatus[3] = {"STATUS_CONVERSATIONORDER1", "STATUS_CONVERSATIONORDER2",
                                       "STATUS_CONVERSATIONORDER3"};

// The modes widen the choice step by step: 0 takes only the three rooms named above, 1 any indoor
// room but a corridor, 2 any area at all. Mode 2 is answered before the room is looked at, because
// an area may have none.
bool RoomQualifies(const TGridArea* area, int mode) {
    if (mode == 2) return true;
    const TEntRoom* room = area->GetRoom();
    if (!room) return false;
    int type = room->GetRoomType();
    if (mode == 0) return type == kRoomBarracks || type == kRoomMessHall || type == kRoomStaffRoom;
    return room->IsIndoorTileSet() && type != RoomCorridor;
}

TEntRoom* RoomOf(const TEntMinion* minion) {
    TGridTile* tile = WorldToTile(minion->GetPosition());
    return tile ? tile->mRoom : nullptr;
}

// Clears the ID as it resolves it, so a loaded ID is used once. An unknown ID, or one of an entity
// that is not a minion, gives null.
TEntMinion* ResolveMinion(uint32_t& id) {
    auto* minion = id ? dynamic_cast<TEntMinion*>(FindEntity(id)) : nullptr;
    id = 0;
    return minion;
}

// Takes the list as an argument because KeepOwnListsToAssigned searches a list that is still being
// built.
TConversationRecord* FindRecordIn(const std::vector<TConversationRecord*>& records, const TEntMinion* minion) {
    for (TConversationRecord* record : records)
        if (record->mChattyMinion == minion) return record;
    return nullptr;
}

// Back to Passive, with no static target and not locked to the order.
void CalmDown(TEntMinion* minion) {
    if (minion->GetCombatState() != kCombatPassive)
        minion->QueueAction(new TCEntityActionSetCombatState(kCombatPassive), 0);
    minion->SetStaticTarget(nullptr);
    minion->SetOrderLocked(false);
}

} // namespace

// --- Records ---

TConversationRecord::~TConversationRecord() { DropCheerOrder(); }

void TConversationRecord::DropCheerOrder() {
    if (!mCheerOrder) return;
    TMinionOrder* order = mCheerOrder;
    // The pointer is cleared before Cancel, so a call that comes back here during it finds nothing
    // to drop. Release comes last, because the order may be gone after it.
    mCheerOrder = nullptr;
    order->Cancel();
    order->Release();
}

void TConversationRecord::SetCheerOrder(TMinionOrder* order) {
    // The new reference is taken before the old one is released, so setting the same order again
    // cannot destroy it. The old order is only released here, not cancelled; DropCheerOrder does
    // both.
    if (order) order->AddRef();
    if (mCheerOrder) mCheerOrder->Release();
    mCheerOrder = order;
}

// --- Areas ---

TGridArea* FindConversationArea(TEntMinion* minion, int mode) {
    // Collects the qualifying areas of the minion's access set and returns one with a free tile,
    // or null when the minion has no usable standing tile or nothing fits.
    TGridTile* tile = minion->FindStandingTile();
    if (!tile || !tile->mArea) return nullptr;
    int level = std::clamp(minion->GetAccessLevel(), 0, 2);
    TAccessSet* set = tile->mArea->mAccessSets[level];
    if (!set) return nullptr;
    std::vector<TGridArea*> kept;
    for (TGridArea* area : set->mAreas)
        if (RoomQualifies(area, mode)) kept.push_back(area);
    if (kept.empty()) return nullptr;
    // Starts at a random area and goes round the whole list once, so a full area does not end the
    // search: with 3 areas and a start of 2 the order is 2, 0, 1.
    size_t start = size_t(PickGameRandomIndex(int(kept.size())));
    for (size_t i = 0; i < kept.size(); ++i) {
        TGridArea* area = kept[(start + i) % kept.size()];
        if (area->HasFreeTile(1)) return area;
    }
    return nullptr;
}

// --- Order ---

TConversationOrder::~TConversationOrder() {
    // Deleting a record also cancels its cheer order, so no onlookers are called to a fight after
    // the order is gone.
    for (TConversationRecord* record : mRecords) delete record;
}

TConversationRecord* TConversationOrder::FindRecord(const TEntMinion* minion) const {
    for (TConversationRecord* record : mRecords)
        if (record->mChattyMinion == minion) return record;
    return nullptr;
}

TString TConversationOrder::GetStatusText(TEntMinion* minion) const {
    const TConversationRecord* record = FindRecord(minion);
    if (!record) return LookupStatusText("STATUS_CONVERSATIONORDERPROBLEMS");
    if (record->mConversationState <= kWaiting) return LookupStatusText("STATUS_CONVERSATIONORDERALONE");
    // The text follows from the ID, so a minion keeps the same one for the whole talk: ID 14
    // leaves 2 and gets the third text.
    return LookupStatusText(kTalkingStatus[minion->GetEntityID() % 3]);
}

float TConversationOrder::GetSuitability(TEntMinion* minion) {
    // Mode 2 is the widest, so any area with a free tile within reach is enough here; FindPlace
    // looks for a better one first. Suitable minions all get 0, with no preference among them.
    if (minion->IsKindOf(ET_Henchman) || !FindConversationArea(minion, 2)) return -1.0f;
    return 0.0f;
}

void TConversationOrder::OnMinionAssigned(TEntMinion* minion) {
    TMinionOrder::OnMinionAssigned(minion);
    // Process gives up at once on a minion without a record, so each one gets its own on
    // assignment.
    auto* record = new TConversationRecord;
    record->mChattyMinion = minion;
    mRecords.push_back(record);
}

void TConversationOrder::OnMinionUnassigned(TEntMinion* minion) {
    TMinionOrder::OnMinionUnassigned(minion);
    minion->SetStaticTarget(nullptr);
    EndConversation(minion);
}

// Removes the minion's record and sets its partner back to waiting, calmed and without its cheer
// order. A minion without a record is ignored, so a second call does no harm. In a fight each side
// may hold a cheer order of its own: the partner's is dropped here, this one's goes with the
// record.
void TConversationOrder::EndConversation(TEntMinion* minion) {
    auto found = std::find_if(mRecords.begin(), mRecords.end(),
                              [minion](const TConversationRecord* r) { return r->mChattyMinion == minion; });
    if (found == mRecords.end()) return;
    TConversationRecord* record = *found;
    mRecords.erase(found);
    if (TConversationRecord* partner = record->mChattyPartner ? FindRecord(record->mChattyPartner) : nullptr) {
        partner->mConversationState = kWaiting;
        partner->mChattyPartner = nullptr;
        partner->DropCheerOrder();
        CalmDown(partner->mChattyMinion);
    }
    delete record;
}

// Returns true when the minion should leave the order. A listening minion does nothing by itself:
// its turn comes when the partner's Talk swaps the two states.
bool TConversationOrder::Process(TEntMinion* minion) {
    TConversationRecord* record = FindRecord(minion);
    if (!record) return true;
    switch (record->mConversationState) {
    case kFindPlace: return FindPlace(minion, *record);
    case kWaiting: return Wait(minion, *record);
    case kListening: return false;
    case kTalking: Talk(minion, *record); return false;
    case kFighting: return Fight(minion, *record);
    default: return false;
    }
}

bool TConversationOrder::FindPlace(TEntMinion* minion, TConversationRecord& record) {
    TGridArea* area = nullptr;
    // Tries the preferred rooms first and any area last; the minion leaves only if all three modes
    // fail or no quad can be reserved.
    for (int mode = 0; mode < 3 && !area; ++mode) area = FindConversationArea(minion, mode);
    TGridTile* tile = area ? area->PickFreeTile(1) : nullptr;
    TVector3 centre;
    if (!tile || !minion->ReserveQuadInTile(tile, centre)) return true;
    minion->QueueAction(new TCEntityActionMoveTo(centre, 0.0f), 0);
    minion->QueueAction(new TCEntityActionAnim(kPatrolLook, 0), 0);
    // Set while the minion is still on its way, so Wait has to check that it has arrived.
    record.mConversationState = kWaiting;
    return false;
}

// Returns the first other waiting record whose minion is in the same room at this moment. A minion
// standing outside any room finds no partner.
TConversationRecord* TConversationOrder::FindWaitingPartner(const TConversationRecord& record) const {
    TEntRoom* room = RoomOf(record.mChattyMinion);
    if (!room) return nullptr;
    for (TConversationRecord* other : mRecords)
        if (other != &record && other->mConversationState == kWaiting && other->mChattyMinion &&
            RoomOf(other->mChattyMinion) == room)
            return other;
    return nullptr;
}

bool TConversationOrder::Wait(TEntMinion* minion, TConversationRecord& record) {
    // A minion still walking does not look for a partner or count as bored.
    if (minion->IsMovingDirectly() || minion->HasPath()) return false;
    if (TConversationRecord* partner = FindWaitingPartner(record)) {
        TVector3 exit;
        // The partner needs a free spot beside this minion. Without one the minion looks for
        // another place, and the partner has not been touched yet.
        if (!GetWorldGrid().FindExitPointFromTile(minion->GetPosition(), exit, false)) {
            record.mConversationState = kFindPlace;
            return false;
        }
        // Both records are linked and both states set in the same step, so neither is left in a
        // half-made pair. The partner walks over and speaks first, while this minion listens.
        record.mChattyPartner = partner->mChattyMinion;
        partner->mChattyPartner = minion;
        TEntMinion* other = partner->mChattyMinion;
        other->ReserveQuadAt(exit);
        other->QueueAction(new TCEntityActionMoveTo(exit, 0.0f), 0);
        other->QueueAction(new TCEntityActionTurnToFace(minion->GetPosition()), 0);
        // Turns towards the spot where the partner will stand, not to where it is now.
        minion->QueueAction(new TCEntityActionTurnToFace(exit), 0);
        record.mConversationState = kListening;
        partner->mConversationState = kTalking;
        return false;
    }
    // Nobody is there to talk to. The minion either leaves or, after a draw of 0.8 or less, turns
    // to another spot in its area, looks round and waits 4 seconds. If no spot is found it queues
    // nothing and stays.
    if (GameRandomFraction() > kGiveUpChance) return true;
    TGridTile* own = WorldToTile(minion->GetPosition());
    TGridTile* tile = own && own->mArea ? own->mArea->PickFreeTile(1) : nullptr;
    TVector3 centre;
    if (!tile || !minion->ReserveQuadInTile(tile, centre)) return false;
    minion->QueueAction(new TCEntityActionTurnToFace(centre), 0);
    minion->QueueAction(new TCEntityActionAnim(kPatrolLook, 0), 0);
    minion->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(4)), 0);
    return false;
}

// Speaks one line and passes the turn on. The speaker first waits until its partner has no actions
// left, which covers both the partner's walk at the start and its own last line, so the two do not
// talk at once.
void TConversationOrder::Talk(TEntMinion* minion, TConversationRecord& record) {
    TEntMinion* partnerMinion = record.mChattyPartner;
    TConversationRecord* partner = partnerMinion ? FindRecord(partnerMinion) : nullptr;
    if (!partner || partnerMinion->HasActions()) return;
    if (minion->GetMinionClass() == MinionClassMilitary) {
        float loyalty = minion->GetAttributeFraction(kScaleLoyalty);
        // Only a military speaker below half loyalty can start a fight, and the less loyal it is
        // the likelier: at 0.3 about seven draws in ten do, at 0.6 none. It is drawn anew at each
        // of its turns.
        if (loyalty < kFightLoyalty && GameRandomFraction() > loyalty) {
            // Both change together, or one would strike while the other still waited for its turn
            // to talk.
            record.mConversationState = kFighting;
            partner->mConversationState = kFighting;
            TracewellDebugPrintf("Conversation order: minions %u and %u start a fight\n", minion->GetEntityID(),
                                 partnerMinion->GetEntityID());
            return;
        }
    }
    minion->QueueAction(new TCEntityActionAnim(kTalkingAnims[PickGameRandomIndex(3)], 0), 0);
    // The roles swap as soon as the line is queued; the partner's own Talk then waits for this
    // animation to end.
    record.mConversationState = kListening;
    partner->mConversationState = kTalking;
}

// Each fighter runs this for itself: first it gets a weapon for close range and asks for the
// Attacking state, then it strikes at each step. Nothing here sets the state back, so the fight
// lasts until one of the two leaves and EndConversation calms the other.
bool TConversationOrder::Fight(TEntMinion* minion, TConversationRecord& record) {
    if (minion->GetCombatState() == kCombatAttacking) {
        // The target is set only when the minion has none, so one it already has is not replaced.
        // Both minions are locked to the order until they are calmed.
        if (!minion->GetStaticTarget() && !minion->GetTarget()) {
            minion->SetStaticTarget(record.mChattyPartner);
            minion->SetOrderLocked(true);
            if (record.mChattyPartner) record.mChattyPartner->SetOrderLocked(true);
            if (!record.mCheerOrder) {
                // Onlookers gather round the fight to applaud and whoop. The
                // order keeps the reference it is born with until it is
                // cancelled, which the record does when the fight ends or
                // the record goes; the record adds its own reference.
                record.SetCheerOrder(new TCheerOrder(minion->GetPosition(), TCheerOrder::kUnlimited, 20.0f,
                                                     TCheerOrder::kApplaud | TCheerOrder::kWhoop, true));
                TracewellDebugPrintf(
                    "Conversation order: minion %u attacks minion %u, cheer order %d calls onlookers\n",
                    minion->GetEntityID(), record.mChattyPartner ? record.mChattyPartner->GetEntityID() : 0u,
                    record.mCheerOrder->GetOrderID());
            }
        }
        auto* weapon = dynamic_cast<TEntWeapon*>(minion->GetCurrentWeapon());
        // Nothing is queued while the weapon is not ready; the minion tries again at a later step.
        // An unarmed attacker skips this check.
        if (weapon && !weapon->IsReadyToFire()) return false;
        TCharacterAnimation* animation = minion->GetAnimation();
        const TStoredAnimation* attack = animation ? animation->GetAnimator().RandomAttackAnimation() : nullptr;
        // Without an attack animation the minion cannot strike, so it leaves, which ends the fight
        // for its partner too.
        if (!attack) return true;
        if (weapon) weapon->ResetFireTimer();
        minion->QueueAction(new TCEntityActionAnim(attack->GetID(), 0), 0);
        return false;
    }
    auto* weapon = dynamic_cast<TEntWeapon*>(minion->GetCurrentWeapon());
    // A long-range weapon does not suit a fight at arm's length, so one is chosen for range 0
    // against the partner.
    if (!weapon || weapon->IsLongRange()) {
        TEntItem* chosen = minion->ChooseWeaponForRange(0.0f, record.mChattyPartner);
        // Nothing to fight with: Attacking needs a weapon, so asking for it
        // again at every step would hold both minions in the fight for good.
        // The unarmed minion leaves, which sends its partner back to waiting.
        if (!chosen && !minion->GetCurrentWeapon()) return true;
        // The weapon is changed in the Passive state: the queue holds Passive, then the weapon,
        // then Attacking.
        if (minion->GetCombatState() != kCombatPassive)
            minion->QueueAction(new TCEntityActionSetCombatState(kCombatPassive), 0);
        minion->QueueAction(new TCEntityActionSetWeapon(chosen), 0);
    }
    minion->QueueAction(new TCEntityActionSetCombatState(kCombatAttacking), 0);
    return false;
}

// --- Record ---

TError TConversationOrder::Save(TAsciiOutFilter& out) {
    TError result = TMinionOrder::Save(out);
    TRecordText text(out);
    // Each record opens with its own ConversationData line, by which Load tells where the next one
    // starts. Partner and cheer order are written only when present, as IDs.
    for (const TConversationRecord* record : mRecords) {
        text << "ConversationData\n";
        if (record->mChattyMinion) text << "ChattyMinion=" << unsigned(record->mChattyMinion->GetEntityID()) << '\n';
        if (record->mChattyPartner) text << "ChattyPartner=" << unsigned(record->mChattyPartner->GetEntityID()) << '\n';
        if (record->mCheerOrder) text << "CheerOrder=" << int(record->mCheerOrder->GetOrderID()) << '\n';
        text << "ConversationState=" << int(record->mConversationState) << '\n';
    }
    return result;
}

TError TConversationOrder::Load(TAsciiInFilter& filter) {
    TError result = TMinionOrder::Load(filter);
    while (MatchKeyword(&filter, 1, "ConversationData") == 0) {
        auto* record = new TConversationRecord;
        mRecords.push_back(record);
        // Reads the keys in any order until one does not match, which is the next ConversationData
        // or the end of the list. Minions and cheer order stay as IDs until PostLoad.
        for (;;) {
            int key = MatchKeyword(&filter, 4, "ChattyMinion", "ChattyPartner", "CheerOrder", "ConversationState");
            if (key < 0) break;
            if (key == 0) record->mMinionID = ReadRecordUnsigned();
            if (key == 1) record->mPartnerID = ReadRecordUnsigned();
            if (key == 2) ReadKeywordInteger(record->mCheerOrderID);
            if (key == 3) ReadKeywordInteger(record->mConversationState);
        }
    }
    return result;
}

// A record is kept for a minion of the order, one each; a partner that has
// no record of its own is forgotten and the minion waits for another. A
// record of another minion would be read after that minion was gone.
void TConversationOrder::KeepOwnListsToAssigned() {
    std::vector<TConversationRecord*> kept;
    for (TConversationRecord* record : mRecords) {
        // Of several records for one minion the first is kept. Deleting the others also cancels
        // their cheer orders.
        if (record->mChattyMinion && IsAssigned(record->mChattyMinion) && !FindRecordIn(kept, record->mChattyMinion))
            kept.push_back(record);
        else
            delete record;
    }
    // The swap has to come before the second pass, since FindRecord searches mRecords and must no
    // longer find a deleted record.
    mRecords.swap(kept);
    for (TConversationRecord* record : mRecords) {
        TConversationRecord* partner = record->mChattyPartner ? FindRecord(record->mChattyPartner) : nullptr;
        // A record that names itself as its partner is treated as having none.
        if (partner && partner != record) continue;
        record->mChattyPartner = nullptr;
        // A minion that was talking, listening or fighting goes back to waiting; one still looking
        // for a place keeps its state.
        if (record->mConversationState > kWaiting) {
            record->mConversationState = kWaiting;
            record->DropCheerOrder();
            CalmDown(record->mChattyMinion);
        }
    }
}

// Turns the loaded IDs into pointers. SetCheerOrder takes the record's own reference on the cheer
// order, the one DropCheerOrder later gives back. An ID that finds nothing leaves a null pointer.
TError TConversationOrder::PostLoad() {
    TError result = TMinionOrder::PostLoad();
    TMinionOrderManager* manager = GetMinionOrderManager();
    for (TConversationRecord* record : mRecords) {
        record->mChattyMinion = ResolveMinion(record->mMinionID);
        record->mChattyPartner = ResolveMinion(record->mPartnerID);
        if (record->mCheerOrderID && manager) record->SetCheerOrder(manager->FindOrder(record->mCheerOrderID));
        record->mCheerOrderID = 0;
    }
    return result;
}

/*
 * Keeps the state shared by minion orders: the minions assigned, the candidates of a gathering
 * pass, two delays, the boost marker and the saved record. An order enters the manager's registry
 * as it is built and leaves it as it is destroyed; between the two, the manager ranks it, adds
 * minions to its list and calls the assign and unassign hooks. Loading takes two steps: Load keeps
 * minion IDs, and PostLoad turns them into pointers once the entities can be found. Cancel sends
 * the minions away before it gives up the order's own reference. A small task at the end puts off
 * an entity's destruction until the task itself is destroyed.
 */
#include "DravexGame/AI/Minion/MinionOrder.h"

#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/StringTable.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/GUI/Dialogs/EmpireStats.h"
#include "DravexGame/System/RecordText.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstdlib>

IMPLEMENT_ABSTRACT_CLASS_ID(TSafeEntityDestroy)
IMPLEMENT_CLASS_DERIVATION_1(TSafeEntityDestroy, TGameTask, "AI/Minion/MinionOrder")

namespace {

TEmpireStats* StatsOf(TEntMinion* minion) {
    TPlayer* player = minion ? minion->GetPlayer() : nullptr;
    return player ? player->GetEmpireStats() : nullptr;
}

} // namespace

TString LookupStatusText(const char* statusName) { return LookupString(statusName); }

// Register gives the order its ID. The one-second start delay keeps it closed to minions until the
// manager has counted it down.
TMinionOrder::TMinionOrder() : mStartDelay(TTime::MakeSecondsFromInt(1)) {
    if (TMinionOrderManager* manager = GetMinionOrderManager()) manager->Register(this);
}

TMinionOrder::~TMinionOrder() {
    ReleaseCandidates();
    RemoveBoost();
    if (TMinionOrderManager* manager = GetMinionOrderManager()) manager->Unregister(this);
}

void TMinionOrder::Cancel() {
    if (mDeleted) return;
    LetLoadedMinionsGo();
    // The loop relies on LeaveOrder to take the minion off this list. An entry whose minion names
    // another order is just dropped, so that the other order does not lose it.
    while (!mAssignedMinions.empty()) {
        TEntMinion* minion = mAssignedMinions.back();
        if (minion->GetOrder() == this)
            minion->LeaveOrder();
        else
            mAssignedMinions.pop_back();
    }
    mDeleted = true;
    // This may be the last reference, so no member may be touched after it.
    Release();
}

// Until the load's post-load step the order knows its minions by ID only.
// Cancelled before it (a record read later let it go), the minions read
// already name it and would keep it once freed: they leave it now, and none
// is added to it afterwards.
void TMinionOrder::LetLoadedMinionsGo() {
    std::vector<uint32_t> ids;
    ids.swap(mLoadedMinionIDs);
    for (uint32_t id : ids) {
        auto* minion = dynamic_cast<TEntMinion*>(FindEntity(id));
        if (minion && minion->GetOrder() == this) minion->LeaveOrder();
    }
}

bool TMinionOrder::IsAssigned(const TEntMinion* minion) const {
    return std::find(mAssignedMinions.begin(), mAssignedMinions.end(), minion) != mAssignedMinions.end();
}

bool TMinionOrder::ListsMinion(uint32_t minionID) const {
    for (const TEntMinion* minion : mAssignedMinions)
        if (minion->GetEntityID() == minionID) return true;
    return std::find(mLoadedMinionIDs.begin(), mLoadedMinionIDs.end(), minionID) != mLoadedMinionIDs.end();
}

void TMinionOrder::KeepOnlyMinionsNamingIt() {
    std::vector<TEntMinion*> kept;
    for (TEntMinion* minion : mAssignedMinions)
        if (minion->GetOrder() == this && std::find(kept.begin(), kept.end(), minion) == kept.end())
            kept.push_back(minion);
    // Equal sizes mean nothing was dropped. Otherwise the dropped entries get no
    // OnMinionUnassigned call, so the count is set from the list instead of being counted down.
    if (kept.size() == mAssignedMinions.size()) return;
    mAssignedMinions.swap(kept);
    mAssignedCount = int32_t(mAssignedMinions.size());
}

void TMinionOrder::OnMinionAssigned(TEntMinion* minion) {
    if (TEmpireStats* stats = StatsOf(minion)) stats->AddOrderActivity(GetOrderType());
    if (EndsInteractionOnAssign() && minion->GetInteractionTermReq() != 0) minion->RaiseInteractionTermReq(2);
    // The count is kept apart from the list, and the manager compares it with the required number
    // to see whether the order is open. An override must still call this base version, or the two
    // drift apart.
    ++mAssignedCount;
}

void TMinionOrder::OnMinionUnassigned(TEntMinion* minion) {
    // A minion in an interaction is asked to end it; its actions are cleared outright only when
    // there is none.
    if (minion->IsInteracting())
        minion->RaiseInteractionTermReq(1);
    else
        minion->ClearActions(0);
    minion->SetOrderLocked(false);
    // Preparation may have set this flag for an order that wants its minions to run; it must not
    // carry over into the next order.
    minion->ClearMovementFlags(kMoveHighPriorityCommand);
    if (TEmpireStats* stats = StatsOf(minion)) stats->RemoveOrderActivity(GetOrderType());
    --mAssignedCount;
}

void TMinionOrder::ApplyBoost() {
    // Set before the target is looked up, so an order with no target or no effect still ranks as
    // boosted: a priority of 300 counts as 1150, while 1200 stays as it is.
    mIsBoosted = true;
    TGridTile* tile = GetTargetTile();
    TEntity* entity = tile ? nullptr : GetTargetEntity();
    if (!tile && !entity) return;
    TGameSFXInterface* effect = CreateSFXFromString("TSFXFire:OrderBoost");
    if (!effect) return;
    effect->AddRef(); // the order's own; the effect manager holds the other
    if (tile) {
        effect->m_vPosition = tile->mCentre;
    } else {
        effect->m_vPosition = entity->GetPosition();
        effect->SetEntity(entity);
    }
    effect->Start();
    mBoostEffect = effect;
}

void TMinionOrder::RemoveBoost() {
    if (mBoostEffect) {
        mBoostEffect->MarkEffectHandleDone();
        mBoostEffect->SetFinished();
        mBoostEffect->Release();
        mBoostEffect = nullptr;
    }
    mIsBoosted = false;
}

// Works from the back of the list, so the newest leave first: with five assigned and n at 2, three
// go. The manager passes 0 while a fail delay runs. n must not be negative.
void TMinionOrder::ReduceAssignedMinions(int32_t n) {
    while (int32_t(mAssignedMinions.size()) > n) {
        TEntMinion* minion = mAssignedMinions.back();
        if (minion->GetOrder() == this)
            minion->LeaveOrder();
        else
            mAssignedMinions.pop_back();
    }
}

void TMinionOrder::ReleaseCandidates() {
    while (!mCandidates.empty()) {
        TEntMinion* minion = mCandidates.back().mMinion;
        // The entry goes before its reference does, so the list never holds a minion it no longer
        // counts.
        mCandidates.pop_back();
        minion->Release();
    }
}

uint32_t TMinionOrder::ReadEntityIDValue() {
    int32_t value = 0;
    ReadKeywordInteger(value);
    return uint32_t(value);
}

// The delays are saved in milliseconds to the microsecond, so that a loaded
// order opens in the frame the saved one would have; a whole number of them
// is written without a fraction, as older saves hold them.
TString TMinionOrder::DelayText(TTime delay) {
    int64_t micro = delay.GetValue();
    // Adding 1 before negating keeps the smallest 64-bit value from overflowing. For example,
    // -1500 microseconds gives a size of 1500 and the text "-1.500", while 2000000 gives "2000".
    uint64_t size = micro < 0 ? uint64_t(-(micro + 1)) + 1 : uint64_t(micro);
    TString text;
    if (size % 1000 == 0)
        text.SPrintf("%lld", (long long)(micro / 1000));
    else
        text.SPrintf("%s%llu.%03llu", micro < 0 ? "-" : "", (unsigned long long)(size / 1000),
                     (unsigned long long)(size % 1000));
    return text;
}

// A delay past 1e12 either way is refused: the manager adds the two delays
// of an order every frame, and a sum of larger ones need not fit.
bool TMinionOrder::ReadDelayValue(const char* key, TTime& delay) {
    constexpr double kLimit = 1.0e12;
    float check = 0.0f;
    // The float only tells whether a number is there; without one the delay keeps its value and
    // the load goes on. The text is then parsed again as a double, because a float would lose the
    // microseconds of a long delay.
    if (!ReadKeywordFloat(check)) return true;
    double milliSeconds = std::strtod(KeywordValue().GetData(), nullptr);
    // Written as a negated test so that NaN, which fails every comparison, is refused too.
    if (!(std::fabs(milliSeconds) <= kLimit)) {
        ReportKeywordError("%s needs a value of -1e12 to 1e12, not %s", key, KeywordValue().GetData());
        return false;
    }
    delay = TTime::MakeMicroSecondsFromInt64(std::llround(milliSeconds * 1000.0));
    return true;
}

TError TMinionOrder::Load(TAsciiInFilter& filter) {
    for (;;) {
        // The result is the name's position in this list, so the count, the names and the case
        // numbers must change together. The first line that matches none of them ends the loop.
        int key =
            MatchKeyword(&filter, 6, "AssignedMinion", "FailDelay", "StartDelay", "OrderID", "IsBoosted", "Deleted");
        if (key < 0) break;
        int32_t value = 0;
        switch (key) {
        case 0: mLoadedMinionIDs.push_back(ReadEntityIDValue()); break;
        case 1:
            if (!ReadDelayValue("FailDelay", mFailDelay)) return TError(kErrFail);
            break;
        case 2:
            if (!ReadDelayValue("StartDelay", mStartDelay)) return TError(kErrFail);
            break;
        case 3:
            if (ReadKeywordInteger(value)) {
                // The manager numbers new orders on from the largest ID read:
                // the largest integer would leave it none.
                if (value <= 0 || value == INT32_MAX) {
                    ReportKeywordError("OrderID needs a value of 1 to %d, not %d", INT32_MAX - 1, int(value));
                    return TError(kErrFail);
                }
                // The registry hashes by order ID, so the manager takes the order out, changes the
                // ID and inserts it again. Setting the ID alone would leave it in the wrong
                // bucket.
                if (TMinionOrderManager* manager = GetMinionOrderManager()) manager->Renumber(this, value);
            }
            break;
        // Only the flag is set here; PostLoad starts the marker.
        case 4: mIsBoosted = true; break;
        case 5:
            // The manager releases each entry of its deleted list once after the load, so a
            // repeated line must not add the order twice.
            if (!mDeleted) {
                mDeleted = true;
                if (TMinionOrderManager* manager = GetMinionOrderManager()) manager->AddDeletedOrder(this);
            }
            break;
        }
    }
    mAssignedCount = int32_t(mLoadedMinionIDs.size());
    return TError(0);
}

TError TMinionOrder::Save(TAsciiOutFilter& out) {
    TRecordText text(out);
    for (TEntMinion* minion : mAssignedMinions) text << "AssignedMinion=" << unsigned(minion->GetEntityID()) << '\n';
    // IDs not yet resolved are written as well, so a save made before PostLoad keeps them.
    for (uint32_t id : mLoadedMinionIDs) text << "AssignedMinion=" << unsigned(id) << '\n';
    text << "FailDelay=" << DelayText(mFailDelay).GetData() << "\nStartDelay=" << DelayText(mStartDelay).GetData()
         << "\nOrderID=" << int(mOrderID) << '\n';
    if (mDeleted) text << "Deleted\n";
    if (mIsBoosted) text << "IsBoosted\n";
    return TError(0);
}

TError TMinionOrder::PostLoad() {
    // An ID that finds no minion is dropped: three IDs with one unknown leave a count of 2. The
    // minions are not told of the order here; the manager later removes those that do not name it.
    for (uint32_t id : mLoadedMinionIDs)
        if (auto* minion = dynamic_cast<TEntMinion*>(FindEntity(id))) mAssignedMinions.push_back(minion);
    mLoadedMinionIDs.clear();
    mAssignedCount = int32_t(mAssignedMinions.size());
    if (mIsBoosted) ApplyBoost();
    return TError(0);
}

TSafeEntityDestroy::TSafeEntityDestroy(TEntity* entity) : mEntity(entity) {
    if (mEntity) mEntity->AddRef();
    SetFinished();
}

TSafeEntityDestroy::~TSafeEntityDestroy() {
    if (mEntity) {
        // The reference taken in the constructor is given up only after Destroy, so the entity
        // stays valid during the call.
        mEntity->Destroy();
        mEntity->Release();
    }
}

/*
 * Carries out promotions: a henchman plays a level-up animation, while an ordinary minion with
 * full progress is replaced by a newly created successor. For either kind, the first Process
 * queues the actions and records the minion's ID; a later Process finds that record and returns
 * true. The result is settled in OnMinionUnassigned, which spends the henchman's ability or hands
 * the old minion over to its successor. The records hold entity IDs, so they can be saved and
 * looked up again after loading.
 */
#include "DravexGame/AI/Minion/Orders/PromotionOrder.h"

#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Characters/Henchman.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/RecordValues.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/Visuals/SpecialEffects/EntityFadeEffect.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Resources/Resource.h"

#include <algorithm>

namespace {

bool IsHenchman(const TEntMinion* minion) { return minion->IsKindOf(ET_Henchman); }

// The first progress entry at 100 or more, or null.
const TEntMinion::TAdvancementProgress* FirstReadyType(const TEntMinion* minion) {
    // The order of the entries decides, not the highest value: with 40, 100 and 120 the second
    // entry is returned.
    for (const TEntMinion::TAdvancementProgress& entry : minion->GetAdvancementProgress())
        if (entry.mProgress >= 100.0f) return &entry;
    return nullptr;
}

} // namespace

float TPromotionOrder::GetSuitability(TEntMinion* minion) {
    if (IsHenchman(minion)) return static_cast<TEntHenchman*>(minion)->HasPromotionAbility() ? 0.0f : -1.0f;
    return FirstReadyType(minion) ? 0.0f : -1.0f;
}

std::vector<TPromotionOrder::TPromotionPair>::iterator TPromotionOrder::FindPair(uint32_t source) {
    return std::find_if(mPromotionData.begin(), mPromotionData.end(),
                        [source](const TPromotionPair& pair) { return pair.mSource == source; });
}

bool TPromotionOrder::Process(TEntMinion* minion) {
    return IsHenchman(minion) ? ProcessHenchman(minion) : ProcessMinion(minion);
}

bool TPromotionOrder::ProcessHenchman(TEntMinion* henchman) {
    uint32_t id = henchman->GetEntityID();
    // The ID is recorded when the animation is queued, so finding it means the animation was
    // already given and the work is done.
    if (std::find(mHenchmen.begin(), mHenchmen.end(), id) != mHenchmen.end()) return true;
    henchman->QueueAction(new TCEntityActionAnim(TResource::StrToID("levelup"), 0), 0);
    mHenchmen.push_back(id);
    return false;
}

// Until the successor exists, each early return leaves the minion as it was. After that, both are
// locked and given their half of the promotion, and the pair is recorded last.
bool TPromotionOrder::ProcessMinion(TEntMinion* minion) {
    if (FindPair(minion->GetEntityID()) != mPromotionData.end()) return true;
    const TEntMinion::TAdvancementProgress* ready = FirstReadyType(minion);
    if (!ready) return true;
    auto* successor = dynamic_cast<TEntMinion*>(
        CreateEntity(ready->mScheme, minion->GetPosition(), minion->GetOrientation(), NewEntityID()));
    if (!successor) return true;
    successor->AddToGame(minion->GetPlayer());
    // Both stay locked during the change. HandOver unlocks just the successor, as the old minion
    // is destroyed there.
    successor->SetOrderLocked(true);
    minion->SetOrderLocked(true);
    successor->SetName(minion->GetName().GetData());
    minion->QueueAction(new TCEntityActionPromotion(false), 0);
    successor->QueueAction(new TCEntityActionPromotion(true), 0);
    // Must follow AddToGame, which counts the newcomer; old and new would otherwise both count
    // until the hand-over.
    successor->SetCounted(false);
    mPromotionData.push_back({minion->GetEntityID(), successor->GetEntityID()});
    return false;
}

// Finishes the swap: the successor is unlocked, counted and its type made available to its player,
// then the old body is removed. If the successor no longer exists, the old minion is removed all
// the same.
void TPromotionOrder::HandOver(TEntMinion* old, const TPromotionPair& pair) {
    if (auto* successor = dynamic_cast<TEntMinion*>(FindEntity(pair.mDest))) {
        successor->SetOrderLocked(false);
        successor->SetCounted(true);
        if (TPlayer* player = successor->GetPlayer(); player && successor->GetDescription())
            player->SetEntityAvailable(successor->GetDescription()->GetDescriptionID(), true, true, true);
    }
    // The old body goes with its hand-over: the fade of its salute has
    // nothing left to show and lets go of it now, or the destroyed body would
    // stay behind for the fade's sake and be saved.
    if (TEntityFadeEffect* fade = FindEntityFadeEffect(old)) fade->End();
    new TSafeEntityDestroy(old);
    old->MarkRemovedFromGame();
    // With its progress at zero, the old minion fails FirstReadyType and cannot be found suitable
    // for another promotion before it is gone.
    for (TEntMinion::TAdvancementProgress& entry : old->AdvancementProgress()) entry.mProgress = 0.0f;
}

void TPromotionOrder::OnMinionUnassigned(TEntMinion* minion) {
    uint32_t id = minion->GetEntityID();
    if (IsHenchman(minion)) {
        auto found = std::find(mHenchmen.begin(), mHenchmen.end(), id);
        // The ability is spent only if the animation was queued; a henchman who leaves the order
        // before his first Process keeps it.
        if (found != mHenchmen.end()) {
            mHenchmen.erase(found);
            static_cast<TEntHenchman*>(minion)->SpendPromotionAbility();
        }
    } else if (auto pair = FindPair(id); pair != mPromotionData.end()) {
        // Copied because erase invalidates the iterator. The pair is removed before the hand-over,
        // so the same minion cannot be handed over twice.
        TPromotionPair copy = *pair;
        mPromotionData.erase(pair);
        HandOver(minion, copy);
    }
    TMinionOrder::OnMinionUnassigned(minion);
}

TError TPromotionOrder::Save(TAsciiOutFilter& out) {
    TError result = TMinionOrder::Save(out);
    for (uint32_t id : mHenchmen) out.SPrintf("Henchman=%u\n", id);
    for (const TPromotionPair& pair : mPromotionData) {
        out.SPrintf("PromotionData\n");
        out.SPrintf("SourceMinion=%u\n", pair.mSource);
        out.SPrintf("DestMinion=%u\n", pair.mDest);
    }
    return result;
}

TError TPromotionOrder::Load(TAsciiInFilter& filter) {
    TError result = TMinionOrder::Load(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 2, "Henchman", "PromotionData");
        if (key < 0) break;
        if (key == 0) {
            mHenchmen.push_back(ReadRecordUnsigned());
            continue;
        }
        TPromotionPair pair;
        // Takes the two IDs in either order and ends at the first other line. When that is the
        // next "PromotionData", the outer loop matches it and begins a new pair.
        for (;;) {
            int part = MatchKeyword(&filter, 2, "SourceMinion", "DestMinion");
            if (part < 0) break;
            (part == 0 ? pair.mSource : pair.mDest) = ReadRecordUnsigned();
        }
        mPromotionData.push_back(pair);
    }
    return result;
}

// A successor read back from a save was counted as it joined the game; until
// its hand-over it stands in for its predecessor, who is still counted.
TError TPromotionOrder::PostLoad() {
    TError result = TMinionOrder::PostLoad();
    for (const TPromotionPair& pair : mPromotionData)
        if (TEntity* successor = FindEntity(pair.mDest)) successor->SetCounted(false);
    return result;
}

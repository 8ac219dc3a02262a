// The random player's moves aimed at thieves of both sides. An agent
// carrying his swag bag is tagged early: overpowered, he spills what he
// stole (the workbench he took in its crate is placed anew). And one of the player's workers (a digger, a technician or
// a scientist) is tagged to be weakened, so that a spin doctor's briefcase leaves him disloyal (a digger at the first
// strike, the others at the second); once he is, his tag is taken off again and he goes back to work: a disloyal minion
// may take the theft order, a gold bar from a strong room's stack to the stash.
#include "tools/PlayCheck/RandomPlayer.h"
#include "tools/PlayCheck/RandomPlayerDetail.h"

#include "DravexGame/AI/Minion/MinionOrder.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/CharacterScales.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MinionTypes.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Game/DravexGameTask.h"

#include <cstdio>

namespace playcheck {

namespace {

constexpr int32_t kTheftOrderType = 29;
// The minion type whose briefcase weakens (the data's weaken record).
constexpr uint32_t kSpinDoctor = 107;
// Within this reach of a spin doctor a worker is in his sight before long.
constexpr float kSpinDoctorReach = 20.0f;
constexpr int kWeakenedAtOnce = 4;

uint32_t DescriptionOf(const TEntity* entity) {
    return entity->GetDescription() ? entity->GetDescription()->GetDescriptionID() : 0u;
}

// Another side's agents on the island carrying their swag bags, free.
std::vector<TEntity*> ThievesAtLarge() {
    std::vector<TEntity*> thieves;
    for (TEntity* entity : EntitiesOfType(ET_Agent)) {
        auto* agent = static_cast<TEntAgent*>(entity);
        if (entity->GetPlayer() != LocalPlayer() && agent->CanBeTagged() && !agent->IsCaptured() &&
            !agent->IsIncapacitated() && agent->FindInventoryItem(ItemSwagBag))
            thieves.push_back(entity);
    }
    return thieves;
}

// The player's own minions of the description, in play.
std::vector<TEntMinion*> OwnMinions(uint32_t description) {
    std::vector<TEntMinion*> minions;
    for (TEntity* entity : EntitiesOfType(ET_Minion))
        if (entity->GetPlayer() == LocalPlayer() && DescriptionOf(entity) == description)
            minions.push_back(static_cast<TEntMinion*>(entity));
    return minions;
}

bool IsDisloyal(const TEntMinion* minion) { return minion->GetScale(kScaleLoyalty) < 1.0f; }

// The player's workers in play: the minions of the basic and science
// classes (the guards and the social minions keep their loyalty).
std::vector<TEntMinion*> OwnWorkers() {
    std::vector<TEntMinion*> workers;
    for (TEntity* entity : EntitiesOfType(ET_Minion)) {
        auto* minion = static_cast<TEntMinion*>(entity);
        const int32_t kind = minion->GetMinionClass();
        if (entity->GetPlayer() == LocalPlayer() && !entity->IsKindOf(ET_Henchman) &&
            (kind == MinionClassBasic || kind == MinionClassScience))
            workers.push_back(minion);
    }
    return workers;
}

// A worker tagged to be weakened who has lost his loyalty: his tag is to
// come off.
TEntMinion* WeakenedWorker() {
    for (TEntMinion* worker : OwnWorkers())
        if (worker->GetCharacterTag() == kTagWeaken && IsDisloyal(worker)) return worker;
    return nullptr;
}

// Untagged, loyal workers on their feet within a spin doctor's reach.
std::vector<TEntity*> WorkersToWeaken() {
    std::vector<TEntity*> workers;
    const std::vector<TEntMinion*> spinDoctors = OwnMinions(kSpinDoctor);
    int tagged = 0;
    for (TEntMinion* worker : OwnWorkers()) {
        tagged += worker->GetCharacterTag() == kTagWeaken;
        if (worker->GetCharacterTag() != kTagIgnore || IsDisloyal(worker) || !worker->CanAct() ||
            !worker->CanBeTagged())
            continue;
        for (TEntMinion* spinDoctor : spinDoctors)
            if (spinDoctor->CanAct() && worker->IsWithinRadius2D(spinDoctor->GetPosition(), kSpinDoctorReach)) {
                workers.push_back(worker);
                break;
            }
    }
    if (tagged >= kWeakenedAtOnce) workers.clear();
    return workers;
}

} // namespace

bool TRandomPlayer::IsThiefMoveWanted() {
    for (TEntity* thief : ThievesAtLarge())
        if (static_cast<TEntAgent*>(thief)->GetCharacterTag() == kTagIgnore) return true;
    return WeakenedWorker() || !WorkersToWeaken().empty();
}

// The character's menu opened (a right click once the view has come to
// him) and its tag button pressed.
void TRandomPlayer::TagFromMenu(int first, const TEntity* character, int tag, std::vector<TMoveLine>& out) {
    const TVector3& at = character->GetPosition();
    out.push_back({first, LookAt(at.x, at.y)});
    const int shown = first + kViewSettles;
    RightClickEntity(shown - 4, character->GetEntityID(), out);
    out.push_back({shown + 5, "click m_tag[" + std::to_string(tag) + "]"});
}

// A thief carrying his bag with no tag yet tagged from his menu to be
// captured or killed. No henchman is sent at him by a right click: in a
// continuation such a click found the ground under a walking thief in the
// game played on and the thief in the loaded one (not yet traced).
bool TRandomPlayer::TagThief(int first, std::vector<TMoveLine>& out) {
    std::vector<TEntity*> thieves = ThievesAtLarge();
    std::erase_if(thieves,
                  [](TEntity* thief) { return static_cast<TEntAgent*>(thief)->GetCharacterTag() != kTagIgnore; });
    if (thieves.empty()) return false;
    TagFromMenu(first, thieves[size_t(Below(int(thieves.size())))], Below(2) ? kTagCapture : kTagKill, out);
    return true;
}

// A worker within a spin doctor's reach tagged to be weakened from his
// menu; a worker so weakened that his loyalty is gone has his tag taken
// off (Ignore) first.
bool TRandomPlayer::WeakenWorker(int first, std::vector<TMoveLine>& out) {
    if (TEntMinion* weakened = WeakenedWorker()) {
        TagFromMenu(first, weakened, kTagIgnore, out);
        return true;
    }
    const std::vector<TEntity*> workers = WorkersToWeaken();
    if (workers.empty()) return false;
    TagFromMenu(first, workers[size_t(Below(int(workers.size())))], kTagWeaken, out);
    return true;
}

bool TRandomPlayer::ThiefMove(int first, std::vector<TMoveLine>& out) {
    if (Below(2)) return TagThief(first, out) || WeakenWorker(first, out);
    return WeakenWorker(first, out) || TagThief(first, out);
}

// A minion of the player's tagged to be weakened, one disloyal, and a minion
// on the theft order before and after he took his bar.
void TRandomPlayer::TheftScenes(std::vector<std::string>& scenes) {
    for (TEntity* entity : EntitiesOfType(ET_Minion)) {
        auto* minion = static_cast<TEntMinion*>(entity);
        if (entity->GetPlayer() != LocalPlayer()) continue;
        if (minion->GetCharacterTag() == kTagWeaken) scenes.push_back("minion-weakened");
        if (IsDisloyal(minion) && !minion->IsKindOf(ET_Henchman)) scenes.push_back("minion-disloyal");
        const TMinionOrder* order = minion->GetOrder();
        if (order && order->GetOrderType() == kTheftOrderType)
            scenes.push_back(minion->FindInventoryItem(ItemGoldBar) ? "theft:carrying" : "theft:taking");
    }
}

// "theft <frame> minion <id> took bar <id>" as a minion on the theft order
// is first seen with a gold bar, and "theft <frame> bar <id> of minion <id>
// destroyed" once that bar is gone; "swag <frame> bag <id> of agent <id>
// gone, agent <state>" as a thief's bag goes (spilled as he fell, or
// carried off the island with him).
void TRandomPlayer::NoteThefts(int frame) {
    // A load under way (a quick load) takes every entity away and brings it
    // back under its ID: nothing went in between.
    if (!IsLevelInPlay()) return;
    for (auto it = mStolenBars.begin(); it != mStolenBars.end();) {
        TEntity* bar = FindEntity(it->second);
        if (bar && !bar->IsDestroyed()) {
            ++it;
            continue;
        }
        std::printf("theft %d bar %u of minion %u destroyed\n", frame, it->second, it->first);
        it = mStolenBars.erase(it);
    }
    for (auto it = mSwagBags.begin(); it != mSwagBags.end();) {
        TEntity* bag = FindEntity(it->second);
        if (bag && !bag->IsDestroyed()) {
            ++it;
            continue;
        }
        auto* agent = dynamic_cast<TEntCharacter*>(FindEntity(it->first));
        const char* state = !agent || agent->IsDestroyed()          ? "gone"
                            : agent->GetScale(kScaleHealth) <= 0.0f ? "dead"
                            : agent->IsIncapacitated()              ? "down"
                                                                    : "up";
        std::printf("swag %d bag %u of agent %u gone, agent %s\n", frame, it->second, it->first, state);
        it = mSwagBags.erase(it);
    }
    for (TEntity* entity : EntitiesOfType(ET_Minion)) {
        auto* minion = static_cast<TEntMinion*>(entity);
        const TMinionOrder* order = minion->GetOrder();
        TEntItem* bar =
            order && order->GetOrderType() == kTheftOrderType ? minion->FindInventoryItem(ItemGoldBar) : nullptr;
        if (!bar || mStolenBars.count(entity->GetEntityID())) continue;
        mStolenBars[entity->GetEntityID()] = bar->GetEntityID();
        std::printf("theft %d minion %u took bar %u\n", frame, entity->GetEntityID(), bar->GetEntityID());
    }
    for (TEntity* entity : EntitiesOfType(ET_Agent))
        if (TEntItem* bag = static_cast<TEntCharacter*>(entity)->FindInventoryItem(ItemSwagBag))
            mSwagBags.emplace(entity->GetEntityID(), bag->GetEntityID());
}

} // namespace playcheck

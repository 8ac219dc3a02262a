// The random player's moves aimed at thieves of both sides. An agent
// carrying his swag bag is tagged and a henchman sent at him: overpowered,
// he spills what he stole (the workbench he took in its crate is placed
// anew). And one of the player's diggers is tagged to be weakened, so that
// a spin doctor's briefcase leaves him disloyal; once he is, his tag is
// taken off again and he goes back to work: a disloyal minion may take the
// theft order, a gold bar from a strong room's stack to the stash.
#include "tools/PlayCheck/RandomPlayer.h"
#include "tools/PlayCheck/RandomPlayerDetail.h"

#include "DravexGame/AI/Minion/MinionOrder.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/CharacterScales.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/EntityTypes.h"

#include <cstdio>

namespace playcheck {

namespace {

constexpr int32_t kTheftOrderType = 29;
constexpr int32_t kPanicOrderType = 39;
// The minion type whose briefcase weakens (the data's weaken record), and
// the plain minion its one strike leaves without loyalty.
constexpr uint32_t kSpinDoctor = 107;
constexpr uint32_t kDigger = 100;
// Within this reach of a spin doctor a digger is in his sight before long.
constexpr float kSpinDoctorReach = 20.0f;
constexpr int kWeakenedAtOnce = 3;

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

// A digger tagged to be weakened who has lost his loyalty: his tag is to
// come off.
TEntMinion* WeakenedDigger() {
    for (TEntMinion* digger : OwnMinions(kDigger))
        if (digger->GetCharacterTag() == kTagWeaken && IsDisloyal(digger)) return digger;
    return nullptr;
}

// Untagged, loyal diggers on their feet within a spin doctor's reach.
std::vector<TEntity*> DiggersToWeaken() {
    std::vector<TEntity*> diggers;
    const std::vector<TEntMinion*> spinDoctors = OwnMinions(kSpinDoctor);
    int tagged = 0;
    for (TEntMinion* digger : OwnMinions(kDigger)) {
        tagged += digger->GetCharacterTag() == kTagWeaken;
        if (digger->GetCharacterTag() != kTagIgnore || IsDisloyal(digger) || !digger->CanAct() ||
            !digger->CanBeTagged())
            continue;
        for (TEntMinion* spinDoctor : spinDoctors)
            if (spinDoctor->CanAct() && digger->IsWithinRadius2D(spinDoctor->GetPosition(), kSpinDoctorReach)) {
                diggers.push_back(digger);
                break;
            }
    }
    if (tagged >= kWeakenedAtOnce) diggers.clear();
    return diggers;
}

} // namespace

bool TRandomPlayer::IsThiefMoveWanted() {
    return !ThievesAtLarge().empty() || WeakenedDigger() || !DiggersToWeaken().empty();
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

// A thief carrying his bag: tagged to be captured or killed while he has no
// tag, else one of the player's henchmen selected (a click on him) and sent
// at him (a right click on the thief).
bool TRandomPlayer::ChaseThief(int first, std::vector<TMoveLine>& out) {
    const std::vector<TEntity*> thieves = ThievesAtLarge();
    if (thieves.empty()) return false;
    auto* thief = static_cast<TEntAgent*>(thieves[size_t(Below(int(thieves.size())))]);
    if (thief->GetCharacterTag() == kTagIgnore) {
        TagFromMenu(first, thief, Below(2) ? kTagCapture : kTagKill, out);
        return true;
    }
    // The nearest of the player's henchmen free to take the command (one
    // that panics, trapped away from every depot, keeps panicking).
    const TEntity* henchman = nullptr;
    float nearest = 0.0f;
    for (TEntity* entity : EntitiesOfType(ET_Henchman)) {
        auto* candidate = static_cast<TEntMinion*>(entity);
        const TMinionOrder* order = candidate->GetOrder();
        if (entity->GetPlayer() != LocalPlayer() || !candidate->CanAct() ||
            (order && order->GetOrderType() == kPanicOrderType))
            continue;
        const float distance = TVector3::GetDistSq2d(entity->GetPosition(), thief->GetPosition());
        if (henchman && distance >= nearest) continue;
        henchman = entity;
        nearest = distance;
    }
    if (!henchman) return false;
    const TVector3& from = henchman->GetPosition();
    out.push_back({first, LookAt(from.x, from.y)});
    const int picked = first + kViewSettles;
    out.push_back({picked, "point " + std::to_string(henchman->GetEntityID())});
    out.push_back({picked + 1, "button 0 down"});
    out.push_back({picked + 2, "button 0 up"});
    const TVector3& to = thief->GetPosition();
    out.push_back({picked + 3, LookAt(to.x, to.y)});
    const int aimed = picked + 3 + kViewSettles;
    const std::string point = "point " + std::to_string(thief->GetEntityID());
    out.push_back({aimed, point});
    out.push_back({aimed, "button 1 down"});
    out.push_back({aimed + 1, point});
    out.push_back({aimed + 1, "button 1 up"});
    return true;
}

// A digger within a spin doctor's reach tagged to be weakened from his
// menu; a digger so weakened that his loyalty is gone has his tag taken
// off (Ignore) first.
bool TRandomPlayer::WeakenDigger(int first, std::vector<TMoveLine>& out) {
    if (TEntMinion* weakened = WeakenedDigger()) {
        TagFromMenu(first, weakened, kTagIgnore, out);
        return true;
    }
    const std::vector<TEntity*> diggers = DiggersToWeaken();
    if (diggers.empty()) return false;
    TagFromMenu(first, diggers[size_t(Below(int(diggers.size())))], kTagWeaken, out);
    return true;
}

bool TRandomPlayer::ThiefMove(int first, std::vector<TMoveLine>& out) {
    if (Below(2)) return ChaseThief(first, out) || WeakenDigger(first, out);
    return WeakenDigger(first, out) || ChaseThief(first, out);
}

// A digger of the player's tagged to be weakened, one disloyal, and a minion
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

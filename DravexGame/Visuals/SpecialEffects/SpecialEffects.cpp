/*
 * Owns the level's single effect manager and the frame steps its effects read, and carries out
 * knock-backs and fire along a line. Each manager pass stores the two clamped steps before it runs
 * the effects, so all of them see the same values. CreateSpecialEffectsGlobals must run before an
 * effect is constructed, because the effect's constructor dereferences the current manager. The
 * knock-back and fire functions don't use the manager; they act directly on characters, entities
 * and the world grid.
 */
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Entities/BuildingBlock.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/World/GridGeometry.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/General/Runtime/Task.h"
#include "TarnBase/Resources/Resource.h"

#include <cmath>
#include <vector>

IMPLEMENT_CLASS_ID(TSpecialEffectsGlobals)
IMPLEMENT_CLASS_DERIVATION_1(TSpecialEffectsGlobals, TDynamicTaskManager, "Visuals/SpecialEffects/SpecialEffects")

namespace {

// After a hitch of 0.5 s the effects advance by only 0.2 s.
constexpr float kLargestEffectStep = 0.2f;
constexpr float kPi = 3.14159265358979f;

TSpecialEffectsGlobals* g_SpecialEffectsGlobals = nullptr;
TTaskList* g_EffectsTaskList = nullptr;
float g_EffectFrameTime = 0.0f;
float g_EffectRealFrameTime = 0.0f;

// --- Knock-back ---

// The unit vector from the character away from the source on the ground, or
// a random one (and no strength) when the two stand at the same place.
TVector3 KnockBackDirection(const TVector3& position, const TVector3& source, float& strength) {
    TVector3 d = position - source;
    // Height is dropped, so a blast from above or below still pushes only sideways.
    d.z = 0.0f;
    float length = std::sqrt(d.x * d.x + d.y * d.y);
    if (length > 1e-30f) return d * (1.0f / length);
    // The arc cosine of an even value in -1..1 spreads the directions evenly over the sphere.
    float theta = std::acos(2.0f * GameRandomFraction() - 1.0f);
    float phi = 2.0f * kPi * GameRandomFraction();
    TVector3 random(std::sin(theta) * std::sin(phi), std::sin(theta) * std::cos(phi), std::cos(theta));
    // Strength is the caller's own variable, so clearing it here makes the caller compute zero
    // tiles; the random vector then serves only for the facing.
    strength = 0.0f;
    float randomLength = std::sqrt(random.x * random.x + random.y * random.y + random.z * random.z);
    return randomLength > 0.0f ? random * (1.0f / randomLength) : TVector3(0.0f, 1.0f, 0.0f);
}

// The whole tiles the character could fly before leaving the grid or
// meeting a solid tile, at most steps of them.
int WalkKnockBack(const TVector3& start, const TVector3& step, int steps) {
    TVector3 position = start;
    int taken = 0;
    for (; taken < steps; ++taken) {
        // Each tile is tested before the character is moved onto it, so the count stops at the
        // last free one: with three steps and a solid third tile the result is 2.
        TVector3 next = position + step;
        TGridTile* tile = WorldToTile(next);
        if (!tile || tile->IsSolid()) break;
        position = next;
    }
    return taken;
}

// "blown_back_0" holding its last frame; a character with the animations for
// the distance plays the one for the whole tiles it flies and gets up after.
void QueueBlownBackAnimations(TEntCharacter* character, int tiles) {
    bool byDistance = character->HasDistanceBlownBackAnims();
    char name[] = "blown_back_0";
    int32_t flags = TCEntityActionAnim::kHoldLastFrame;
    if (byDistance && tiles >= 1) {
        // The array holds 12 characters and the terminator, so this index is the final digit. Only
        // one digit fits, hence the cap: 3 tiles give "blown_back_3" and 14 give "blown_back_9".
        name[sizeof name - 2] = static_cast<char>('0' + (tiles > 9 ? 9 : tiles));
        flags = TCEntityActionAnim::kMoveToFloor;
    }
    character->QueueAction(new TCEntityActionAnim(TResource::StrToID(name), flags), 1);
    if (byDistance)
        character->QueueAction(
            new TCEntityActionAnim(TResource::StrToID("collapse_to_stand"), TCEntityActionAnim::kMoveToFloor), 1);
}

// --- Fire along a segment ---

float SquaredDistanceToSegment(const TVector2& p, const TVector2& a, const TVector2& b) {
    float dx = b.x - a.x, dy = b.y - a.y;
    float lengthSq = dx * dx + dy * dy;
    // A segment of no length counts as its start point, which avoids dividing by zero.
    float t = lengthSq > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSq : 0.0f;
    // Clamping keeps the nearest point on the segment. For p (3, 1), a (0, 0) and b (2, 0), t is
    // 1.5 and becomes 1, so the squared distance is 1 + 1 = 2.
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    float ex = p.x - (a.x + dx * t), ey = p.y - (a.y + dy * t);
    return ex * ex + ey * ey;
}

// The cast decides what burns: an entity that is not a TEntBuildingBlock is left as it is.
void SetOnFire(TEntity* entity) {
    if (auto* burnable = dynamic_cast<TEntBuildingBlock*>(entity)) burnable->SetOnFire(true);
}

void SetTileOccupantOnFire(const TVector2& sample) {
    TWorldLayout& grid = GetWorldGrid();
    // Tiles are two units wide and centred on even coordinates: x 4.9 rounds to column 2, x 5.1 to
    // column 3.
    int column = static_cast<int>(std::lround(sample.x * 0.5f));
    int row = static_cast<int>(std::lround(sample.y * 0.5f));
    if (column < 0 || row < 0 || column >= grid.GetWidth() || row >= grid.GetHeight()) return;
    TGridTile* tile = grid.GetTile(column, row);
    if (TEntity* occupant = tile ? tile->GetOccupantOfType(ET_Entity) : nullptr) SetOnFire(occupant);
}

} // namespace

const float& EffectFrameTime = g_EffectFrameTime;
const float& EffectRealFrameTime = g_EffectRealFrameTime;

float ClampEffectFrameTime(float seconds) {
    // Written as a negated test so that a NaN step also becomes 0.
    if (!(seconds > 0.0f)) return 0.0f;
    return seconds >= kLargestEffectStep ? kLargestEffectStep : seconds;
}

// --- The manager ---

void TSpecialEffectsGlobals::Process() {
    g_EffectFrameTime = ClampEffectFrameTime(GetGameTimer().GetFrameStepSeconds());
    g_EffectRealFrameTime = ClampEffectFrameTime(GetRealTimeTimer().GetFrameStepSeconds());
    // Runs last because TSpecialEffect::Process reads the step stored above.
    TDynamicTaskManager::Process();
}

void TSpecialEffectsGlobals::TaskCreated(TDynamicTask* task) {
    AddRef();
    TDynamicTaskManager::TaskCreated(task);
}

void TSpecialEffectsGlobals::TaskDestroyed(TDynamicTask* task) {
    TDynamicTaskManager::TaskDestroyed(task);
    // This may drop the last reference and delete the manager, so nothing may touch it afterwards.
    Release();
}

TSpecialEffectsGlobals* GetSpecialEffectsGlobals() { return g_SpecialEffectsGlobals; }

void CreateSpecialEffectsGlobals(TTaskList* gameTaskList) {
    DestroySpecialEffectsGlobals();
    g_SpecialEffectsGlobals = new TSpecialEffectsGlobals;
    // The list is remembered so that the tear-down removes the manager from the same one.
    g_EffectsTaskList = gameTaskList;
    if (g_EffectsTaskList) g_EffectsTaskList->AddChild(g_SpecialEffectsGlobals);
}

void DestroySpecialEffectsGlobals() {
    TSpecialEffectsGlobals* manager = g_SpecialEffectsGlobals;
    if (!manager) return;
    // Cleared before the effects end, so code run by DestroyAll already finds no current manager.
    g_SpecialEffectsGlobals = nullptr;
    manager->DestroyAll();
    if (g_EffectsTaskList) g_EffectsTaskList->RemoveChild(manager);
    g_EffectsTaskList = nullptr;
    g_EffectFrameTime = 0.0f;
    g_EffectRealFrameTime = 0.0f;
    manager->Release();
}

// --- Game-facing operations ---

void KnockBackCharacter(TEntCharacter* character, const TVector3& source, float strength, bool force) {
    if (!character || character->IsKindOf(ET_Animal)) return;
    if (!character->IsActive() || !character->IsInGame() || character->IsCarried()) return;
    if (auto* minion = dynamic_cast<TEntMinion*>(character)) minion->LeaveOrder();
    // This happens before the check for remaining actions, so a character that then stays put has
    // still lost its order and its clearable actions and has stopped.
    character->ClearActions(0);
    character->StopMoving();
    if (character->HasActions() && !force) return;

    // Must come before the tile count, since it may set strength to 0.
    TVector3 d = KnockBackDirection(character->GetPosition(), source, strength) * kTileSize;
    // With strength 6 and a random 0.8 this is trunc(2.4), so 2 tiles.
    int steps = static_cast<int>(GameRandomFraction() * strength * 0.5f);
    int taken = WalkKnockBack(character->GetPosition(), d, steps);

    // Adding pi turns the flight heading back towards the source; the quaternion about the
    // vertical axis needs half the angle. A flight along +y gives pi / 2, a half turn.
    float half = (std::atan2(d.x, d.y) + kPi) * 0.5f;
    character->SetPosOrient(character->GetPosition(), TQuaternion(std::cos(half), 0.0f, 0.0f, std::sin(half)));
    QueueBlownBackAnimations(character, taken);
}

void AffectEntitiesAlongSegment(const TVector2& start, const TVector2& end, TLibVector<TEntity*>* hit) {
    // Kept between calls to reuse its storage, and emptied at both ends so that no entity pointers
    // stay behind.
    static std::vector<TEntity*> nearby;
    nearby.clear();
    float dx = end.x - start.x, dy = end.y - start.y;
    float length = std::sqrt(dx * dx + dy * dy);
    GetWorldGrid().FindEntitiesInRadius(TVector3(start.x, start.y, 0.0f), length, ET_Character, nearby);
    for (auto it = nearby.rbegin(); it != nearby.rend(); ++it) {
        const TVector3& p = (*it)->GetPosition();
        // Compares squares: 0.25 is the 0.5 reach squared.
        if (SquaredDistanceToSegment(TVector2(p.x, p.y), start, end) > 0.25f) continue;
        if (hit) hit->push_back(*it);
        SetOnFire(*it);
    }
    nearby.clear();

    constexpr float kSampleStep = 0.5f;
    // A segment of no length skips the loop, and with it the division by length.
    for (float along = 0.0f; along < length; along += kSampleStep) {
        float t = along / length;
        SetTileOccupantOnFire(TVector2(start.x + dx * t, start.y + dy * t));
    }
    // The loop stops short of the end: a length of 1.2 samples 0, 0.5 and 1.0, then the end here.
    SetTileOccupantOnFire(end);
}

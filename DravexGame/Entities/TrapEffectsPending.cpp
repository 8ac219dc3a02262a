#include "DravexGame/Entities/TrapEffectsPending.h"

#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/VectorArithmetic.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Entities/EntTrap.h"
#include "DravexGame/Game/PendingSystems.h"
#include "DravexGame/GUI/LinkModeState.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"

#include <algorithm>
#include <cmath>

namespace {

std::string Format(const char* service, const std::string& details) { return std::string(service) + " " + details; }

} // namespace

TVector3 EntityFacing(const TEntity* entity) {
    const TQuaternion& q = entity->GetOrientation();
    float heading = 2.0f * std::atan2(q.z, q.w);
    return TVector3(std::sin(heading), std::cos(heading), 0.0f);
}

T2DWorld* GetTrapSpriteWorld() { return Pending::GetEffects2DWorld(); }

std::vector<std::string>& TrapServiceLog() {
    static std::vector<std::string> log;
    return log;
}

namespace {

bool g_recording = false;

void RecordTrapService(std::string request) {
    if (g_recording) TrapServiceLog().push_back(std::move(request));
}

} // namespace

void SetEffectRequestRecording(bool on) { g_recording = on; }
bool IsEffectRequestRecording() { return g_recording; }

uint32_t PlayTrapSound(const char* group, const char* bank, const char* name, const TVector3&) {
    static uint32_t tag = 0;
    RecordTrapService(Format("PlaySound", std::string(group) + "/" + bank + "/" + name));
    return ++tag;
}

uint32_t PlayTrapSoundID(uint32_t nameID, const TVector3& position) {
    return PlayTrapSound("", "", std::to_string(nameID).c_str(), position);
}

void UpdateTrapSoundPos(uint32_t, const TVector3&) {}

void StopTrapSound(uint32_t tag) {
    if (tag) RecordTrapService(Format("StopSound", std::to_string(tag)));
}

bool IsSelectedOrLinking(TEntity* object) {
    TWorldGuiController* controller = GetGameGuiController();
    if (controller && controller->GetUIState(-1) == &GetLinkModeState()) return true;
    return HasSelectionManager() && GetSelectionManager()->IsSelected(object);
}

void FindCharactersOnTile(const TGridTile* tile, std::vector<TEntCharacter*>& out) {
    for (TEntCharacter* character : GetAllCharacters())
        if (character->IsActive() && WorldToTile(character->GetPosition()) == tile) out.push_back(character);
}

void FindCharactersInRadius(const TVector3& position, float radius, std::vector<TEntCharacter*>& out) {
    for (TEntCharacter* character : GetAllCharacters())
        if (character->IsActive() && TVector3::GetDistSq2d(character->GetPosition(), position) <= radius * radius)
            out.push_back(character);
}

#include "DravexGame/WorldMap/TagManager.h"

#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/GUI/TagIcon.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "Middleware/TarnGraphics/ElementClump.h"

namespace {

TEntTagManager* gCurrent = nullptr;

} // namespace

TEntTagManager::TEntTagManager(const TVector3& position, const TQuaternion& orientation,
                               TEntityDescription* description, uint32_t entityID)
    : TEntBaseEntity(position, orientation, description, entityID) {
    gCurrent = this;
}

TEntTagManager::~TEntTagManager() {
    if (gCurrent == this) gCurrent = nullptr;
}

TEntTagManager* TEntTagManager::GetCurrent() { return gCurrent; }

void TEntTagManager::AddTag(TTagIcon* tag, TClump* model) {
    if (!gCurrent) {
        TEntity* entity = CreateEntityAtOrigin(kDescriptionID, kEntityID);
        if (!gCurrent) {
            // Without a tag-manager description the icon goes unregistered:
            // it shows, but the pick cannot find it.
            if (entity) entity->Destroy();
            return;
        }
        gCurrent->AddToGame(GetGameSession()->GetNeutralPlayer());
    }
    gCurrent->AddRef();
    gCurrent->mTags.push_back({tag, model});
    if (model) model->SetUserPointer(gCurrent);
}

void TEntTagManager::UpdateTags() {
    if (!gCurrent) return;
    // Icons run on the effects' clock, as the other feedback effects do, but
    // the entity pass comes before the effect manager's in the frame: its
    // EffectFrameTime is still the last frame's step, which would carry a
    // step past a pause (and into the first frame played after a save) and
    // start a loaded game's icons a frame behind. The frame's own step is
    // clamped as the manager will clamp it.
    const float step = ClampEffectFrameTime(GetGameTimer().GetFrameStepSeconds());
    for (const TEntry& entry : gCurrent->mTags) entry.mTag->Update(step);
}

void TEntTagManager::RemoveTag(TTagIcon* tag) {
    TEntTagManager* manager = gCurrent;
    if (!manager) return;
    manager->mTags.remove_if([tag](const TEntry& entry) { return entry.mTag == tag; });
    manager->Release();
}

TTagIcon* TEntTagManager::FindTag(const TClump* model) {
    if (!gCurrent || !model) return nullptr;
    for (const TEntry& entry : gCurrent->mTags)
        if (entry.mModel == model) return entry.mTag;
    return nullptr;
}

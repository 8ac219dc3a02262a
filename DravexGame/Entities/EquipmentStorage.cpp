/*
 * Runs the storages that hold equipment: they show models of what is left, open a door for minions
 * and are searched by characters. A static table holds each storage from constructor to
 * destructor, and the searches walk it. Storages of the same equipment share one supply record, to
 * which they add their places while active and against which items and reservations are counted.
 * On a timer, Process updates that record first, then the number of models shown, then the scene
 * and the door.
 */
#include "DravexGame/Entities/EquipmentStorage.h"

#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Entities/InteractionSlot.h"
#include "DravexGame/Characters/WeaponRackActions.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/ObjectModelQueries.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "Middleware/Granny/GrannyControls.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "TarnBase/Resources/Resource.h"

#include <cstdio>

#include <cmath>
#include <vector>

namespace {

constexpr int32_t kMaxDisplayDummies = 20;
constexpr float kDoorSearchRadius = 4.0f;
constexpr float kDoorHoldSeconds = 3.0f;

uint32_t DoorAnimationID() {
    static const uint32_t id = TResource::StrToID("open");
    return id;
}

// "Pos_Dummy_Weapon_01" to "Pos_Dummy_Weapon_20".
uint32_t DisplayDummyID(int32_t number) {
    char name[32];
    std::snprintf(name, sizeof name, "Pos_Dummy_Weapon_%.2d", int(number));
    return TResource::StrToID(name);
}

TLightingBase* LightingAt(const TVector3& position) {
    TGameSession* session = GetGameSession();
    return session ? session->GetLightingAtPosition(position) : nullptr;
}

std::vector<TEquipmentRecord>& Records() {
    static std::vector<TEquipmentRecord> records;
    return records;
}

} // namespace

TError TEntEquipmentStorageDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntObjectDescription::ReadAscii(filter);
    if (!result) return result;
    // MatchKeyword's result is used as a position in the list, counted from 0: "---" sets nothing
    // and the loop goes on, and a negative result ends it.
    for (;;) {
        int key = MatchKeyword(&filter, 4, "---", "NumItemsDisplayed", "NumItemsSupported", "EquipmentID");
        if (key < 0) break;
        if (key == 1) ReadKeywordInteger(mNumItemsDisplayed);
        if (key == 2) ReadKeywordInteger(mNumItemsSupported);
        if (key == 3) mEquipmentID = KeywordValue().GetUnsignedInteger();
    }
    return result;
}

TIDHashTable<TEntEquipmentStorage>& TEntEquipmentStorage::GetStorageTable() {
    static TIDHashTable<TEntEquipmentStorage> table(1, 6, 6, false);
    return table;
}

TEntEquipmentStorage::TEntEquipmentStorage(const TVector3& position, const TQuaternion& orientation,
                                           TEntityDescription* description, uint32_t entityID)
    : TEntObject(position, orientation, description, entityID) {
    GetStorageTable().Insert(this);
}

TEntEquipmentStorage::~TEntEquipmentStorage() {
    SetRegistered(false);
    FreeItemModels();
    GetStorageTable().Remove(this);
}

const TEntEquipmentStorageDescription* TEntEquipmentStorage::GetStorageDescription() const {
    return dynamic_cast<const TEntEquipmentStorageDescription*>(GetDescription());
}

uint32_t TEntEquipmentStorage::GetEquipmentID() const {
    const TEntEquipmentStorageDescription* d = GetStorageDescription();
    return d ? d->mEquipmentID : 0;
}

int32_t TEntEquipmentStorage::GetNumItemsSupported() const {
    const TEntEquipmentStorageDescription* d = GetStorageDescription();
    return d ? d->mNumItemsSupported : 0;
}

void TEntEquipmentStorage::SetRegistered(bool registered) {
    // The flag makes repeated calls harmless: Process registers on each update, yet a storage with
    // 10 places adds 10 once and takes the same 10 away once.
    if (registered == mRegistered) return;
    mRegistered = registered;
    TEquipmentSupply::Find(GetEquipmentID()).mSupported +=
        registered ? GetNumItemsSupported() : -GetNumItemsSupported();
}

void TEntEquipmentStorage::UpdateShownItems() {
    const TEntEquipmentStorageDescription* d = GetStorageDescription();
    const TEquipmentRecord& record = TEquipmentSupply::Find(GetEquipmentID());
    // With 3 items in game of 10 supported, used is 0.3, and 10 displayed models give 10 * 0.701 =
    // 7.01, cut to 7. The extra 0.001 keeps float rounding from turning a whole number into the
    // one below. With nothing supported the comparison fails, so used is 1 and there is no
    // division by zero.
    float used = record.mInGame < record.mSupported ? float(record.mInGame) / float(record.mSupported) : 1.0f;
    mTargetShownItems = d ? int32_t(float(d->mNumItemsDisplayed) * (1.001f - used)) : 0;
    // The shown number moves by one per update, so models appear or vanish one after another.
    if (mShownItems < mTargetShownItems) ++mShownItems;
    if (mShownItems > mTargetShownItems) --mShownItems;
}

void TEntEquipmentStorage::AddToGame(TPlayer* player) {
    TEntObject::AddToGame(player);
    const TEntEquipmentStorageDescription* d = GetStorageDescription();
    TEntityDescription* equipment = FindEntityDescription(GetEquipmentID());
    // Models from an earlier call are kept, so adding the storage to the game again loads no
    // second set.
    if (!d || !equipment || !mItemModels.empty()) return;
    for (int32_t i = 0; i < d->mNumItemsDisplayed; ++i)
        mItemModels.push_back(equipment->LoadModel(new TEntityElementClump));
}

// The first shown-items models stand at their display dummies; the rest are
// out of the scene. Models beyond the twentieth have no dummy and stay out.
void TEntEquipmentStorage::UpdateDisplay() {
    TEntityDescription* description = GetDescription();
    for (int32_t i = 0; i < int32_t(mItemModels.size()); ++i) {
        TEntityElementClump* model = mItemModels[size_t(i)];
        THotspot* dummy =
            description && i < kMaxDisplayDummies ? description->FindHotspot(DisplayDummyID(i + 1)) : nullptr;
        if (i >= mShownItems || !dummy) {
            if (model->IsInWorld()) GetWorldGrid().RemoveFromScene(model);
            continue;
        }
        // A model is placed and lit only as it enters the scene; one already there keeps its
        // transform.
        if (model->IsInWorld()) continue;
        TMatrix4 transform;
        EntityLocalRotationToWorld(*dummy, *this).ToRotationMatrix(&transform);
        transform.SetTranslate(EntityLocalToWorld(*dummy, *this));
        model->SetWorldTrans(transform);
        model->SetLighting(LightingAt(GetPosition()));
        GetWorldGrid().AddToScene(model);
    }
}

bool TEntEquipmentStorage::IsDoorWanted() {
    std::vector<TEntity*> near;
    GetWorldGrid().FindEntitiesInRadius(GetPosition(), kDoorSearchRadius, ET_Minion, near);
    for (TEntity* entity : near) {
        auto* minion = dynamic_cast<TEntCharacter*>(entity);
        if (!minion) continue;
        // The whole queue is searched, so a minion nearby opens the door even while its rack
        // action still waits behind others.
        for (TCEntityAction* action : minion->GetActionQueue().GetActions()) {
            auto* take = dynamic_cast<TCEntityActionGetWeaponFromRack*>(action);
            auto* give = dynamic_cast<TCEntityActionReturnWeaponToRack*>(action);
            if ((take && take->GetRack() == this) || (give && give->GetRack() == this)) return true;
        }
    }
    return false;
}

// The door opens while wanted, holds open 3 seconds after it has opened,
// then plays back to closed.
void TEntEquipmentStorage::UpdateDoor() {
    TAnimationModel* model = AnimationModelOf(this);
    TAnimationControl* door = model ? model->GetPlayingAnimation(DoorAnimationID()) : nullptr;
    granny_control* control = door ? door->mControl : nullptr;
    // No control means the door is shut, and the sign of the speed tells opening from closing. A
    // closing door that is wanted again turns round where it is instead of starting over.
    if (IsDoorWanted()) {
        if (!control)
            PlayAnimation(DoorAnimationID(), 2);
        else if (GrannyGetControlSpeed(control) < 0.0f)
            GrannySetControlSpeed(control, 1.0f);
        return;
    }
    if (!control) return;
    float clock = GrannyGetControlRawLocalClock(control);
    if (GrannyGetControlSpeed(control) >= 0.0f) {
        float duration = GrannyGetControlLocalDuration(control);
        // The raw clock runs on past the end of the animation and so measures the hold: with a 2
        // second animation, closing starts once it exceeds 5. It is then set back to 2, or the
        // reversed door would stand still until the surplus had run off.
        if (clock > duration + kDoorHoldSeconds) {
            GrannySetControlRawLocalClock(control, duration);
            GrannySetControlSpeed(control, -1.0f);
        }
    } else if (clock < 0.0f) {
        // A clock below 0 means the door has played back past its start.
        StopAnimation(DoorAnimationID());
    }
}

void TEntEquipmentStorage::Process() {
    mUpdateTimer -= GetGameTimer().GetFrameStepSeconds();
    if (mUpdateTimer <= 0.0f) {
        mUpdateTimer = kUpdateInterval;
        // Only an active storage in its normal state counts its supply.
        if (IsActive() && GetStatus() == 0) {
            // Registering comes first because UpdateShownItems divides by a supported total that
            // must include this storage.
            SetRegistered(true);
            UpdateShownItems();
            UpdateDisplay();
            // Only a model that animates has a door to open.
            TAnimationModel* model = AnimationModelOf(this);
            if (model && model->IsSetUpForPlaying()) UpdateDoor();
        } else {
            SetRegistered(false);
            // Both numbers are cleared together, so the display empties at once and not model by
            // model.
            mShownItems = mTargetShownItems = 0;
            UpdateDisplay();
        }
    }
    TEntObject::Process();
}

void TEntEquipmentStorage::SetLighting(TLightingBase* lighting, bool force) {
    TEntObject::SetLighting(lighting, force);
    if (!IsActive()) return;
    for (TEntityElementClump* model : mItemModels) model->SetLighting(lighting);
}

void TEntEquipmentStorage::FreeItemModels() {
    for (TEntityElementClump* model : mItemModels) {
        // The models are owned here, and one must leave the scene before it is deleted. Clearing
        // the list lets the destructor repeat this after Destroy.
        if (model->IsInWorld()) GetWorldGrid().RemoveFromScene(model);
        delete model;
    }
    mItemModels.clear();
}

bool TEntEquipmentStorage::Qualifies(uint32_t equipmentID, TEntCharacter* character) {
    // The slot found is not reported; the search only proves that one is free for the character.
    int32_t slot = -1;
    return IsActive() && GetStatus() == 0 && GetEquipmentID() == equipmentID &&
           FindFreeInteractionSlot(AccessibilityDummy, slot, character);
}

namespace {

// |d + 15 (1 - u)| with u a game random draw over 2^31.
float JitteredDistance(const TEntEquipmentStorage* storage, const TEntCharacter* character) {
    float dx = storage->GetPosition().x - character->GetPosition().x;
    float dy = storage->GetPosition().y - character->GetPosition().y;
    // The jitter can outweigh the distance: a storage 10 away with u = 0.4 scores 19 and loses to
    // one 16 away with u = 0.9, which scores 17.5. Each call takes a number from the shared game
    // generator, so extra calls shift later draws.
    float u = float(double(GetGameRandom().iRand32()) / 2147483648.0);
    return std::fabs(std::sqrt(dx * dx + dy * dy) + 15.0f * (1.0f - u));
}

bool HasSupplyLeft(uint32_t equipmentID) {
    const TEquipmentRecord& record = TEquipmentSupply::Find(equipmentID);
    // With 20 supported, 16 in game and 3 reserved there is one left; a further reservation makes
    // it 20 and the answer false.
    return record.mReserved + record.mInGame < record.mSupported;
}

TEntEquipmentStorage* FindNearest(uint32_t equipmentID, TEntCharacter* character, bool supplyCheck,
                                  bool laterWinsTies) {
    if (supplyCheck && !HasSupplyLeft(equipmentID)) return nullptr;
    TEntEquipmentStorage* best = nullptr;
    float bestDistance = 0.0f;
    TEntEquipmentStorage::GetStorageTable().ForEach([&](TEntEquipmentStorage* storage) {
        if (!storage->Qualifies(equipmentID, character)) return;
        float distance = JitteredDistance(storage, character);
        // On equal scores the first storage in table order stays, unless laterWinsTies lets the
        // last one replace it.
        if (!best || distance < bestDistance || (laterWinsTies && distance == bestDistance)) {
            best = storage;
            bestDistance = distance;
        }
    });
    return best;
}

} // namespace

bool IsEquipmentAvailable(uint32_t equipmentID, TEntCharacter* character) {
    // Applies the same conditions as FindEquipmentStorage but scores no distances.
    if (!HasSupplyLeft(equipmentID)) return false;
    bool found = false;
    TEntEquipmentStorage::GetStorageTable().ForEach(
        [&](TEntEquipmentStorage* storage) { found = found || storage->Qualifies(equipmentID, character); });
    return found;
}

TEntEquipmentStorage* FindEquipmentStorage(uint32_t equipmentID, TEntCharacter* character) {
    return FindNearest(equipmentID, character, true, false);
}

TEntEquipmentStorage* FindAnyEquipmentStorage(uint32_t equipmentID, TEntCharacter* character) {
    // Skips the supply check, so a storage can be found even when its equipment is used up.
    return FindNearest(equipmentID, character, false, true);
}

void TEntEquipmentStorage::Destroy() {
    SetRegistered(false);
    FreeItemModels();
    TEntObject::Destroy();
}

TEquipmentRecord& TEquipmentSupply::Find(uint32_t equipmentID) {
    // Asking for an unknown ID adds a record, even from a plain query. That may move the vector's
    // contents, so a returned reference must not be kept across another Find.
    for (TEquipmentRecord& record : Records())
        if (record.mEquipmentID == equipmentID) return record;
    Records().push_back(TEquipmentRecord());
    Records().back().mEquipmentID = equipmentID;
    return Records().back();
}

const std::vector<TEquipmentRecord>& TEquipmentSupply::GetRecords() { return Records(); }

void TEquipmentSupply::AddReservation(const TEntEquipmentStorage* storage) {
    ++Find(storage->GetEquipmentID()).mReserved;
}

void TEquipmentSupply::RemoveReservation(const TEntEquipmentStorage* storage) {
    // Not held at 0, so each call must match one AddReservation for the same equipment.
    --Find(storage->GetEquipmentID()).mReserved;
}

int32_t TEquipmentSupply::AddItem(const TEntItem* item) {
    // Items are filed under their own description ID, the value a storage names as its
    // EquipmentID; an item without a description goes under 0.
    uint32_t id = item->GetDescription() ? item->GetDescription()->GetDescriptionID() : 0;
    return ++Find(id).mInGame;
}

void TEquipmentSupply::RemoveItem(const TEntItem* item) {
    uint32_t id = item->GetDescription() ? item->GetDescription()->GetDescriptionID() : 0;
    TEquipmentRecord& record = Find(id);
    if (record.mInGame > 0) --record.mInGame;
}

bool TEquipmentSupply::IsExhausted(const TEntEquipmentStorage* storage) {
    // Reservations do not count here, unlike in HasSupplyLeft: 8 in game and 2 reserved of 10 is
    // not exhausted.
    const TEquipmentRecord& record = Find(storage->GetEquipmentID());
    return record.mInGame >= record.mSupported;
}

// Meant for when no storage is registered: one that still is would not add its places to the new
// record, as its flag is already set.
void TEquipmentSupply::Reset() { Records().clear(); }

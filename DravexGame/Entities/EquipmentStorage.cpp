#include "DravexGame/Entities/EquipmentStorage.h"

#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Entities/InteractionSlot.h"

#include <cmath>
#include <vector>

namespace {

std::vector<TEquipmentRecord>& Records() {
    static std::vector<TEquipmentRecord> records;
    return records;
}

} // namespace

TError TEntEquipmentStorageDescription::ReadAscii(TAsciiInFilter& filter) {
    TError result = TEntObjectDescription::ReadAscii(filter);
    if (!result) return result;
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
    if (registered == mRegistered) return;
    mRegistered = registered;
    TEquipmentSupply::Find(GetEquipmentID()).mSupported +=
        registered ? GetNumItemsSupported() : -GetNumItemsSupported();
}

void TEntEquipmentStorage::UpdateDisplay() {
    const TEntEquipmentStorageDescription* d = GetStorageDescription();
    const TEquipmentRecord& record = TEquipmentSupply::Find(GetEquipmentID());
    float used = record.mInGame < record.mSupported ? float(record.mInGame) / float(record.mSupported) : 1.0f;
    mTargetShownItems = d ? int32_t(float(d->mNumItemsDisplayed) * (1.001f - used)) : 0;
    if (mShownItems < mTargetShownItems) ++mShownItems;
    if (mShownItems > mTargetShownItems) --mShownItems;
}

void TEntEquipmentStorage::Process() {
    mUpdateTimer -= GetGameTimer().GetFrameStepSeconds();
    if (mUpdateTimer <= 0.0f) {
        mUpdateTimer = kUpdateInterval;
        // Only an active storage in its normal state counts its supply.
        if (IsActive() && GetStatus() == 0) {
            SetRegistered(true);
            UpdateDisplay();
        } else {
            SetRegistered(false);
            mShownItems = mTargetShownItems = 0;
        }
    }
    TEntObject::Process();
}

bool TEntEquipmentStorage::Qualifies(uint32_t equipmentID, TEntCharacter* character) {
    int32_t slot = -1;
    return IsActive() && GetStatus() == 0 && GetEquipmentID() == equipmentID &&
           FindFreeInteractionSlot(AccessibilityDummy, slot, character);
}

namespace {

// |d + 15 (1 - u)| with u a game random draw over 2^31.
float JitteredDistance(const TEntEquipmentStorage* storage, const TEntCharacter* character) {
    float dx = storage->GetPosition().x - character->GetPosition().x;
    float dy = storage->GetPosition().y - character->GetPosition().y;
    float u = float(double(GetGameRandom().iRand32()) / 2147483648.0);
    return std::fabs(std::sqrt(dx * dx + dy * dy) + 15.0f * (1.0f - u));
}

bool HasSupplyLeft(uint32_t equipmentID) {
    const TEquipmentRecord& record = TEquipmentSupply::Find(equipmentID);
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
        if (!best || distance < bestDistance || (laterWinsTies && distance == bestDistance)) {
            best = storage;
            bestDistance = distance;
        }
    });
    return best;
}

} // namespace

bool IsEquipmentAvailable(uint32_t equipmentID, TEntCharacter* character) {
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
    return FindNearest(equipmentID, character, false, true);
}

void TEntEquipmentStorage::Destroy() {
    SetRegistered(false);
    TEntObject::Destroy();
}

TEquipmentRecord& TEquipmentSupply::Find(uint32_t equipmentID) {
    for (TEquipmentRecord& record : Records())
        if (record.mEquipmentID == equipmentID) return record;
    Records().push_back(TEquipmentRecord());
    Records().back().mEquipmentID = equipmentID;
    return Records().back();
}

void TEquipmentSupply::AddReservation(const TEntEquipmentStorage* storage) {
    ++Find(storage->GetEquipmentID()).mReserved;
}

void TEquipmentSupply::RemoveReservation(const TEntEquipmentStorage* storage) {
    --Find(storage->GetEquipmentID()).mReserved;
}

int32_t TEquipmentSupply::AddItem(const TEntItem* item) {
    uint32_t id = item->GetDescription() ? item->GetDescription()->GetDescriptionID() : 0;
    return ++Find(id).mInGame;
}

void TEquipmentSupply::RemoveItem(const TEntItem* item) {
    uint32_t id = item->GetDescription() ? item->GetDescription()->GetDescriptionID() : 0;
    TEquipmentRecord& record = Find(id);
    if (record.mInGame > 0) --record.mInGame;
}

bool TEquipmentSupply::IsExhausted(const TEntEquipmentStorage* storage) {
    const TEquipmentRecord& record = Find(storage->GetEquipmentID());
    return record.mInGame >= record.mSupported;
}

void TEquipmentSupply::Reset() { Records().clear(); }

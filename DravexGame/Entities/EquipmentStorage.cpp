#include "DravexGame/Entities/EquipmentStorage.h"

#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/RecordValues.h"
#include "DravexGame/System/KeywordReader.h"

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

TEntEquipmentStorage::~TEntEquipmentStorage() { SetRegistered(false); }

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

void TEntEquipmentStorage::Process() {
    // Only an active storage in its normal state counts its supply.
    SetRegistered(IsActive() && GetStatus() == 0);
    TEntObject::Process();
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

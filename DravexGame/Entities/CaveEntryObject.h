#pragma once
// TEntCaveEntryObject (entity type 55): the mouth of the rocket cave, into
// which minions carry crates of mined resource. The carrier walks in, uses
// the crate on the cave and walks out again, out of the game meanwhile.
#include "DravexGame/Entities/EntObject.h"

class TEntCaveEntryObjectDescription : public TEntObjectDescription {
public:
    int32_t GetType() const override { return ET_CaveEntryObject; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_CaveEntryObject, type); }
};

class TEntCaveEntryObject : public TEntObject {
public:
    using TEntObject::TEntObject;
    bool CanAcceptItem(int32_t itemType, bool flag) override;
    void ReceiveItem(TEntItem* item) override;
};

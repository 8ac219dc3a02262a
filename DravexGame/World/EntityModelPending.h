#pragma once
// The least of the entity model that the world grid needs until the entity
// model itself is merged: descriptions with an ID, a type and an object name,
// and the description set's lookup. Replaced by DravexGame/Entities/.
#include "TarnBase/General/Error.h"
#include "TarnBase/General/StringInt.h"

#include <cstdint>

class TAsciiInFilter;

class TEntityDescription {
public:
    typedef TStringInt<TDynamicStringAllocationStrategy> TString;

    TEntityDescription() = default;
    virtual ~TEntityDescription() = default;
    virtual TError ReadAscii(TAsciiInFilter& filter);
    virtual int GetType() const { return 0; }
    virtual bool IsOfType(int type) const { return type == 0; }

    uint32_t GetDescriptionID() const { return mDescriptionID; }
    const TString& GetObjName() const { return mObjName; }
    float GetModelRadius() const { return 0.0f; }

    uint32_t mDescriptionID = 0;
    TString mObjName;
};

class TEntBuildingBlockDescription : public TEntityDescription {
public:
    int GetType() const override { return 2; }
    bool IsOfType(int type) const override { return type <= 2; }
    bool IsNotPlayerBuildable() const { return mNotPlayerBuildable; }

    bool mNotPlayerBuildable = false;
};

// The description with that ID, or null.
TEntityDescription* FindEntityDescription(uint32_t id);
// Adds a description to the set (the set owns it); one of the same ID goes.
void AddEntityDescription(TEntityDescription* description);
void ClearEntityDescriptions();

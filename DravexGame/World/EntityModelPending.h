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
    const TString& GetObjectName() const { return mObjName; }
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

// --- Entities ---

#include "TarnBase/Maths/Quaternion.h"
#include "TarnBase/Maths/Vector.h"

#include <vector>

class TAsciiOutFilter;
class TPlayer;
class TGridTile;

class TEntity {
public:
    TEntity(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description, uint32_t id);
    virtual ~TEntity();
    TEntity(const TEntity&) = delete;
    TEntity& operator=(const TEntity&) = delete;

    void AddRef() { ++mRefCount; }
    virtual void Release();
    virtual bool ShouldSave();
    virtual TError Load(TAsciiInFilter& filter);
    virtual TError Save(TAsciiOutFilter& filter);
    virtual TError PostLoad() { return TError(kErrOk); }
    virtual void AddToGame(TPlayer* player) { mPlayer = player; }
    virtual void Destroy();
    virtual void SetPosition(const TVector3& position) { mPosition = position; }
    virtual void UpdateTransform() {}

    TEntityDescription* GetDescription() const { return mDescription; }
    uint32_t GetEntityID() const { return mEntityID; }
    const TVector3& GetPosition() const { return mPosition; }
    const TQuaternion& GetOrientation() const { return mOrientation; }
    TPlayer* GetPlayer() const { return mPlayer; }
    bool IsDestroyed() const { return mDestroyed; }

protected:
    int mRefCount = 1;
    TVector3 mPosition;
    TQuaternion mOrientation;
    TEntityDescription* mDescription;
    uint32_t mEntityID;
    TPlayer* mPlayer = nullptr;
    bool mDestroyed = false;
};

// Entities of a type that has a class of its own are made by its creator.
typedef TEntity* (*TEntityCreator)(const TVector3& position, const TQuaternion& orientation,
                                   TEntityDescription* description, uint32_t id);
void RegisterEntityCreator(int type, TEntityCreator creator);
TEntity* CreateEntity(uint32_t descriptionID, const TVector3& position, const TQuaternion& orientation, uint32_t entityID);
TEntity* CreateEntityAtOrigin(uint32_t descriptionID, uint32_t entityID);
uint32_t NewEntityID();
void ReserveEntityID(uint32_t id);
void ResetEntityIDCounter();
TEntity* FindEntityByID(uint32_t id);
// The entities of the table, in the table's order.
std::vector<TEntity*> GetAllEntities();
void DestroyAllEntities();
void PostLoadAllEntities();

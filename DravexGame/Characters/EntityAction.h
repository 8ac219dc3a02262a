#pragma once
// Entity actions: the queued, savable steps a character carries out over
// time. Every character owns one TCEntityActionQueue; only its head runs.
// Actions are rebuilt from the level file by type id through one factory per
// type, held in TCEntityActionFactoryTable.
//
// The keys an action class writes after "EntityActionState=" are declared
// once in its VisitFields; the same declaration serves Save, Load and the
// resolving of entity references after a load.
#include "TarnBase/General/Error.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/General/Time.h"
#include "TarnBase/Maths/Quaternion.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <list>
#include <vector>

class TAsciiInFilter;
class TAsciiOutFilter;
class TEntCharacter;
class TEntity;
class TGridTile;

// A counted reference an action holds on another entity: the entity ID
// between Load and ResolveReferences, a pointer with one reference after.
class TActionEntityRef {
public:
    TActionEntityRef() = default;
    explicit TActionEntityRef(TEntity* entity) { Set(entity); }
    ~TActionEntityRef() { Set(nullptr); }
    TActionEntityRef(const TActionEntityRef&) = delete;
    TActionEntityRef& operator=(const TActionEntityRef&) = delete;

    void Set(TEntity* entity);
    TEntity* Get() const { return mEntity; }
    uint32_t GetPendingID() const { return mPendingID; }
    void SetPendingID(uint32_t id) { mPendingID = id; }
    // The ID read from the file becomes the entity of that ID, or empty.
    void Resolve();
    // The ID to write: the entity's, or the one still waiting to resolve.
    uint32_t GetSavedID() const;

private:
    TEntity* mEntity = nullptr;
    uint32_t mPendingID = 0;
};

// One pass over an action's own keys, in the order they are written.
class TActionFieldVisitor {
public:
    virtual ~TActionFieldVisitor() = default;
    virtual void Int(const char* key, int32_t& value) = 0;
    virtual void UInt(const char* key, uint32_t& value) = 0;
    virtual void Float(const char* key, float& value) = 0;
    virtual void Bool(const char* key, bool& value) = 0;
    virtual void Vector(const char* key, TVector3& value) = 0;
    virtual void Quaternion(const char* key, TQuaternion& value) = 0;
    // A duration: "key=" in whole milliseconds and, when it has a fraction
    // of one, "exactKey=" in seconds to the microsecond (read in its place;
    // a record without it keeps the milliseconds).
    virtual void Duration(const char* key, const char* exactKey, TTime& value) = 0;
    // A time point: "key=" in whole milliseconds relative to the current
    // frame time and, when that has a fraction of one, "exactKey=" its age
    // to the microsecond (as WriteExactGameTimeAge writes it), read the same
    // way.
    virtual void TimePoint(const char* key, const char* exactKey, TTime& value) = 0;
    virtual void Entity(const char* key, TActionEntityRef& value) = 0;
    // An entity ID kept as it is (no reference), written only when not 0.
    virtual void EntityID(const char* key, uint32_t& value) = 0;
    // A bare key, written only when the flag is set; reading it sets it.
    virtual void Flag(const char* key, bool& value) = 0;
    // A scale by its name ("Health" ... "Endurance"); -1 for an unknown name.
    virtual void ScaleName(const char* key, int32_t& value) = 0;
    // A grid tile as "column,row"; a tile off the grid fails the load.
    virtual void Tile(const char* key, TGridTile*& value) = 0;
    // One line per point; each line read appends one.
    virtual void VectorList(const char* key, std::vector<TVector3>& value) = 0;
};

class TCEntityAction {
public:
    TCEntityAction() = default;
    virtual ~TCEntityAction() = default;
    TCEntityAction(const TCEntityAction&) = delete;
    TCEntityAction& operator=(const TCEntityAction&) = delete;

    virtual int32_t GetType() const = 0;
    virtual TError Load(TAsciiInFilter& filter);
    virtual TError Save(TAsciiOutFilter& out);
    virtual TError ResolveReferences();
    virtual bool RestartAfterLoad() { return false; }
    // How the head of a loaded queue is started again when RestartAfterLoad
    // says so: as a fresh start unless the action keeps its own saved state.
    virtual void ResumeAfterLoad() { Start(); }
    virtual void Start() {}
    virtual void PreUpdate() {}
    virtual void Stop() {}
    // One frame of work; true when finished.
    virtual bool Update() = 0;
    virtual TString GetDebugString() const = 0;
    virtual void SetOwner(TEntCharacter* owner) { mOwner = owner; }

    TEntCharacter* GetOwner() const { return mOwner; }
    int32_t GetEntityActionState() const { return mEntityActionState; }
    void SetEntityActionState(int32_t state) { mEntityActionState = state; }

protected:
    // The class's own keys, in the order Save writes them.
    virtual void VisitFields(TActionFieldVisitor&) {}

    TEntCharacter* mOwner = nullptr;
    int32_t mEntityActionState = 0;
};

class TCEntityActionQueue {
public:
    explicit TCEntityActionQueue(TEntCharacter* owner) : mOwner(owner) {}
    ~TCEntityActionQueue();
    TCEntityActionQueue(const TCEntityActionQueue&) = delete;
    TCEntityActionQueue& operator=(const TCEntityActionQueue&) = delete;

    void Add(TCEntityAction* action, int32_t state);
    void AddFirst(TCEntityAction* action, int32_t state);
    void AddNext(TCEntityAction* action, int32_t state);
    void Process();
    void FinishCurrent();
    // Level 0 keeps a protected head and entries of state 2 or more; level 1
    // keeps only entries of state 2 or more; level 2 empties the queue.
    void Clear(int level);

    TCEntityAction* GetCurrent() const { return mActions.empty() ? nullptr : mActions.front(); }
    TCEntityAction* FindActionOfType(int32_t type) const;
    bool HasActions() const { return !mActions.empty(); }
    int GetCount() const { return static_cast<int>(mActions.size()); }
    const std::list<TCEntityAction*>& GetActions() const { return mActions; }

    // The block after the character's "EntityActionQueue" line.
    TError Load(TAsciiInFilter& filter);
    TError Save(TAsciiOutFilter& out);
    TError ResolveAfterLoad();

private:
    void Enter(TCEntityAction* action, int32_t state);
    void StartHead();
    void Start(TCEntityAction* action);
    // An action taken out while one of the queue's actions is being run may
    // be that very action, still on the stack: it is destroyed when the run
    // is over, not under its own feet.
    void Discard(TCEntityAction* action);
    bool IsDiscarded(const TCEntityAction* action) const;
    void DestroyDiscarded();

    TEntCharacter* mOwner;
    std::list<TCEntityAction*> mActions;
    int mRunDepth = 0;
    std::vector<TCEntityAction*> mDiscarded;
};

class TCEntityActionFactory {
public:
    explicit TCEntityActionFactory(int32_t type);
    virtual ~TCEntityActionFactory();
    TCEntityActionFactory(const TCEntityActionFactory&) = delete;
    TCEntityActionFactory& operator=(const TCEntityActionFactory&) = delete;

    virtual TCEntityAction* Create() = 0;
    int32_t GetType() const { return mType; }

private:
    int32_t mType;
};

// The factories by type id: 64 buckets (id AND 63), each a chain with the
// newest registration first. It never grows.
class TCEntityActionFactoryTable {
public:
    static constexpr int kBucketCount = 64;
    static constexpr uint32_t kMask = kBucketCount - 1;

    static void Register(TCEntityActionFactory* factory);
    // Unlinks the node of this very factory; one not in the table changes nothing.
    static void Unregister(TCEntityActionFactory* factory);
    static TCEntityActionFactory* Find(int32_t type);
    static int GetCount();
};

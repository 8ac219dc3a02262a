#pragma once
// The game's ATN resources: the data objects networks pass between their
// elements (entities and groups of them, characters, objects, items,
// timers, numbers and GUI controls). Each class is bound, per level, to the
// runtime's data object type of its type name ("Resource", "EntityGroup",
// "Entity", "CharacterGroup", "Character", "Object", "Item", "Timer",
// "Number", "GUI Control"). Objects made at run time live in the ATN
// manager's container and are saved with the level.
//
// The group family keeps member entity IDs and, parallel to them, the member
// entities (null for an ID no entity had); each member held is one entity
// reference and one count of the entity's ATN group memberships. Only the
// IDs are saved; ResolveGroupResources rebuilds the members after a load.
//
// Records (inside the level file's "DynamicATNData" block): groups
// "iGroupSize" then one "uEntityID" per member; timers "timePassed",
// "timePaused" (TTime::Max while running), "m_bRealtime"; numbers
// "MyNumber"; GUI controls "m_iDialogName", "m_iControlName".
#include "Middleware/TarnAI/ATNObject.h"
#include "TarnBase/General/Time.h"

class TControl;
class TATNData;
class TEntity;
class TIOAdapter;

#define DECLARE_ATN_RESOURCE_STREAMING()                                                                               \
public:                                                                                                                \
    TError ReadBinary(TFileObj& file) override;                                                                        \
    TError WriteBinary(TFileObj& file) override;                                                                       \
    TError ReadAscii(TAsciiInFilter& in) override;                                                                     \
    TError WriteAscii(TAsciiOutFilter& out) override;                                                                  \
                                                                                                                       \
private:

class TCATNResource : public TATNObject {
    DECLARE_RUNTIME_CLASS(TCATNResource)
public:
    TATNObjectType* GetType() override { return sm_Type; }
    bool IsEqual(TATNObject* other) override { return other == this; }
    static TATNObjectType* sm_Type;

protected:
    // Calls Stream between the base's and this class's checks.
    TError StreamThrough(TIOAdapter& io);
    virtual void Stream(TIOAdapter&) {}
    DECLARE_ATN_RESOURCE_STREAMING()
};

class TCEntityGroupATNResource : public TCATNResource {
    DECLARE_RUNTIME_CLASS(TCEntityGroupATNResource)
public:
    TCEntityGroupATNResource();
    ~TCEntityGroupATNResource() override;

    TATNObjectType* GetType() override { return sm_Type; }
    bool IsEqual(TATNObject* other) override;
    virtual void AddMember(TEntity* entity);
    // Takes out every occurrence of the entity, giving back what each took;
    // nothing for an entity that is not a member.
    virtual void RemoveMember(TEntity* entity);

    int GetSize() const { return int(mMembers.size()); }
    TEntity* GetMember(int index) const;
    uint32_t GetMemberID(int index) const;
    int GetNumMemberIDs() const { return int(mMemberIDs.size()); }
    // Turns the loaded member IDs that have no member yet into members.
    void ResolveMembers();

    static TATNObjectType* sm_Type;

protected:
    void Stream(TIOAdapter& io) override;
    // An ID whose member ResolveMembers finds.
    void AppendMemberID(uint32_t id) { mMemberIDs.push_back(id); }

private:
    TLibVector<uint32_t> mMemberIDs;
    TLibVector<TEntity*> mMembers;
};

class TCEntityATNResource : public TCEntityGroupATNResource {
    DECLARE_RUNTIME_CLASS(TCEntityATNResource)
public:
    TCEntityATNResource() = default;
    // The entity of that ID (a null member when there is none).
    explicit TCEntityATNResource(uint32_t entityID);
    TATNObjectType* GetType() override { return sm_Type; }
    static TATNObjectType* sm_Type;
};

class TCCharacterGroupATNResource : public TCEntityATNResource {
    DECLARE_RUNTIME_CLASS(TCCharacterGroupATNResource)
public:
    TCCharacterGroupATNResource() = default;
    explicit TCCharacterGroupATNResource(uint32_t entityID) : TCEntityATNResource(entityID) {}
    TATNObjectType* GetType() override { return sm_Type; }
    static TATNObjectType* sm_Type;
};

class TCCharacterATNResource : public TCCharacterGroupATNResource {
    DECLARE_RUNTIME_CLASS(TCCharacterATNResource)
public:
    TCCharacterATNResource() = default;
    explicit TCCharacterATNResource(uint32_t entityID) : TCCharacterGroupATNResource(entityID) {}
    TATNObjectType* GetType() override { return sm_Type; }
    static TATNObjectType* sm_Type;
};

class TCObjectATNResource : public TCEntityATNResource {
    DECLARE_RUNTIME_CLASS(TCObjectATNResource)
public:
    TCObjectATNResource() = default;
    explicit TCObjectATNResource(uint32_t entityID) : TCEntityATNResource(entityID) {}
    TATNObjectType* GetType() override { return sm_Type; }
    static TATNObjectType* sm_Type;
};

class TCItemATNResource : public TCEntityATNResource {
    DECLARE_RUNTIME_CLASS(TCItemATNResource)
public:
    TCItemATNResource() = default;
    explicit TCItemATNResource(uint32_t entityID) : TCEntityATNResource(entityID) {}
    TATNObjectType* GetType() override { return sm_Type; }
    static TATNObjectType* sm_Type;
};

class TCTimerATNResource : public TCATNResource {
    DECLARE_RUNTIME_CLASS(TCTimerATNResource)
public:
    // Running on the game timer from now.
    TCTimerATNResource() : TCTimerATNResource(false, 0) {}
    // Running, with that many milliseconds elapsed.
    TCTimerATNResource(bool realtime, int32_t elapsedMilliseconds) { Reset(realtime, elapsedMilliseconds); }

    TATNObjectType* GetType() override { return sm_Type; }
    void Reset(bool realtime, int32_t elapsedMilliseconds);
    TTime GetNow() const;
    int32_t GetElapsedMilliseconds() const;
    void SetPaused(bool paused);
    bool IsPaused() const { return mPausedAt != TTime::Max; }
    bool IsRealtime() const { return mRealtime; }

    static TATNObjectType* sm_Type;

protected:
    void Stream(TIOAdapter& io) override;

private:
    TTime mStart{0};
    TTime mPausedAt = TTime::Max;
    bool mRealtime = false;
};

class TCNumberATNResource : public TCATNResource {
    DECLARE_RUNTIME_CLASS(TCNumberATNResource)
public:
    TATNObjectType* GetType() override { return sm_Type; }
    bool IsEqual(TATNObject* other) override;

    int32_t mValue = 0;
    static TATNObjectType* sm_Type;

protected:
    void Stream(TIOAdapter& io) override;
};

class TGUIControlATNResource : public TCATNResource {
    DECLARE_RUNTIME_CLASS(TGUIControlATNResource)
public:
    TATNObjectType* GetType() override { return sm_Type; }
    bool IsEqual(TATNObject* other) override;
    // The live control of the open dialog, through the in-game GUI
    // controller; null when that dialog or control is not there.
    TControl* GetControl() const;

    int32_t mDialogName = 0;
    int32_t mControlName = 0;
    static TATNObjectType* sm_Type;

protected:
    void Stream(TIOAdapter& io) override;
};

// The object when its class is, or derives from, the resource class; else
// null.
TCNumberATNResource* AsNumberResource(TATNObject* object);
TCItemATNResource* AsItemResource(TATNObject* object);

// Binds every class to the data's type of its type name; Unbind clears the
// bindings when the data goes.
void BindATNResourceTypes(TATNData& data);
void UnbindATNResourceTypes();
// Rebuilds the members of every group read from a file.
void ResolveGroupResources();

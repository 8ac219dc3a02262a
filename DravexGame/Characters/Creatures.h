#pragma once
// The small characters with a life of their own: the test dummy, which walks
// straight ahead until it dies; the animal, which wanders, climbs a tree and
// rests there; and the plaything, the avatar's companion.
//
// Records after the character's: "LifeLeft=" (dummy), "AnimalHome=",
// "AnimalMode=", "AnimalBoredom=" (animal), "Boredom=" (plaything); each
// ends with "---".
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/CharacterDescription.h"
#include "DravexGame/Entities/EntityByID.h"
#include "DravexGame/Entities/IDHashTable.h"

class TEntObject;

class TEntTestDummyDescription : public TEntCharacterDescription {
public:
    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_TestDummy; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_TestDummy, type); }
    float mLifeLength = 10.0f;
};

class TEntTestDummy : public TEntCharacter {
public:
    TEntTestDummy(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                  uint32_t id);
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    void Process() override;
    // Every hit, whatever its path: an emptied scale empties Health.
    void TakeDamageFrom(float amount, int32_t scale, TEntity* source, bool ignite) override;
    float GetLifeLeft() const { return mLifeLeft; }

private:
    void StepAhead();
    float mLifeLeft = 10.0f;
};

class TEntAnimalDescription : public TEntCharacterDescription {
public:
    int32_t GetType() const override { return ET_Animal; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_Animal, type); }
};

// AnimalMode values.
enum AnimalMode : int32_t {
    kAnimalResting = 0,
    kAnimalClimbingDown = 2,
    kAnimalDeciding = 3,
    kAnimalWandering = 4,
    kAnimalFleeing = 7,
    kAnimalClimbingUp = 8
};

// The description of the trees an animal climbs.
constexpr uint32_t kClimbableTreeDescription = 16015;

class TEntAnimal : public TEntCharacter {
public:
    TEntAnimal(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description, uint32_t id);
    ~TEntAnimal() override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    void AddToGame(TPlayer* player) override;
    void Process() override;
    // Every hit, whatever its path: a wandering animal climbs a tree or flees.
    void TakeDamageFrom(float amount, int32_t scale, TEntity* source, bool ignite) override;
    bool ShouldEndInteraction() override { return HasDepletedScale(); }
    bool CanNoticeSensor(TEntity*) override { return false; }
    bool CanDetectTrap(TEntity*) override { return true; }

    void SetMode(int32_t mode);
    TEntObject* FindTree() const;
    int32_t GetMode() const { return mAnimalMode; }
    // The home tree while it stands: one that has burnt down or been blown
    // up is none.
    TEntObject* GetHome() const;
    void SetHome(TEntObject* home);
    float GetBoredom() const { return mAnimalBoredom; }

    static TIDHashTable<TEntAnimal>& GetInstances();

private:
    void UpdateMode();
    void EnterWandering();
    void Flee();
    void EnterClimbingUp();
    void EnterClimbingDown();

    int32_t mAnimalMode = kAnimalDeciding;
    TEntityByID<TEntObject> mAnimalHome;
    float mAnimalBoredom = 0.0f;
};

// A tree's dummy in the world: the description's hotspot of that name under
// the tree's position and orientation; the tree's position without one.
TVector3 GetTreeDummyPosition(const TEntity* tree, const char* dummy);

class TEntPlaythingDescription : public TEntCharacterDescription {
public:
    int32_t GetType() const override { return ET_Plaything; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_Plaything, type); }
};

class TEntPlaything : public TEntCharacter {
public:
    TEntPlaything(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                  uint32_t id);
    ~TEntPlaything() override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    void AddToGame(TPlayer* player) override;
    void Process() override;
    void ApplyDamage(float amount, int attribute, uint32_t unused, bool ignite) override;
    // The attacker of the damage; ApplyDamage gets none.
    void TakeDamageFrom(float amount, int32_t scale, TEntity* source, bool ignite) override;

    static TIDHashTable<TEntPlaything>& GetInstances();

    // What the avatar's summoning and dismissing gestures read and set: a
    // busy plaything is not called, one told to stay keeps its follow target
    // when the others are sent off, and a summoned one waits by the avatar.
    bool IsBusy() const { return mBusy; }
    void SetBusy(bool busy) { mBusy = busy; }
    bool IsStaying() const { return mStay; }
    void SetStaying(bool stay) { mStay = stay; }
    uint32_t GetFollowTargetID() const { return mFollowTargetID; }
    void SetFollowTargetID(uint32_t id) { mFollowTargetID = id; }
    float GetWaitingTimer() const { return mWaitingTimer; }
    void SetWaitingTimer(float seconds) { mWaitingTimer = seconds; }

private:
    void Guard(TEntCharacter* avatar);
    void KeepClose(TEntCharacter* avatar);
    void Wander();

    float mBoredom = 0.0f;
    bool mBusy = false;
    bool mStay = false;
    uint32_t mFollowTargetID = 0;
    float mWaitingTimer = 0.0f;
};

#pragma once
// TEntInsect (entity type 39 "Insect"): a bee swarm let loose by an
// insect-release trap. It rises, looks for a victim within sight, flies at
// it and stings it a limited number of times, patrols the floor while it
// finds nobody, and sinks away when its patrol time or stings run out. It
// is drawn as three camera-facing sprites whose animated picture ("Bees.is")
// shows its mood, and it buzzes.
//
// Record block, after the base entity's: "InsectMode=", "SwarmState=",
// "Home=", "Dest=", "PatrolTimer=", "WaitTimer=", "AttacksLeft=", the
// "OriginTrap" and "Target" lines when set, "---".
#include "DravexGame/Entities/BuildingBlock.h"
#include "DravexGame/Entities/BuildingBlockDescription.h"
#include "DravexGame/Entities/EntityTypes.h"

#include <functional>

class TEntCharacter;
class TEntTrap;
class TImageSet;
class TSequenceAnimator;
class TTwoStageSprite;

enum InsectMode : uint32_t {
    InsectRise = 0,
    InsectWait,
    InsectSearch,
    InsectPatrol,
    InsectFly,
    InsectAttack,
    InsectLeave,
    InsectSink,
    kInsectModeCount
};

enum SwarmState : uint32_t {
    SwarmPlain = 0,
    SwarmExclamation,
    SwarmQuestion,
    SwarmSkull,
    SwarmLaugh,
    SwarmDie,
    kSwarmStateCount
};

class TEntInsectDescription : public TEntBaseEntityDescription {
public:
    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_Insect; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_Insect, type); }

    float mPatrolRange = 0.0f;
    float mVisionRange = 0.0f;
    float mNormalSpeed = 0.0f;
    float mAttackSpeed = 0.0f;
    float mAttackDamage = 0.0f;
    int32_t mAttackScale = 0;
    float mDelayBetweenAttacks = 0.0f;
    int32_t mMaxAttacks = 0;
    float mPatrolTime = 0.0f;
};

typedef std::function<bool(TEntity*, TEntCharacter*)> TCharacterFilter;

// The character within radius of the entity that the filter accepts with the
// lowest squared ground distance, a character of the preferred tag having
// radius squared taken off; the earlier of equals. Null when none.
TEntCharacter* FindNearestCharacter(TEntity* entity, float radius, int32_t preferredTag,
                                    const TCharacterFilter& filter);

class TEntInsect : public TEntBaseEntity {
public:
    TEntInsect(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
               uint32_t entityID);
    ~TEntInsect() override;

    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& filter) override;
    TError PostLoad() override;
    void AddToGame(TPlayer* player) override;
    void Process() override;
    void Destroy() override;

    TEntInsectDescription* GetInsectDescription() const;
    void SetOriginTrap(TEntTrap* trap);
    bool CanTarget(TEntCharacter* character);
    // One frame of movement towards the point; true on arrival. A step that
    // would leave the grid is not taken.
    bool MoveTowards(const TVector3& point, float speed);
    void UpdateSprites();

    uint32_t GetInsectMode() const { return mInsectMode; }
    uint32_t GetSwarmState() const { return mSwarmState; }
    int32_t GetAttacksLeft() const { return mAttacksLeft; }
    float GetPatrolTimer() const { return mPatrolTimer; }
    float GetWaitTimer() const { return mWaitTimer; }
    TEntCharacter* GetTarget() const { return mTarget; }
    TEntTrap* GetOriginTrap() const { return mOriginTrap; }
    int32_t GetPreferredTag() const { return mPreferredTag; }
    TSequenceAnimator* GetAnimator() const { return mAnimator; }
    float GetSpriteSize() const { return mSpriteSize; }
    TTwoStageSprite* GetSprite(int index) const { return mSprites[index]; }

private:
    void GoToState(uint32_t state);
    void SetTarget(TEntCharacter* target);
    // False on a frame whose sprites are not to be moved.
    bool Decide(float step);
    void Sting(TEntCharacter* target);
    void ShowPicture(TTwoStageSprite* sprite, int32_t picture) const;

    uint32_t mInsectMode = InsectRise;
    uint32_t mSwarmState = SwarmPlain;
    TVector3 mHome;
    TVector3 mDest{0.0f, 0.0f, 0.0f};
    float mPatrolTimer = 0.0f;
    float mWaitTimer = 0.0f;
    int32_t mAttacksLeft = 0;
    TEntTrap* mOriginTrap = nullptr;  // counted
    TEntCharacter* mTarget = nullptr; // counted
    uint32_t mLoadedOriginTrap = 0;
    uint32_t mLoadedTarget = 0;
    int32_t mPreferredTag = 0;
    uint32_t mBuzz = 0;
    TTwoStageSprite* mSprites[3] = {nullptr, nullptr, nullptr}; // owned
    TSequenceAnimator* mAnimator = nullptr;                     // owned
    TImageSet* mImageSet = nullptr;
    float mSpriteSize = 1.0f;
};

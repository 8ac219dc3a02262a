#pragma once
// TEntRocketCave (entity type 54): a large scenery with a cave below ground
// where minions work as cave slaves, out of the game while inside, walking
// between dummies of the cave's model. The player orders cave structures
// (set pieces) that wait for delivered crates of mined resource.
//
// Record block (after the large scenery's): "DesiredWorkerCount=", for each
// slave "CaveSlave", "Character" and "Activity=" (index in the description's
// list), for each ordered structure "OrderedCaveStructure",
// "RequiredResourceEntityDescriptionID=", "RequiredResourcesLeftCount=" and
// "RequiredResourceEnRoute" lines, then "---".
#include "DravexGame/Entities/LargeScenery.h"

#include <list>
#include <string>
#include <vector>

class TEntCharacter;
class TEntItem;
class TEntObject;
class TEntSetPieceDescription;
class TSFXLightning;

struct TRocketCaveActivity {
    std::string mSpawn;
    std::vector<std::string> mWaypoints;
    std::vector<uint32_t> mAnimations;
};

class TEntRocketCaveDescription : public TEntLargeSceneryDescription {
public:
    TError ReadAscii(TAsciiInFilter& filter) override;
    int32_t GetType() const override { return ET_RocketCave; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_RocketCave, type); }

    std::vector<TRocketCaveActivity> mActivities;
};

struct TCaveSlave {
    TEntCharacter* mCharacter = nullptr; // counted
    uint32_t mCharacterID = 0;           // between Load and PostLoad
    const TRocketCaveActivity* mActivity = nullptr;
};

struct TOrderedCaveStructure {
    struct TEnRoute {
        TEntItem* mItem = nullptr; // counted
        uint32_t mItemID = 0;      // between Load and PostLoad
        bool mOrdered = false;     // it was seen under a move order, or given one
    };
    TEntSetPieceDescription* mDescription = nullptr;
    std::vector<TEnRoute> mEnRoute;
    int32_t mResourcesRequired = 0;
};

class TEntRocketCave : public TEntLargeScenery {
public:
    // The description of the cave entry objects that serve as exits.
    static constexpr uint32_t kExitDescriptionID = 13132;
    // The set piece the lightning strikes from.
    static constexpr uint32_t kLightningSetPieceID = 17613;
    // The GUI message that tells the game GUI a cave structure was built.
    static constexpr uint32_t kStructureBuiltMessage = 13;

    TEntRocketCave(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                   uint32_t entityID);
    ~TEntRocketCave() override;

    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& filter) override;
    TError PostLoad() override;
    void AddToGame(TPlayer* player) override;
    void Process() override;
    void Destroy() override;
    void ReceiveEntity(TEntity* other) override;
    // A mined-resource crate counts for the first structure expecting it and
    // is destroyed; other items go to the large scenery.
    void ReceiveItem(TEntItem* item);

    bool HasRoomForSlave() const { return int32_t(mSlaves.size()) < mDesiredWorkerCount; }
    void SetDesiredWorkerCount(int32_t count) { mDesiredWorkerCount = count; }
    int32_t GetDesiredWorkerCount() const { return mDesiredWorkerCount; }
    int32_t GetSlaveCount() const { return int32_t(mSlaves.size()); }
    const std::list<TCaveSlave>& GetSlaves() const { return mSlaves; }
    const std::list<TOrderedCaveStructure>& GetOrderedStructures() const { return mOrdered; }
    void AddCaveSlave(TEntCharacter* character, TEntObject* entrance);
    bool RemoveCaveSlave(TEntCharacter* character);
    // The first active slave below height -1 is electrocuted and dies; its
    // record stays until the cave finds it idle. False without one.
    bool KillCaveSlave();
    void OrderCaveStructure(TEntSetPieceDescription* description);
    bool IsStructureOrderedOrBuilt(const TEntSetPieceDescription* description) const;
    int32_t GetResourcesStillRequired() const;
    // The space below ground; a point under height -1 inside it is in the cave.
    bool IsInCaveVolume(const TVector3& position) const;
    // Lightning from the set piece of kLightningSetPieceID while its rocket
    // blast runs: it strikes the target, or without one a lightning dummy
    // of the cave, and strikes again every 3 seconds.
    void StartLightning(TEntCharacter* target);
    TSFXLightning* GetLightningEffect() const { return mLightning; }
    bool IsLightningActive() const { return mLightningActive; }

    TEntRocketCaveDescription* GetRocketCaveDescription() const;

private:
    const TRocketCaveActivity* ChooseActivity(const std::string* spawn) const;
    void ActivityStep(TCaveSlave& slave);
    bool DummyPosition(const std::string& name, TVector3& position, TVector3* normal = nullptr) const;
    void WalkTo(TEntCharacter* character, const std::string& dummy) const;
    void WalkBack(TEntCharacter* character, const TRocketCaveActivity& activity) const;
    TEntObject* ChooseExit() const;
    void UpdateOrderedStructure(TOrderedCaveStructure& structure);
    bool IsItemEnRoute(const TEntItem* item) const;
    void CompleteStructure(TOrderedCaveStructure& structure);
    // Sends every slave back into the game and the world, behaviour on.
    void FreeSlaves();
    void ReleaseSlaves();
    void ReleaseOrdered();

    int32_t mDesiredWorkerCount = 12;
    std::list<TCaveSlave> mSlaves;
    std::list<TOrderedCaveStructure> mOrdered;
    TSFXLightning* mLightning = nullptr; // counted
    float mLightningTimer = 0.0f;
    bool mLightningActive = false;
    TVector3 mCaveMin{0.0f, 0.0f, 0.0f};
    TVector3 mCaveMax{0.0f, 0.0f, 0.0f};
};

// The most recently constructed rocket cave, or null.
TEntRocketCave* GetCurrentRocketCave();

#pragma once
// Interaction slots: the places at hotspots of an object's model where a
// character works, trains, tortures, researches, recharges a scale and so
// on. An object description holds one TInteractionDescription a slot; each
// object one TInteractionSlot a description. A slot records its character,
// the action-tree agent that runs the interaction (shared by a group), its
// standing minion order and whether it is blocked or excluded.
#include "TarnBase/General/Error.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/Time.h"

#include <cstdint>
#include <utility>
#include <vector>

class TATNAgent;
class TAsciiInFilter;
class TAsciiOutFilter;
class TEntCharacter;
class TEntObject;
class TEntity;
class TEntityFilterCriterion;
class TGridTile;
class TVector3;
struct TObjectOrderHandle;

enum TInteractionReason : int32_t {
    ReasonNone = -1,
    ScaleRecharging = 0,
    Working,
    Training,
    Trainer,
    Torturing,
    Researching,
    AccessibilityDummy,
    BeingEvil,
    AreaEffect,
    HavingFun,
    Bored,
    UsingObject,
    CaveSlave,
    kInteractionReasonCount
};

// The reason of an exact (case-sensitive) name, else -1.
int32_t InteractionReasonFromName(const char* name);

// The status a slot reader ends with when its reason is missing or unknown.
constexpr uint32_t kSlotReasonMissing = 0x10000;

class TInteractionDescription : public TBaseAllocator {
public:
    TInteractionDescription() = default;
    ~TInteractionDescription();
    TInteractionDescription(const TInteractionDescription&) = delete;
    TInteractionDescription& operator=(const TInteractionDescription&) = delete;

    // "InteractionReason" lines first (the last counts); without a known
    // reason the reader stops there with kSlotReasonMissing and leaves the
    // slot's other keys to the next reader. Then the slot's keys in any
    // order up to the first line that is none of them.
    TError ReadAscii(TAsciiInFilter& filter);
    // Back to a fresh description's values, in place: the slots of live
    // objects keep pointing at it.
    void Clear();

    uint32_t mHotspotName = 0;
    uint32_t mATNNetworkName = 0;
    uint32_t mExclusionMask = 0;
    int32_t mInteractionReason = ReasonNone;
    std::vector<std::pair<uint32_t, int32_t>> mTrainingGiven;
    int32_t mScaleAffected = -1;
    float mScaleAffectPower = 0.0f;
    int32_t mStartPriority = INT32_MIN;
    int32_t mInterruptPriority = INT32_MIN;
    int32_t mNumCharactersRequired = 1;
    bool mRequired = true;
    std::vector<TEntityFilterCriterion*> mFilters; // owned
};

class TInteractionSlot : public TBaseAllocator {
public:
    TInteractionSlot(const TInteractionDescription* description, TEntObject* owner, int32_t index);
    // Cancels the slot's order and terminates its agent.
    ~TInteractionSlot();
    TInteractionSlot(const TInteractionSlot&) = delete;
    TInteractionSlot& operator=(const TInteractionSlot&) = delete;

    bool IsInUse() const { return mCharacter != nullptr; }
    // No character, not Blocked, not excluded, and a usable hotspot.
    bool IsUsable() const;
    // Every filter accepts the character; a Training slot only a minion it
    // can train.
    bool CanBeUsedBy(TEntity* character, bool flag) const;
    bool CanTrain(TEntity* minion) const;

    // --- The hotspot on the grid ---
    // The world position of the hotspot the slot names; false when the
    // owner's model has no such hotspot or it lies outside the grid.
    bool GetHotspotPosition(TVector3& position) const;
    // The tile under the hotspot when it passes the test (strict: not solid;
    // relaxed: traversable), else the nearest free tile around it found by
    // the strict or the relaxed search; null when there is none.
    TGridTile* GetHotspotTile(bool strict) const;
    // Whether the hotspot tile is usable, judged strictly unless the owner
    // is a blueprint.
    bool IsHotspotReachable() const;
    // Where a character stands to use the slot: the tile under the hotspot,
    // or the nearest free tile when that one is solid (strict search first
    // unless relaxed only is asked for); null when none.
    TGridTile* GetHotspotStandTile(bool relaxedOnly) const;
    // Whether the character, from its tile (the nearest free one within 2
    // units), reaches the stand tile for its access level.
    bool IsReachableFrom(TEntity* character) const;
    // The same towards the strict hotspot tile, as slot searches ask it.
    bool IsStrictlyReachableFrom(TEntity* character) const;
    // Whether a depot is reachable for access level 2 from the stand tile
    // (relaxed search); false without a non-solid stand tile.
    bool IsDepotReachable() const;

    // Records the character; once as many slots of the object wait without
    // an agent as the interaction needs, they start one shared agent.
    void StartInteraction(TEntity* character, TEntObject* object);
    void EndInteraction();
    bool IsAgentTerminated() const;

    // The slot block of the object's record, closed by "EndInteractionSlot".
    void Save(TAsciiOutFilter& filter) const;
    TError Load(TAsciiInFilter& filter);
    // Resolves the loaded character ID.
    void PostLoad();

    // Cancels and forgets the standing order.
    void CancelOrder();
    void ReleaseAgent();

    const TInteractionDescription* GetDescription() const { return mDescription; }
    int32_t GetReason() const { return mDescription ? mDescription->mInteractionReason : ReasonNone; }
    TEntity* GetCharacter() const { return mCharacter; }
    // Whether the slot holds the character, or names it in a record whose
    // references are still to be resolved.
    bool HoldsAfterLoad(const TEntity* character) const;
    TATNAgent* GetAgent() const { return mAgent; }
    void SetAgent(TATNAgent* agent);
    // The interaction networks' data and elements are not built yet: an
    // agent whose network is not in the loaded data stands for a network
    // that runs for a length of game time and then ends. The time it has
    // left is saved with the slot ("NetworkTimeLeft=", milliseconds to the
    // microsecond).
    void RunStandInNetworkFor(TTime length);
    void EndStandInNetwork();
    bool IsRunningStandInNetwork() const { return mStandInRunning; }
    TEntObject* GetOwner() const { return mOwner; }
    int32_t GetIndex() const { return mIndex; }
    TObjectOrderHandle* GetOrder() const { return mOrder; }
    void SetOrder(TObjectOrderHandle* order) { mOrder = order; }

    bool mBlocked = false;
    bool mExcluded = false;
    // A character's queued Interact holds the slot; not saved.
    bool mReserved = false;

private:
    // Reads "ContainerID" and "AssociatedCursor"; the agent that runs the
    // named cursor, or null.
    static TATNAgent* FindCursorAgent(TAsciiInFilter& filter);

    const TInteractionDescription* mDescription;
    TEntity* mCharacter = nullptr;
    TATNAgent* mAgent = nullptr; // counted
    TEntObject* mOwner;
    int32_t mIndex;
    TObjectOrderHandle* mOrder = nullptr;
    uint32_t mLoadedCharacterID = 0;
    bool mStandInRunning = false;
    TTime mStandInNetworkEnd{0};
};

// How long an interaction's stand-in network runs.
extern const TTime kStandInSlotNetworkRun;

template <class T>
class TCVar;
// The factor of an object with a slot in use in the scale-recharge search.
extern TCVar<float> RechargeSuitabilityBonusForSlotInUse;

// The free scale-recharge slot that suits a character best, or null.
TInteractionSlot* FindBestScaleRechargeSlot(TEntity* character, int32_t attribute);

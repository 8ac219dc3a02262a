#pragma once
// TGuardOrder (type 35): up to two guards posted beside a door whose access
// setting is the highest. The posts flank the doorway on one side of the
// door; the manager fills each with the nearest suitable minion (a henchman
// or a Military minion), who walks there, plays the sentry animations and
// once a second looks for an agent checking behind the door, which it then
// tags for capture, ending its duty so the capture can follow.
#include "DravexGame/AI/Minion/OrderBases.h"
#include "TarnBase/Maths/Quaternion.h"
#include "TarnBase/Maths/Vector.h"

#include <vector>

class TEntity;
class TGridTile;

struct TGuardEntry {
    TVector3 mGuardPosition;
    // The guard faces along this orientation's unit Y.
    TQuaternion mGuardOrientation;
    TEntCharacter* mGuardReservation = nullptr;
    uint32_t mGuardReservationID = 0; // between Load and PostLoad
};

class TGuardOrder : public TMinionOrder {
public:
    // What a guard is prepared with before its first work: the weapon readied
    // for a fight and the long-range weapon check, carried items dropped.
    static constexpr uint32_t kPrepareReadyWeapon = kPrepareAlertArmed;
    static constexpr uint32_t kPrepareLongRangeWeaponCheck = kPrepareLongRangeWeapon;
    static constexpr float kLookRadius = 3.0f;

    TGuardOrder();
    explicit TGuardOrder(TEntity* door);
    ~TGuardOrder() override;

    int32_t GetOrderType() const override { return kOrderGuard; }
    TString GetName() const override { return "Guard"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_GUARDORDER"); }
    int32_t GetPriority() override;
    int32_t GetAssignedPriority() override { return 120; }
    float GetSuitability(TEntMinion* minion) override;
    int32_t GetRequiredMinions() override { return int32_t(mEntries.size()); }
    uint32_t GetPreparationFlags() const override {
        return kPrepareReadyWeapon | kPrepareDropItems | kPrepareLongRangeWeaponCheck;
    }
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    int32_t GetDrainedAttribute() const override { return 3; }
    float GetDrainRate() const override { return -0.05f; }
    void OnMinionAssigned(TEntMinion* minion) override;
    void OnMinionUnassigned(TEntMinion* minion) override;

    TEntity* GetGuardEntity() const { return mGuardEntity; }
    // Whether the order guards the entity of the ID (a loaded order before
    // its post-load step by the ID it was read with).
    bool Guards(uint32_t entityID) const;
    const std::vector<TGuardEntry*>& GetEntries() const { return mEntries; }
    // Post positions for a door facing: none unless the door stands on
    // exactly two tiles.
    void FindGuardPosts(const TQuaternion& facing, std::vector<TVector3>& posts);
    void BuildGuardEntries();
    int32_t CountPossiblePosts();

private:
    bool IsPostTileFree(TGridTile* tile);
    void ClearEntries();
    TGuardEntry* FindEntryOf(const TEntCharacter* minion) const;
    TGuardEntry* FindFreeEntry() const;

    TEntity* mGuardEntity = nullptr; // counted
    uint32_t mGuardEntityID = 0;     // between Load and PostLoad
    std::vector<TGuardEntry*> mEntries;
};

#pragma once
// Ghetto Posse (ability 13, order type 49): the henchman starts a tune on a
// music player and the enemy agent groups within 10 units follow him for a
// minute under the forced override "FollowHenchman".
//
// Record lines after the special-ability keys: "State=",
// "TimeToFinishOrder=" (the frame time minus the end in seconds, to the
// microsecond: negative while the end lies ahead), one "Victim" per
// following agent.
#include "DravexGame/AI/Minion/OrderBases.h"
#include "TarnBase/General/Time.h"

#include <vector>

class TEntAgent;

class TGhettoPosseAbility : public TSpecialAbilityOrder {
public:
    static constexpr int32_t kAbility = 13;
    static constexpr float kSearchRadius = 10.0f;
    static constexpr float kDurationSeconds = 60.0f;
    static constexpr float kMusicFadeSeconds = 2.0f;
    static constexpr uint32_t kMusicPlayerDescription = 10095;
    static constexpr int32_t kGhettoBlaster = 17;

    ~TGhettoPosseAbility() override;
    int32_t GetOrderType() const override { return 49; }
    TString GetName() const override { return "GhettoPosse"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_GHETTOPOSSEABILITY"); }
    // Called once per manager tick: the tune follows its henchman. 0.
    int32_t GetPriority() override;
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    void OnMinionUnassigned(TEntMinion* minion) override;
    bool AcceptsMoveCommand() const override { return true; }
    bool MoveOwnerTo(const TVector3& position) override;

    int32_t GetState() const { return mState; }
    uint32_t GetMusicTag() const { return mMusicTag; }
    const std::vector<TEntAgent*>& GetVictims() const { return mVictims; }

private:
    void StartMusic(TEntMinion* henchman);
    void Recruit(TEntMinion* henchman);
    std::vector<TEntAgent*> mVictims; // counted
    std::vector<uint32_t> mLoadedVictimIDs;
    int32_t mState = 0;
    TTime mTimeToFinishOrder{0};
    uint32_t mMusicTag = 0;
};

void RegisterGhettoPosseAbility();

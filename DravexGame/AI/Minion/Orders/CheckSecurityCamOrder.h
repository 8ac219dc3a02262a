#pragma once
// TCheckSecurityCamOrder (type 20): minions called by a security alarm walk
// to a point near where the intruder was last seen, look around once and are
// done. One order serves every minion of one alarm; each is sent once.
#include "DravexGame/AI/Minion/OrderBases.h"
#include "TarnBase/Maths/Vector.h"

#include <vector>

class TCheckSecurityCamOrder : public TTargetCharacterOrder {
public:
    explicit TCheckSecurityCamOrder(TEntCharacter* intruder);
    ~TCheckSecurityCamOrder() override;

    int32_t GetOrderType() const override { return kOrderCheckSecurityCam; }
    TString GetName() const override { return "Check Security Camera"; }
    TString GetStatusText(TEntMinion*) const override { return LookupStatusText("STATUS_CHECKSECURITYCAMORDER"); }
    int32_t GetPriority() override { return 1200; }
    int32_t GetAssignedPriority() override { return 1200; }
    uint32_t GetPreparationFlags() const override { return kPrepareNotAttacking | kPrepareDropItems | kPrepareRun; }
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    void OnMinionUnassigned(TEntMinion* minion) override;

    // Whether the minion can answer an alarm about the intruder.
    static bool CanRespond(TEntMinion* minion, TEntCharacter* intruder);

    const TVector3& GetPositionLastSeen() const { return mPositionLastSeen; }
    bool HasInvestigated(const TEntCharacter* minion) const;
    // The centre of a tile a short random walk from where the intruder was
    // last seen; false when that place is walled in.
    bool ChooseLookPoint(TVector3& point) const;

private:
    TVector3 mPositionLastSeen{0.0f, 0.0f, 0.0f};
    std::vector<TEntCharacter*> mInvestigated; // counted
    std::vector<uint32_t> mInvestigatedIDs;    // between Load and PostLoad
};

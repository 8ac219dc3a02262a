#pragma once
// Conversation (order type 26): the standing low-priority order idle minions
// take. They walk to a social room, look around, pair up with another minion
// of the order in the same room and chat in turns. A Military speaker of low
// Loyalty may turn the chat into a fist fight, which others gather to cheer.
//
// Record states: 0 find a place, 1 wait for a partner, 2 listen, 3 talk,
// 4 fight.
#include "DravexGame/AI/Minion/MinionOrder.h"

#include <vector>

class TGridArea;

class TConversationRecord {
public:
    TConversationRecord() = default;
    virtual ~TConversationRecord();
    TConversationRecord(const TConversationRecord&) = delete;
    TConversationRecord& operator=(const TConversationRecord&) = delete;
    void SetCheerOrder(TMinionOrder* order); // counted
    // The fight's onlookers are sent away: the cheer order is cancelled
    // (it lives until then) and the record's reference goes.
    void DropCheerOrder();

    TEntMinion* mChattyMinion = nullptr;
    TEntMinion* mChattyPartner = nullptr;
    int32_t mConversationState = 0;
    TMinionOrder* mCheerOrder = nullptr;
    // Between Load and PostLoad.
    uint32_t mMinionID = 0, mPartnerID = 0;
    int32_t mCheerOrderID = 0;
};

class TConversationOrder : public TMinionOrder {
public:
    enum : int32_t { kFindPlace = 0, kWaiting, kListening, kTalking, kFighting };

    TConversationOrder() = default;
    ~TConversationOrder() override;
    int32_t GetOrderType() const override { return 26; }
    TString GetName() const override { return "Conversation"; }
    TString GetStatusText(TEntMinion* minion) const override;
    int32_t GetPriority() override { return 10; }
    int32_t GetAssignedPriority() override { return 50; }
    float GetSuitability(TEntMinion* minion) override;
    int32_t GetRequiredMinions() override { return kUnlimitedMinions; }
    bool Process(TEntMinion* minion) override;
    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& out) override;
    TError PostLoad() override;
    // After a level's load, once the order holds only the minions naming it:
    // its own lists keep only those.
    void KeepOwnListsToAssigned();
    void OnMinionAssigned(TEntMinion* minion) override;
    void OnMinionUnassigned(TEntMinion* minion) override;

    TConversationRecord* FindRecord(const TEntMinion* minion) const;
    const std::vector<TConversationRecord*>& GetRecords() const { return mRecords; }

private:
    bool FindPlace(TEntMinion* minion, TConversationRecord& record);
    bool Wait(TEntMinion* minion, TConversationRecord& record);
    void Talk(TEntMinion* minion, TConversationRecord& record);
    bool Fight(TEntMinion* minion, TConversationRecord& record);
    TConversationRecord* FindWaitingPartner(const TConversationRecord& record) const;
    void EndConversation(TEntMinion* minion);

    std::vector<TConversationRecord*> mRecords;
};

// The area a minion would talk in: mode 0 Barracks, MessHall or StaffRoom;
// mode 1 any indoor room but a corridor; mode 2 any area. Null when none of
// the reachable areas of the mode has a free tile.
TGridArea* FindConversationArea(TEntMinion* minion, int mode);

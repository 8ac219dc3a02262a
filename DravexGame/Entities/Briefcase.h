#pragma once
// TEntBriefcase (entity type 16, item type Briefcase): money in transit
// between strong rooms, depots and the world map. A briefcase that lies
// about once what it was earmarked for is gone orders its own return to a
// strong room, and cancels that order when it is destroyed.
//
// Record block (after the item's): "Money", "Account", "ReturnOrderID" when
// it has a return order, then "-----".
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/IDHashTable.h"

#include <cstdint>

class TReturnBriefcaseOrder;

class TEntBriefcaseDescription : public TEntItemDescription {
public:
    int32_t GetType() const override { return ET_Briefcase; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_Briefcase, type); }
};

class TEntBriefcase : public TEntItem {
public:
    static TIDHashTable<TEntBriefcase>& GetBriefcaseTable();

    TEntBriefcase(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                  uint32_t entityID);
    ~TEntBriefcase() override;

    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& filter) override;
    void Process() override;
    void Destroy() override;

    // Account 0 money from a strong room or a depot, 1 from the world map,
    // 2 a swag bag's cash.
    void SetMoney(int32_t money, int32_t account) {
        mMoney = money;
        mAccount = account;
    }
    int32_t GetMoney() const { return mMoney; }
    int32_t GetAccount() const { return mAccount; }
    TReturnBriefcaseOrder* GetReturnOrder() const { return mReturnOrder; }

private:
    int32_t mMoney = 0;
    int32_t mAccount = 2;
    TReturnBriefcaseOrder* mReturnOrder = nullptr;
};

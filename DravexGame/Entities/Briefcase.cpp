/*
 * Keeps a case's money and account and has a case that lies idle carried back. Process looks for
 * an active case with no carrier, no order and no living purpose and gives it a return order; the
 * pointer to that order then stops a second one from being made.
 */
#include "DravexGame/Entities/Briefcase.h"

#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/Orders/MoneyOrders.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/System/KeywordReader.h"
#include "TarnBase/Files/AsciiFilter.h"

TIDHashTable<TEntBriefcase>& TEntBriefcase::GetBriefcaseTable() {
    static TIDHashTable<TEntBriefcase> table(1, 6, 6, false);
    return table;
}

TEntBriefcase::TEntBriefcase(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                             uint32_t entityID)
    : TEntItem(position, orientation, description, entityID) {
    GetBriefcaseTable().Insert(this);
}

TEntBriefcase::~TEntBriefcase() { GetBriefcaseTable().Remove(this); }

TError TEntBriefcase::Save(TAsciiOutFilter& out) {
    TError result = TEntItem::Save(out);
    out.SPrintf("Money=%d\nAccount=%d\n", mMoney, mAccount);
    if (mReturnOrder) out.SPrintf("ReturnOrderID=%d\n", mReturnOrder->GetOrderID());
    out.SPrintf("-----\n");
    return result;
}

TError TEntBriefcase::Load(TAsciiInFilter& filter) {
    TError result = TEntItem::Load(filter);
    for (;;) {
        // The result is the keyword's place in the list, counted from 0 with "---" first, so Money
        // is 1 and ReturnOrderID is 3.
        int key = MatchKeyword(&filter, 4, "---", "Money", "Account", "ReturnOrderID");
        if (key < 0) break;
        if (key == 1) ReadKeywordInteger(mMoney);
        if (key == 2) {
            ReadKeywordInteger(mAccount);
            if (mAccount < 0 || mAccount > 2) {
                ReportKeywordError("an account from 0 to 2 was expected");
                mAccount = 2;
            }
        }
        if (key == 3) {
            int32_t id = 0;
            ReadKeywordInteger(id);
            TMinionOrderManager* manager = GetMinionOrderManager();
            TMinionOrder* order = manager ? manager->FindOrder(id) : nullptr;
            // An ID that finds no order leaves this null without an error, and Process may then
            // make a new order.
            mReturnOrder = dynamic_cast<TReturnBriefcaseOrder*>(order);
            if (order && !mReturnOrder) ReportKeywordError("order %d is no briefcase return order", int(id));
        }
    }
    return result;
}

void TEntBriefcase::Process() {
    TEntItem::Process();
    if (!IsActive() || GetCarrier() || mReturnOrder) return;
    TEntity* purpose = FindEntity(GetEarmarkedForEntityID());
    if (purpose && !purpose->IsDestroyed()) return;
    SetEarmarkedForEntityID(0);
    mReturnOrder = new TReturnBriefcaseOrder(this);
}

void TEntBriefcase::Destroy() {
    if (mReturnOrder) {
        // The member is cleared before Cancel, so code that Cancel calls back finds no order here
        // and a second Destroy does not cancel again.
        TReturnBriefcaseOrder* order = mReturnOrder;
        mReturnOrder = nullptr;
        order->Cancel();
    }
    TEntItem::Destroy();
}

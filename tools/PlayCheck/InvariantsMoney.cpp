// The invariants of the players' money: in the strong rooms, and away from
// them in briefcases, at the depots and in thieves' swag bags.
#include "DravexGame/Entities/Briefcase.h"
#include "DravexGame/Entities/Depot.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/Entities/Player.h"
#include "DravexGame/Entities/StrongRoom.h"
#include "DravexGame/Entities/SwagBag.h"
#include "DravexGame/GUI/Dialogs/EmpireStats.h"
#include "tools/PlayCheck/Invariants.h"
#include "tools/PlayCheck/InvariantsDetail.h"

#include <algorithm>
#include <set>

namespace playcheck {

namespace {

TInvariantBreach MoneyBreach(std::string key, std::string detail) {
    TInvariantBreach breach;
    breach.mName = "money";
    breach.mKey = std::move(key);
    breach.mDetail = std::move(detail);
    return breach;
}

} // namespace

// The money in a player's strong rooms changes by what the rooms booked on
// the player's accounts: every deposit and withdrawal books its amount.
// Allowed: a strong room destroyed or demolished hands its money to the
// player, booked only as the other rooms take it in, so the money it held
// when it went leaves unbooked: what it held at the last frame, less what
// it paid out in this frame before it went (the player's withdrawals take
// from the first room with money, one whose demolition is pending too).
// That payment is booked, and bounded by what the withdrawals of the frame
// evidently took (PaidOutOfRooms). Also allowed: a disloyal minion's theft
// takes a bar off a stack and the room recounts, unbooked; the bar becomes a
// gold bar item of the stack's player in the minion's hand, new in the frame
// (StolenBars). Its loss at the stash is the theft's, not the accounts'.
void TInvariants::CheckMoney(std::vector<TInvariantBreach>& out) {
    TGameSession* session = GetGameSession();
    if (!session) return;
    std::map<int32_t, int64_t> rooms, handed, stolen = StolenBars();
    std::map<uint32_t, std::pair<int32_t, int64_t>> roomMoney;
    TEntStrongRoom::GetStrongRoomTable().ForEach([&](TEntStrongRoom* room) {
        if (room->IsDestroyed() || !room->GetPlayer()) return;
        const int32_t player = room->GetPlayer()->GetPlayerID();
        rooms[player] += room->GetMoney();
        roomMoney[room->GetEntityID()] = {player, room->GetMoney()};
    });
    for (const auto& [id, last] : mRoomMoney)
        if (!roomMoney.count(id)) handed[last.first] += last.second;
    std::map<int32_t, TMoneyTrack> money;
    for (TPlayer* player : session->GetPlayers()) {
        TEmpireStats* stats = player ? player->GetEmpireStats() : nullptr;
        if (!stats) continue;
        const int32_t id = player->GetPlayerID();
        TMoneyTrack& now = money[id];
        now.mSeen = true;
        now.mRooms = rooms[id];
        for (int32_t account = 0; account < TEmpireStats::kAccounts; ++account) {
            now.mAccounts.push_back(stats->GetAccount(account));
            now.mBooked += stats->GetAccount(account);
        }
        auto before = mMoney.find(id);
        if (before == mMoney.end() || !before->second.mSeen) continue;
        const int64_t moved = now.mRooms - before->second.mRooms;
        const int64_t booked = now.mBooked - before->second.mBooked;
        // What left the rooms without a booking, beyond the bars stolen.
        const int64_t unbooked = booked - moved - stolen[id];
        if (moved == booked || unbooked == handed[id]) continue;
        const int64_t paid = handed[id] - unbooked;
        if (paid > 0 && unbooked >= 0 && paid <= PaidOutOfRooms(before->second, now)) continue;
        TInvariantBreach breach;
        breach.mName = "money";
        breach.mKey = "player " + std::to_string(id);
        breach.mDetail = "player " + std::to_string(id) + "'s strong rooms changed by " + std::to_string(moved) +
                         " and the accounts by " + std::to_string(booked);
        if (handed[id]) breach.mDetail += " (rooms gone with " + std::to_string(handed[id]) + ")";
        out.push_back(std::move(breach));
    }
    mMoney = std::move(money);
    mRoomMoney = std::move(roomMoney);
}

// The worth of the gold bar items new in this frame, by their player: each
// one a bar a theft took off a stack (the only maker of them in play).
std::map<int32_t, int64_t> TInvariants::StolenBars() {
    constexpr int64_t kBarWorth = 500;
    std::map<int32_t, int64_t> stolen;
    std::set<uint32_t> bars;
    TEntItem::GetItemTable().ForEach([&](TEntItem* item) {
        if (item->IsDestroyed() || item->GetItemType() != ItemGoldBar) return;
        bars.insert(item->GetEntityID());
        if (mBars.count(item->GetEntityID()) || !item->GetPlayer()) return;
        stolen[item->GetPlayer()->GetPlayerID()] += kBarWorth;
    });
    mBars = std::move(bars);
    return stolen;
}

// At most what the withdrawals of the frame took out of a player's strong
// rooms, as far as it shows: the falls of the accounts that fell, where a
// fetch (booked on account 0) is also the money of the briefcases new in
// the frame and a theft (booked on account 2) the swag bags' growth, since
// a deposit booked on the same account may hide the fall. Runs before
// CheckMoneyAway, which keeps the briefcases and bags of the last frame.
int64_t TInvariants::PaidOutOfRooms(const TMoneyTrack& before, const TMoneyTrack& now) const {
    constexpr int32_t kFetchAccount = 0, kStolenAccount = 2;
    std::vector<int64_t> fell(now.mAccounts.size(), 0);
    for (size_t account = 0; account < now.mAccounts.size() && account < before.mAccounts.size(); ++account)
        fell[account] = std::max<int64_t>(before.mAccounts[account] - now.mAccounts[account], 0);
    if (mAway.mSeen && fell.size() > size_t(kStolenAccount)) {
        int64_t fresh = 0, bags = 0;
        TEntBriefcase::GetBriefcaseTable().ForEach([&](TEntBriefcase* briefcase) {
            if (!briefcase->IsDestroyed() && !mAway.mBriefcases.count(briefcase->GetEntityID()))
                fresh += briefcase->GetMoney();
        });
        for (TEntity* entity : mHolders)
            if (auto* bag = As<TEntSwagBag>(entity); bag && !bag->IsDestroyed()) bags += bag->GetCash();
        fell[kFetchAccount] = std::max(fell[kFetchAccount], fresh);
        fell[kStolenAccount] = std::max(fell[kStolenAccount], bags - mAway.mBags);
    }
    int64_t paid = 0;
    for (int64_t amount : fell) paid += amount;
    return paid;
}

// Money away from the strong rooms moves only along its ways: a briefcase
// keeps its money while it lives; the money at the depots (purchases and
// cancelled money) falls only by what new briefcases carry away and by the
// totals of completed purchases; and what the briefcases that went held
// arrived somewhere: paid in at a depot, deposited in a strong room (booked
// on an account, this frame or the last: the room's deposit may come a
// frame before the briefcase's deferred destruction) or taken into a swag
// bag. The last two are bounds: a check that cannot tell one way from
// another lets both pass.
void TInvariants::CheckMoneyAway(std::vector<TInvariantBreach>& out) {
    TMoneyAway now;
    now.mSeen = GetGameSession() != nullptr;
    if (!now.mSeen) {
        mAway = now;
        return;
    }
    TEntBriefcase::GetBriefcaseTable().ForEach([&](TEntBriefcase* briefcase) {
        if (!briefcase->IsDestroyed())
            now.mBriefcases[briefcase->GetEntityID()] = {briefcase->GetMoney(), briefcase->GetAccount(),
                                                         briefcase->GetEarmarkedForEntityID()};
    });
    TEntItem::GetItemTable().ForEach([&](TEntItem* item) {
        if (!item->IsDestroyed() && item->GetEarmarkedForEntityID() && !As<TEntBriefcase>(item))
            now.mGoods[item->GetEntityID()] = item->GetEarmarkedForEntityID();
    });
    for (const TDepotPurchase& purchase : TEntDepot::GetPurchases()) {
        TPurchaseTrack& track = now.mPurchases[purchase.mEarmarkedForEntityID];
        track.mMoney += purchase.mMoneyAtDepot;
        track.mTotal = purchase.mTotalMoneyRequired;
        track.mFor = uint32_t(purchase.mEarmarkedForEntityID);
    }
    TEntDepot::GetDepotTable().ForEach([&](TEntDepot* depot) {
        if (!depot->IsDestroyed()) now.mDepots[depot->GetEntityID()] = depot->GetCancelledMoney();
    });
    for (TEntity* entity : mHolders)
        if (auto* bag = As<TEntSwagBag>(entity); bag && !bag->IsDestroyed()) now.mBags += bag->GetCash();
    for (TPlayer* player : GetGameSession()->GetPlayers())
        if (TEmpireStats* stats = player ? player->GetEmpireStats() : nullptr)
            for (int32_t account = 0; account < TEmpireStats::kAccounts; ++account)
                now.mAccounts[{player->GetPlayerID(), account}] = stats->GetAccount(account);
    for (const auto& [key, amount] : now.mAccounts)
        if (auto before = mAway.mAccounts.find(key); before != mAway.mAccounts.end() && amount > before->second)
            now.mBookedIn += amount - before->second;
    if (mAway.mSeen) CompareMoneyAway(now, out);
    mAway = std::move(now);
}

void TInvariants::CompareMoneyAway(const TMoneyAway& now, std::vector<TInvariantBreach>& out) {
    const TMoneyAway& before = mAway;
    int64_t fresh = 0, gone = 0, spent = 0;
    for (const auto& [id, track] : now.mBriefcases) {
        auto was = before.mBriefcases.find(id);
        if (was == before.mBriefcases.end()) {
            fresh += track.mMoney;
        } else if (was->second.mMoney != track.mMoney) {
            out.push_back(MoneyBreach("briefcase " + std::to_string(id), "briefcase " + std::to_string(id) + " held " +
                                                                             std::to_string(was->second.mMoney) +
                                                                             " and holds " +
                                                                             std::to_string(track.mMoney)));
        }
    }
    // A briefcase that completes a purchase is spent on the goods handed
    // over for the same entity in that frame; a purchase begun and
    // completed in one frame is never seen in the list.
    std::set<uint32_t> delivered;
    for (const auto& [id, purpose] : now.mGoods)
        if (!before.mGoods.count(id)) delivered.insert(purpose);
    std::string unaccounted;
    for (const auto& [id, track] : before.mBriefcases) {
        if (now.mBriefcases.count(id)) continue;
        gone += track.mMoney;
        if (delivered.count(track.mFor)) {
            spent += track.mMoney;
        } else if (track.mMoney != 0) {
            unaccounted += " briefcase " + std::to_string(id) + " (" + std::to_string(track.mMoney) + ", account " +
                           std::to_string(track.mAccount) + ", for " + std::to_string(track.mFor) + ")";
        }
    }
    // What the depots took in: the purchases' and cancelled money's growth,
    // with a completed purchase's total counted as spent. A purchase gone
    // while its entity stands was completed by a briefcase paid in this
    // frame, which brought at least what it lacked; one whose entity went
    // was swept into a depot's cancelled money.
    int64_t atDepots = 0, payments = gone;
    for (const auto& [key, track] : now.mPurchases) {
        auto was = before.mPurchases.find(key);
        atDepots += track.mMoney - (was != before.mPurchases.end() ? was->second.mMoney : 0);
    }
    for (const auto& [key, track] : before.mPurchases) {
        if (now.mPurchases.count(key)) continue;
        atDepots -= track.mMoney;
        TEntity* purpose = FindEntity(track.mFor);
        const int64_t lacked = track.mTotal - track.mMoney;
        if (purpose && mLive.count(purpose) && !purpose->IsDestroyed() && lacked <= payments) {
            atDepots += track.mTotal;
            payments -= lacked;
        }
    }
    for (const auto& [id, money] : now.mDepots) {
        auto was = before.mDepots.find(id);
        atDepots += money - (was != before.mDepots.end() ? was->second : 0);
    }
    // A depot that goes hands its cancelled money on: to a depot that
    // stands, or into the strong rooms, booked in the same frame.
    int64_t goneWith = 0;
    std::string goneDepots;
    for (const auto& [id, money] : before.mDepots)
        if (!now.mDepots.count(id) && money != 0) {
            goneWith += money;
            goneDepots += " " + std::to_string(id);
        }
    const int64_t handedIn = std::min<int64_t>(goneWith, now.mBookedIn);
    if (goneWith != 0 && atDepots + fresh >= 0 && atDepots - goneWith + handedIn + fresh < 0)
        out.push_back(MoneyBreach("depot" + goneDepots, "depot" + goneDepots + " went with " +
                                                            std::to_string(goneWith) +
                                                            " of cancelled money, which no other depot or "
                                                            "strong room took in"));
    else if (atDepots + fresh < 0)
        out.push_back(MoneyBreach("depots", "the money at the depots fell by " + std::to_string(-atDepots) +
                                                " and new briefcases hold " + std::to_string(fresh)));
    const int64_t arrived = spent + std::max<int64_t>(atDepots + fresh, 0) + now.mBookedIn + before.mBookedIn +
                            std::max<int64_t>(now.mBags - before.mBags, 0);
    if (gone > arrived)
        out.push_back(
            MoneyBreach("briefcases" + unaccounted,
                        "briefcases holding " + std::to_string(gone) + " went and at most " + std::to_string(arrived) +
                            " arrived at depots, strong rooms and swag bags; neither paid for goods:" + unaccounted));
}

} // namespace playcheck

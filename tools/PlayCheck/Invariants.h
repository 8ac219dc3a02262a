#pragma once
// The rules a sound game's state keeps after every frame, which the play
// checks evaluate as they play (the README's "Invariants" names each with
// what it rests on). They read the game's state and change nothing.
//
// A breach is reported once per invariant and entity (the first frame it
// is seen; the interface's once per text).
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class TEntity;
class TEntCharacter;

namespace playcheck {

// The entity table at a frame, in the table's order, and a copy sorted by
// address: whether a pointer names one of its entities is a binary search.
// A frame whose table holds what the last one's did (most frames) keeps
// the sorted copy, and a rebuild allocates nothing once the vectors have
// grown to the table.
class TLiveSet {
public:
    void Clear() {
        mPrevious.swap(mEntities);
        mEntities.clear();
    }
    void Add(TEntity* entity) { mEntities.push_back(entity); }
    void Seal() {
        if (mEntities == mPrevious && mSorted.size() == mEntities.size()) return;
        mSorted = mEntities;
        std::sort(mSorted.begin(), mSorted.end(), std::less<TEntity*>());
    }
    size_t count(TEntity* entity) const {
        return std::binary_search(mSorted.begin(), mSorted.end(), entity, std::less<TEntity*>()) ? 1 : 0;
    }
    size_t size() const { return mEntities.size(); }
    std::vector<TEntity*>::const_iterator begin() const { return mEntities.begin(); }
    std::vector<TEntity*>::const_iterator end() const { return mEntities.end(); }

private:
    std::vector<TEntity*> mEntities, mPrevious, mSorted;
};

struct TInvariantBreach {
    std::string mName;
    int mFrame = 0;
    uint32_t mEntity = 0; // 0: not an entity's (the interface, an order)
    std::string mDetail;
    std::string mKey; // what a breach is reported once for, when not the entity
};

class TInvariants {
public:
    // Evaluates every invariant on the game as the frame left it and
    // returns the breaches not reported before.
    std::vector<TInvariantBreach> Check(int frame);
    // What is kept from frame to frame is forgotten: the world is made
    // afresh (a load).
    void Forget();

private:
    void CheckProcessList(std::vector<TInvariantBreach>& out);
    void CheckOrders(std::vector<TInvariantBreach>& out);
    void CheckChurn(std::vector<TInvariantBreach>& out);
    void CheckQuads(std::vector<TInvariantBreach>& out);
    void CheckFocus(std::vector<TInvariantBreach>& out);
    void CheckTagIcons(std::vector<TInvariantBreach>& out);
    void CheckOutOfGame(std::vector<TInvariantBreach>& out);
    void CheckBookings(std::vector<TInvariantBreach>& out);
    void CheckSlots(std::vector<TInvariantBreach>& out);
    void CheckReservations(std::vector<TInvariantBreach>& out);
    void CheckCells(std::vector<TInvariantBreach>& out);
    void CheckMissionSpawn(std::vector<TInvariantBreach>& out);
    void CheckRacks(std::vector<TInvariantBreach>& out);
    void CheckConditionMarkers(std::vector<TInvariantBreach>& out);
    void CheckMoney(std::vector<TInvariantBreach>& out);
    struct TMoneyTrack;
    int64_t PaidOutOfRooms(const TMoneyTrack& before, const TMoneyTrack& now) const;
    std::map<int32_t, int64_t> StolenBars();
    void CheckMoneyAway(std::vector<TInvariantBreach>& out);
    struct TMoneyAway;
    void CompareMoneyAway(const TMoneyAway& now, std::vector<TInvariantBreach>& out);

    TLiveSet mLive; // the entity table at this frame
    // Of those, the characters, and the entities that hold characters,
    // bookings or money (cells, rides, traps, caves, spawn points, the
    // world map's holders, swag bags): most checks read only these.
    std::vector<TEntCharacter*> mCharacters;
    std::vector<TEntity*> mHolders;
    // Each order's minions at the last frame, and the game times at which
    // the order dropped a minion (its churn).
    std::map<int32_t, std::set<uint32_t>> mAssigned;
    std::map<int32_t, std::vector<double>> mDrops;
    // Each tag icon's entity, place and distance from it at the last frame,
    // and the frames it has not closed in on its entity since it went
    // astray.
    struct TIconTrack {
        uint32_t mEntity = 0;
        float mDistance = 0.0f;
        float mShownX = 0.0f, mShownY = 0.0f; // where the icon stood
        int mAstray = 0;
    };
    std::map<const void*, TIconTrack> mIcons;
    // Each out-of-game character's frames with no holder.
    std::map<uint32_t, int> mUnheld;
    // What held each character out of the game last, for the report.
    std::map<uint32_t, std::string> mLastHolder;
    // Each player's money in strong rooms and booked on its accounts (in
    // all and on each) at the last frame, and each strong room's player and
    // money.
    struct TMoneyTrack {
        bool mSeen = false;
        int64_t mRooms = 0;
        int64_t mBooked = 0;
        std::vector<int64_t> mAccounts;
    };
    std::map<int32_t, TMoneyTrack> mMoney;
    std::map<uint32_t, std::pair<int32_t, int64_t>> mRoomMoney;
    std::set<uint32_t> mBars; // the gold bar items at the last frame
    // The money away from the strong rooms at the last frame: each
    // briefcase's, each purchase's at the depots (with its total), each
    // depot's cancelled money, the swag bags' cash, and each account of
    // each player.
    struct TPurchaseTrack {
        int64_t mMoney = 0;
        int64_t mTotal = 0;
        uint32_t mFor = 0;
    };
    struct TBriefcaseTrack {
        int64_t mMoney = 0;
        int32_t mAccount = 0;
        uint32_t mFor = 0; // the earmarked entity
    };
    struct TMoneyAway {
        bool mSeen = false;
        std::map<uint32_t, TBriefcaseTrack> mBriefcases;
        // The other items earmarked for an entity (goods a depot hands
        // over), each with that entity.
        std::map<uint32_t, uint32_t> mGoods;
        std::map<int32_t, TPurchaseTrack> mPurchases;
        std::map<uint32_t, int64_t> mDepots;
        int64_t mBags = 0;
        std::map<std::pair<int32_t, int32_t>, int64_t> mAccounts;
        int64_t mBookedIn = 0; // what the accounts rose by in that frame
    };
    TMoneyAway mAway;
    // Each shown condition marker (character and marker) that its
    // character's state does not call for, with the frames it has been so.
    std::map<std::pair<uint32_t, uint32_t>, int> mStaleMarkers;
    // The frames played since the world-map mission's spawn point went
    // while it held minions, and since the point its gathered minions wait
    // at went.
    int mMissionSpawnGone = 0;
    int mWaitingSpawnGone = 0;
    std::set<std::string> mReported;
    int mFrame = 0;
};

// "invariant: <name> frame <f> entity <id>: <detail>".
std::string FormatBreach(const TInvariantBreach& breach);

} // namespace playcheck

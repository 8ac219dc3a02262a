#pragma once
// TRoomPlan: the squares of a room the player is painting (or of a
// construction site whose floor plan is being changed). Each square keeps
// the building block it had before it joined, so that unpainting and
// cancelling put the grid back as it was. Every change is stamped with the
// screen frame so that the dialogs showing the plan know when to redraw.
#include <cstdint>
#include <vector>

class TEntBuildOrder;
class TEntRoomDescription;
class TEntSceneryDescription;
class TGridTile;
class TPatternSet;

// Rooms finish the moment they are confirmed.
template <class T>
class TCVar;
extern TCVar<bool> DF_BuildInstant;

class TRoomPlan {
public:
    struct TSquare {
        TGridTile* mTile;
        TEntSceneryDescription* mSaved; // the tile's block before it joined
    };
    // A tile of the edited site as the revision found it: its site marks
    // and its block, given back when the revision is cancelled.
    struct TSiteTile {
        TGridTile* mTile;
        uint32_t mFlags;
        TEntSceneryDescription* mLook;
    };
    // Codes of Validate beyond the room shape check's 0 fine, 1 too
    // narrow, 2 split and 3 no entrance.
    enum : int { ValidateFine = 0, ValidateNoEntrance = 3, ValidateNothing = 4 };

    TRoomPlan() = default;
    ~TRoomPlan();
    TRoomPlan(const TRoomPlan&) = delete;
    TRoomPlan& operator=(const TRoomPlan&) = delete;

    // A new description re-tiles the painted squares with its look.
    void SetRoomDescription(TEntRoomDescription* description);
    // Counted; the old one is let go.
    void SetRoomResource(TPatternSet* resource);
    // Counted; a build order's floor plan, room description and resource
    // become the plan's, and its tiles are remembered as they stand.
    void SetBuildOrder(TEntBuildOrder* buildOrder);
    // The order's model leaves the 3D world while its plan is edited; it
    // returns when the plan lets the order go.
    void HideBuildOrder();
    void AddSquare(TGridTile* tile);
    // False when the tile is not in the plan; else its saved block.
    bool RemoveSquare(TGridTile* tile, TEntSceneryDescription*& saved);
    bool HoldsSquare(const TGridTile* tile) const;
    int Validate() const;
    void Stamp();
    // Forgets the build order and the squares (the grid is left as it is).
    void Forget();

    uint64_t GetStamp() const { return (uint64_t(mStamp[0]) << 32) | mStamp[1]; }
    TEntBuildOrder* GetBuildOrder() const { return mBuildOrder; }
    const std::vector<TSquare>& GetSquares() const { return mSquares; }
    const std::vector<TSiteTile>& GetSiteTiles() const { return mSiteTiles; }
    TEntRoomDescription* GetRoomDescription() const { return mRoomDescription; }
    TPatternSet* GetRoomResource() const { return mRoomResource; }
    // The rectangle of the squares; false without any.
    bool GetBounds(int& x0, int& x1, int& y0, int& y1) const;

private:
    void Retile();

    uint32_t mStamp[2] = {0, 0};
    TEntBuildOrder* mBuildOrder = nullptr; // counted
    bool mBuildOrderHidden = false;
    std::vector<TSquare> mSquares;
    std::vector<TSiteTile> mSiteTiles;
    TEntRoomDescription* mRoomDescription = nullptr;
    TPatternSet* mRoomResource = nullptr; // counted
};

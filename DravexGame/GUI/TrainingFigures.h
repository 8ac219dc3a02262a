#pragma once
// The minion-management table's training figurines: a minion that trains
// walks as a figurine from the box of its type towards the box of the type
// it trains for, as far as its training has come. A click on one leaves the
// screen for that minion.
#include "DravexGame/GUI/Gui3DScene.h"

#include <cstdint>
#include <functional>
#include <map>

class TPlayer;

class TTrainingFigure : public TGui3DModel {
public:
    // At the start, facing along the way to the end.
    TTrainingFigure(TGui3DScene* scene, TElementClump* clump, uint32_t minionID, const TVector3& start,
                    const TVector3& end);
    // Towards start + (progress + 5) / 105 of the way, by at most twice the
    // frame's seconds.
    void Walk(float progress, float frameSeconds);
    // Back to the game: the screens close down to the default state, the
    // camera goes to the minion and it becomes the only one selected.
    void OnMouseButtonDown(int button) override;
    uint32_t GetMinionID() const { return mMinionID; }

private:
    uint32_t mMinionID;
    TVector3 mStart;
    TVector3 mWay;
};

// Where a minion type's box stands; false when the type has no box.
using TBoxPositionFinder = std::function<bool(int32_t type, TVector3& position)>;

class TTrainingFigures {
public:
    TTrainingFigures() = default;
    TTrainingFigures(const TTrainingFigures&) = delete;
    TTrainingFigures& operator=(const TTrainingFigures&) = delete;
    ~TTrainingFigures() { Clear(); }

    // Each of the player's minions that is in the game and at a training
    // order with a training target gets a figurine; the figurines walk, and
    // those of minions no longer training go.
    void Update(TGui3DScene* scene, TPlayer& player, const TBoxPositionFinder& boxes, float frameSeconds);
    void Clear();
    size_t GetCount() const { return mFigures.size(); }
    const TTrainingFigure* Find(uint32_t minionID) const;

private:
    std::map<uint32_t, TTrainingFigure*> mFigures;
};

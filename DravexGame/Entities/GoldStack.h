#pragma once
// TEntGoldStack (entity type 15): a pile of up to 800 gold bars on one tile
// of a strong room. The room sets the bar count; the stack shows it as a
// pile that grows and shrinks a bar at a time: one full pile C for 800, up to
// seven hundred-piles B, nine ten-piles A and nine single bars G.
//
// Record block (after the object's): "NumGoldBars", then "-----".
#include "DravexGame/Entities/EntObject.h"

#include <cstdint>

class TEntGoldStackDescription : public TEntObjectDescription {
public:
    int32_t GetType() const override { return ET_GoldStack; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_GoldStack, type); }
};

class TEntityElementClump;
class TLightingBase;

// One clump of the pile: shown or hidden, and where. A shown clump stands
// in the level's 3D scene.
struct TGoldPilePiece {
    bool mShown = false;
    TVector3 mPlace{0.0f, 0.0f, 0.0f};
    TEntityElementClump* mClump = nullptr; // owned by the stack
};

class TEntGoldStack : public TEntObject {
public:
    static constexpr int32_t kMaxBars = 800;
    enum { kBars = 9, kTens = 9, kHundreds = 7 };

    using TEntObject::TEntObject;
    ~TEntGoldStack() override;

    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& filter) override;
    // Makes the pile's 26 clumps and shows the pile.
    void AddToGame(TPlayer* player) override;
    void Process() override;
    // The pile's clumps leave the scene and go first.
    void Destroy() override;
    void SetLighting(TLightingBase* lighting, bool force) override;
    void UpdateTransform() override;
    bool CanBeDeleted() override { return false; }

    void SetNumGoldBars(int32_t count);
    int32_t GetNumGoldBars() const { return mNumGoldBars; }
    int32_t GetDisplayedBars() const { return mDisplayedBars; }

    // The pile for the displayed count.
    void DrawPile();
    const TGoldPilePiece& GetFullPile() const { return mFull; }
    const TGoldPilePiece& GetHundred(int i) const { return mHundreds[i]; }
    const TGoldPilePiece& GetTen(int i) const { return mTens[i]; }
    const TGoldPilePiece& GetBar(int i) const { return mBars[i]; }
    int32_t CountShown() const;

protected:
    void ForEachPiece(void (*visit)(TGoldPilePiece&, void*), void* context);
    void ShowPiece(TGoldPilePiece& piece, bool shown, const TVector3& place);
    void FreeClumps();

    int32_t mNumGoldBars = 0;
    int32_t mDisplayedBars = 0;
    float mDisplayTimer = 0.0f;
    TGoldPilePiece mFull;
    TGoldPilePiece mHundreds[kHundreds];
    TGoldPilePiece mTens[kTens];
    TGoldPilePiece mBars[kBars];
};

/*
 * Shows a bar count as a pile built from a fixed set of clumps, which are shown, hidden and moved
 * but not rebuilt as the count changes. SetNumGoldBars sets only the target; Process walks the
 * displayed count towards it, and DrawPile splits that count into a full pile, hundreds, tens and
 * single bars. Each change of visibility goes through ShowPiece, which keeps a piece's flag and
 * its place in the scene in step. A pile can be laid out before AddToGame has made the clumps.
 */
#include "DravexGame/Entities/GoldStack.h"

#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/GameSession.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/System/KeywordReader.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <algorithm>

namespace {

// The sizes depend on each other: a full pile is two layers high (2 x 0.66 = 1.32), ten tens fill
// one layer (10 x 0.066), a bar lies half a block half-width off the middle (0.333 / 2), and five
// bars span a block's depth (5 x 0.109 = 2 x 0.2725). Change them together.
constexpr float kBlockHalfWidth = 0.333f;
constexpr float kBlockHalfDepth = 0.2725f;
constexpr float kLayerHeight = 0.66f;
constexpr float kFullPileHeight = 1.32f;
constexpr float kTensHeight = 0.066f;
constexpr float kBarAcross = 0.1665f;
constexpr float kBarAlong = 0.109f;
// About 30 bars a second, so filling an empty stack to 800 takes some 26 seconds.
constexpr float kStepSeconds = 0.033f;

TLightingBase* LightingAt(const TVector3& position) {
    TGameSession* session = GetGameSession();
    return session ? session->GetLightingAtPosition(position) : nullptr;
}

TEntityElementClump* NewPileClump(const char* collection, TEntGoldStack* owner) {
    auto* clump = new TEntityElementClump;
    clump->AddCollection(collection);
    // The user pointer leads from a clump back to its stack.
    clump->SetUserPointer(owner);
    return clump;
}

} // namespace

TEntGoldStack::~TEntGoldStack() { FreeClumps(); }

// The visitor is a plain function pointer, so a lambda passed here cannot capture; what it needs
// travels through context.
void TEntGoldStack::ForEachPiece(void (*visit)(TGoldPilePiece&, void*), void* context) {
    visit(mFull, context);
    for (TGoldPilePiece& piece : mHundreds) visit(piece, context);
    for (TGoldPilePiece& piece : mTens) visit(piece, context);
    for (TGoldPilePiece& piece : mBars) visit(piece, context);
}

void TEntGoldStack::FreeClumps() {
    ForEachPiece(
        [](TGoldPilePiece& piece, void*) {
            if (!piece.mClump) return;
            if (piece.mClump->IsInWorld()) GetWorldGrid().RemoveFromScene(piece.mClump);
            delete piece.mClump;
            // Clearing the pointer lets the destructor call this again after Destroy without
            // deleting twice.
            piece.mClump = nullptr;
        },
        nullptr);
}

void TEntGoldStack::ShowPiece(TGoldPilePiece& piece, bool shown, const TVector3& place) {
    piece.mShown = shown;
    // A hidden piece keeps its last place.
    if (shown) piece.mPlace = place;
    TEntityElementClump* clump = piece.mClump;
    // Before AddToGame there is no clump, so only the flag and the place are kept; AddToGame draws
    // the pile again once the clumps exist.
    if (!clump) return;
    if (!shown) {
        if (clump->IsInWorld()) GetWorldGrid().RemoveFromScene(clump);
        return;
    }
    TMatrix4 transform = TMatrix4::StaticI;
    transform.SetTranslate(place);
    clump->SetWorldTrans(transform);
    // The lighting is looked up at the stack's position, not the piece's, so the whole pile is lit
    // alike.
    clump->SetLighting(LightingAt(GetPosition()));
    if (!clump->IsInWorld()) GetWorldGrid().AddToScene(clump);
}

void TEntGoldStack::AddToGame(TPlayer* player) {
    TEntObject::AddToGame(player);
    // The clumps are made and freed together, so the full pile's pointer stands for the whole set.
    if (!mFull.mClump) {
        mFull.mClump = NewPileClump("StrongRoom_GoldPile_C.COL", this);
        for (TGoldPilePiece& piece : mHundreds) piece.mClump = NewPileClump("StrongRoom_GoldPile_B.COL", this);
        for (TGoldPilePiece& piece : mTens) piece.mClump = NewPileClump("StrongRoom_GoldPile_A.COL", this);
        for (TGoldPilePiece& piece : mBars) piece.mClump = NewPileClump("StrongRoom_Goldbar.COL", this);
        TLightingBase* lighting = LightingAt(GetPosition());
        ForEachPiece([](TGoldPilePiece& piece,
                        void* lighting) { piece.mClump->SetLighting(static_cast<TLightingBase*>(lighting)); },
                     lighting);
    }
    DrawPile();
}

void TEntGoldStack::Destroy() {
    if (IsDestroyed()) return;
    FreeClumps();
    TEntObject::Destroy();
}

void TEntGoldStack::SetLighting(TLightingBase* lighting, bool force) {
    TEntObject::SetLighting(lighting, force);
    if (!IsActive()) return;
    ForEachPiece(
        [](TGoldPilePiece& piece, void* lighting) {
            if (piece.mClump) piece.mClump->SetLighting(static_cast<TLightingBase*>(lighting));
        },
        lighting);
}

// The stack may have moved under another lighting, so the lighting is looked up again for the new
// position.
void TEntGoldStack::UpdateTransform() {
    TLightingBase* lighting = LightingAt(GetPosition());
    ForEachPiece(
        [](TGoldPilePiece& piece, void* lighting) {
            if (piece.mClump) piece.mClump->SetLighting(static_cast<TLightingBase*>(lighting));
        },
        lighting);
    TEntObject::UpdateTransform();
}

TError TEntGoldStack::Save(TAsciiOutFilter& out) {
    TError result = TEntObject::Save(out);
    out.SPrintf("NumGoldBars=%d\n-----\n", mNumGoldBars);
    return result;
}

TError TEntGoldStack::Load(TAsciiInFilter& filter) {
    TError result = TEntObject::Load(filter);
    for (;;) {
        int key = MatchKeyword(&filter, 2, "---", "NumGoldBars");
        if (key < 0) break;
        if (key == 1) {
            int32_t count = 0;
            ReadKeywordInteger(count);
            if (count < 0 || count > kMaxBars) ReportKeywordError("a bar count from 0 to %d was expected", kMaxBars);
            // An out-of-range count is reported and still used after clamping: 900 becomes 800 and
            // -5 becomes 0.
            mNumGoldBars = std::clamp(count, 0, int32_t(kMaxBars));
        }
    }
    // A loaded pile appears at its full size at once instead of growing from nothing.
    mDisplayedBars = mNumGoldBars;
    DrawPile();
    return result;
}

void TEntGoldStack::SetNumGoldBars(int32_t count) { mNumGoldBars = std::clamp(count, 0, int32_t(kMaxBars)); }

void TEntGoldStack::Process() {
    TEntObject::Process();
    if (mDisplayedBars == mNumGoldBars) return;
    mDisplayTimer += GetGameTimer().GetFrameStepSeconds();
    // Several bars can change in one frame, and the unused time is carried over: a 0.1 s frame
    // from an empty timer moves three bars and leaves 0.001 s.
    while (mDisplayTimer >= kStepSeconds && mDisplayedBars != mNumGoldBars) {
        mDisplayTimer -= kStepSeconds;
        mDisplayedBars += mDisplayedBars < mNumGoldBars ? 1 : -1;
    }
    DrawPile();
}

// For 347 bars, hundreds 0 to 2 are shown, four tens are stacked in the place of hundred 3, and
// seven bars lie on top of the tens, 4 x 0.066 above that slot. For 800 only the full pile is
// shown, because the remainder is 0.
void TEntGoldStack::DrawPile() {
    TVector3 base = GetPosition();
    ShowPiece(mFull, mDisplayedBars == kMaxBars, base);
    if (mDisplayedBars == kMaxBars) base.z += kFullPileHeight;
    int32_t rest = mDisplayedBars % kMaxBars;
    int32_t hundreds = rest / 100, tens = (rest % 100) / 10, ones = rest % 10;
    // The default is the eighth slot of the block, the one mHundreds has no piece for. It is used
    // when all seven hundreds are shown, as with 750 bars.
    TVector3 cursor(base.x - kBlockHalfWidth, base.y - kBlockHalfDepth, base.z + kLayerHeight);
    bool cursorSet = false;
    for (int i = 0; i < kHundreds; ++i) {
        // Even slots lie on the +x side, the first two of each four on the +y side, and slots 4
        // and up on the second layer.
        TVector3 slot(base.x + (i % 2 == 0 ? kBlockHalfWidth : -kBlockHalfWidth),
                      base.y + (i % 4 < 2 ? kBlockHalfDepth : -kBlockHalfDepth),
                      base.z + (i < 4 ? 0.0f : kLayerHeight));
        ShowPiece(mHundreds[i], i < hundreds, slot);
        // The first free slot carries the tens and the single bars.
        if (i >= hundreds && !cursorSet) {
            cursor = slot;
            cursorSet = true;
        }
    }
    for (int i = 0; i < kTens; ++i)
        ShowPiece(mTens[i], i < tens, TVector3(cursor.x, cursor.y, cursor.z + float(i) * kTensHeight));
    float top = cursor.z + float(tens) * kTensHeight;
    for (int i = 0; i < kBars; ++i)
        ShowPiece(
            mBars[i], i < ones,
            TVector3(cursor.x + (i < 5 ? kBarAcross : -kBarAcross), cursor.y + float(i % 5 - 2) * kBarAlong, top));
}

// Counts pieces, not bars: 347 bars give 3 + 4 + 7 = 14, and 800 give 1.
int32_t TEntGoldStack::CountShown() const {
    int32_t shown = mFull.mShown ? 1 : 0;
    for (const TGoldPilePiece& piece : mHundreds) shown += piece.mShown;
    for (const TGoldPilePiece& piece : mTens) shown += piece.mShown;
    for (const TGoldPilePiece& piece : mBars) shown += piece.mShown;
    return shown;
}

/*
 * Fades a room's ghost look in and out through the alpha of one render state. The constructor
 * flags the room's tiles and has the grid re-tile them; Update then moves the alpha, demolishes
 * the room when that is allowed, and calls EndNow once the fade-out is done. A null render state
 * means the look has ended, and the other methods test for it.
 */
#include "DravexGame/Visuals/SpecialEffects/RoomDeletionEffect.h"

#include "DravexGame/Visuals/Core/EffectMaterials.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Platform/Tracewell/Tracewell.h"

#include <cmath>

// Made by name only while the effect manager it runs on exists.
TARN_IMPLEMENT_CLASS_STATICS(TRoomDeletionEffect, return GetSpecialEffectsGlobals() ? new TRoomDeletionEffect : nullptr;
                             , &TRoomDeletionEffect::CreateClassInstance)
IMPLEMENT_CLASS_DERIVATION_1(TRoomDeletionEffect, TSpecialEffect, "Visuals/SpecialEffects/RoomDeletionEffect")

namespace {

// Alpha steps per second of frame time.
constexpr float kStepsPerSecond = 100.0f;

std::vector<TRoomDeletionEffect*>& LiveEffects() {
    static std::vector<TRoomDeletionEffect*> effects;
    return effects;
}

} // namespace

TRoomDeletionEffect::TRoomDeletionEffect(TEntRoom* room) : m_pRoom(room) {
    if (m_pRoom) m_pRoom->AddRef();
    LiveEffects().push_back(this);
    m_pRenderState = new TRenderState("RoomDeletion");
    if (GhostRenderState) m_pRenderState->AssignFrom(*GhostRenderState);
    // White with alpha 0: the look starts invisible and Update brings it up.
    m_pRenderState->mTextureFactor = 0x00FFFFFFu;
    if (!m_pRoom) return;
    TracewellDebugPrintf("Effects: room %u shows as a ghost\n", m_pRoom->GetEntityID());
    // The column and row extremes start inverted, so the first tile sets both ends. A tile centred
    // at x = 20 lies in column 10.
    for (TGridTile* tile : m_pRoom->GetTiles()) {
        tile->mFlags |= kDeletionLookFlag;
        // Half a world unit is one over the tile size.
        const int column = int(std::lround(0.5f * tile->mCentre.x));
        const int row = int(std::lround(0.5f * tile->mCentre.y));
        m_iMinCol = std::min(m_iMinCol, column);
        m_iMaxCol = std::max(m_iMaxCol, column);
        m_iMinRow = std::min(m_iMinRow, row);
        m_iMaxRow = std::max(m_iMaxRow, row);
        m_Tiles.push_back(tile);
    }
    // Comes after the loop because the grid must find the flags and the full bounds in place.
    Retile();
}

TRoomDeletionEffect::~TRoomDeletionEffect() {
    if (m_pRoom) m_pRoom->Release();
    delete m_pRenderState;
    std::erase(LiveEffects(), this);
}

// Covers the whole rectangle around the room, so tiles of other rooms inside it are re-tiled too.
// With no tiles the bounds are still inverted and must not be used.
void TRoomDeletionEffect::Retile() const {
    if (m_Tiles.empty() || !GetWorldGrid().HasGrid()) return;
    GetWorldGrid().RetileArea(m_iMinCol, m_iMaxCol, m_iMinRow, m_iMaxRow, false);
}

void TRoomDeletionEffect::UnmarkTiles() {
    for (auto tile = m_Tiles.rbegin(); tile != m_Tiles.rend(); ++tile) (*tile)->mFlags &= ~kDeletionLookFlag;
    Retile();
}

int32_t TRoomDeletionEffect::GetAlpha() const {
    return m_pRenderState ? int32_t(m_pRenderState->mTextureFactor >> 24) : 0;
}

bool TRoomDeletionEffect::Update(float dt) {
    if (!m_pRenderState) return false;
    // Nothing sets the flag back to true, so a fade-out once begun runs to its end.
    if (!m_pRoom || !m_pRoom->IsActive() || !m_pRoom->IsDeletionPending()) m_bFadingIn = false;
    // Steps shorter than one alpha step add up instead of being lost.
    const float time = dt + m_fTimeCarry;
    const int32_t steps = int32_t(kStepsPerSecond * time);
    // With frames of 0.004 s the first two only add to the carry and the third, at 0.012 s, makes
    // one step; what is left over is then dropped.
    m_fTimeCarry = steps != 0 ? 0.0f : time;
    int32_t alpha = GetAlpha();
    if (m_bFadingIn) {
        if (alpha + steps <= 255) {
            alpha += steps;
        } else {
            alpha = 255;
            // The room is not null here, since a missing one has already cleared the fading flag.
            // Until the order allows the deletion the alpha stays at 255 and the test is repeated.
            if (m_pRoom->IsActive() && m_pRoom->IsSafeToDelete() && m_bDeleteWhenOpaque) {
                m_pRoom->Demolish();
                m_bFadingIn = false;
            }
        }
    } else if (alpha - steps < 0) {
        if (m_pRoom) TracewellDebugPrintf("Effects: the ghost of room %u has faded out\n", m_pRoom->GetEntityID());
        EndNow();
        return false;
    } else {
        alpha -= steps;
    }
    m_pRenderState->mTextureFactor = (uint32_t(alpha) << 24) | 0xFFFFFFu;
    return true;
}

// The tiles lose the look while the render state still exists. The null pointer then makes a
// second call do nothing and the next Update return false.
void TRoomDeletionEffect::EndNow() {
    if (!m_pRenderState) return;
    UnmarkTiles();
    delete m_pRenderState;
    m_pRenderState = nullptr;
}

const std::vector<TRoomDeletionEffect*>& TRoomDeletionEffect::GetLiveEffects() { return LiveEffects(); }

// The early test for a room also keeps a tile without one from matching an effect made without a
// room.
TRoomDeletionEffect* TRoomDeletionEffect::Find(const TGridTile* tile) {
    if (!tile || !tile->GetRoom()) return nullptr;
    for (TRoomDeletionEffect* effect : LiveEffects())
        if (effect->m_pRoom == tile->GetRoom()) return effect;
    return nullptr;
}

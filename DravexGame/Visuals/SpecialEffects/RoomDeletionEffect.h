#pragma once
// The ghost look of a room marked for deletion. The delete room order makes
// the effect when work on the room starts (and again when such an order is
// loaded) and keeps one reference. The effect marks the room's tiles so the
// grid re-tiles them with the look, fades its render state in, deletes the
// room once it is opaque and the order's work is done, and fades out again
// when the room is gone or its deletion is withdrawn.
#include "DravexGame/Visuals/SpecialEffects/SpecialEffect.h"

#include <climits>
#include <vector>

class TEntRoom;
class TGridTile;
class TRenderState;

class TRoomDeletionEffect : public TSpecialEffect {
    DECLARE_CLASS_ID(TRoomDeletionEffect)

public:
    // Without a room, for the class factory; such an effect fades nothing.
    TRoomDeletionEffect() : TRoomDeletionEffect(nullptr) {}
    explicit TRoomDeletionEffect(TEntRoom* room);
    // One alpha step per 0.01 s of frame time; false once faded out.
    bool Update(float dt) override;

    // The order's work is done: the room goes as soon as it is opaque.
    void SetDeleteWhenOpaque() { m_bDeleteWhenOpaque = true; }
    bool IsDeleteWhenOpaque() const { return m_bDeleteWhenOpaque; }
    bool IsFadingIn() const { return m_bFadingIn; }
    TEntRoom* GetRoom() const { return m_pRoom; }
    // Null once the effect has faded out.
    TRenderState* GetRenderState() const { return m_pRenderState; }
    int32_t GetAlpha() const;
    int GetMinCol() const { return m_iMinCol; }
    int GetMaxCol() const { return m_iMaxCol; }
    int GetMinRow() const { return m_iMinRow; }
    int GetMaxRow() const { return m_iMaxRow; }

    // The first live effect on the tile's room, or null.
    static TRoomDeletionEffect* Find(const TGridTile* tile);
    // Every effect made and not yet destroyed, in the order they were made
    // (those that have ended among them, until their manager lets them go).
    static const std::vector<TRoomDeletionEffect*>& GetLiveEffects();

    // Ends the look at once, as its fade-out ends: the tiles unmarked and
    // re-tiled, the render state gone; the next update ends the task. A
    // loaded game has none of the looks its save does not make again.
    void EndNow();

    // The tile flag of the deletion look.
    static constexpr uint32_t kDeletionLookFlag = 0x2000;

protected:
    ~TRoomDeletionEffect() override;

private:
    void Retile() const;
    void UnmarkTiles();

    TEntRoom* m_pRoom;                      // counted
    TRenderState* m_pRenderState = nullptr; // owned
    float m_fTimeCarry = 0.0f;
    bool m_bFadingIn = true;
    bool m_bDeleteWhenOpaque = false;
    std::vector<TGridTile*> m_Tiles;
    int m_iMinCol = INT_MAX;
    int m_iMaxCol = -INT_MAX;
    int m_iMinRow = INT_MAX;
    int m_iMaxRow = -INT_MAX;
};

inline TRoomDeletionEffect* FindRoomDeletionEffect(const TGridTile* tile) { return TRoomDeletionEffect::Find(tile); }

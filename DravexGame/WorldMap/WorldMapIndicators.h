#pragma once
// The world map's indicators: a picture in the table's 2D world that rises
// and fades in and out over an act of infamy when it ends (success or
// failure), or over a region while its minions plot or steal. Each is a
// special effect that steps on real time (the replay pauses the game).
#include "DravexGame/Visuals/SpecialEffects/SpecialEffect.h"
#include "Middleware/TarnGraphics/World2D.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TEntActOfInfamy;
class TEntWorldRegion;

// The indicator's picture: a textured quad in the table's 2D world.
class TIndicatorSprite : public T2DClump {
public:
    uint32_t mTextureID = 0;
    TVector2 mUVTopLeft{0.0f, 0.0f};
    TVector2 mUVBottomRight{1.0f, 1.0f};
    TVector3 mPosition{0.0f, 0.0f, 0.0f};
    TVector2 mSize{1.0f, 1.0f};
    // The alpha of the four vertex colours (white).
    uint8_t mAlpha = 0;
};

class TWorldMapIndicator : public TSpecialEffect {
    DECLARE_CLASS_ID(TWorldMapIndicator)

public:
    // The sprite is owned: it joins the table's 2D world (when the table
    // exists) and leaves it with the indicator.
    TWorldMapIndicator(TIndicatorSprite* sprite, float delay, float duration, float startHeight, float endHeight,
                       bool onlyOnWorldMap);

    // One frame of real time (EffectRealFrameTime).
    void Process() override;
    // While the delay runs nothing changes; then the sprite rises from the
    // start to the end height and its alpha follows sin(f pi). False once
    // the time is up, or at once for a region indicator outside the world
    // map's overview.
    bool Update(float dt) override;

    const TIndicatorSprite& GetSprite() const { return *mSprite; }
    float GetTimeLeft() const { return mTimeLeft; }

protected:
    ~TWorldMapIndicator() override;

private:
    TIndicatorSprite* mSprite;
    T2DWorld* mWorld = nullptr;
    float mTimeLeft;
    float mDelay;
    float mDuration;
    float mStartHeight;
    float mEndHeight;
    bool mOnlyOnWorldMap;
};

// The rising word over an act that ended: success or failure. Null without
// the level's effect manager.
TWorldMapIndicator* CreateActOutcomeIndicator(const TEntActOfInfamy* act, bool success);
// The region's plotting or stealing indicator, only while the world map's
// overview is the top UI state and minions are in the region.
TWorldMapIndicator* ShowRegionActivityIndicator(TEntWorldRegion* region);
// Whether the world map's overview is the top UI state.
bool IsWorldMapOverviewOnTop();

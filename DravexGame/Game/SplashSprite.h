#pragma once
// A full-screen quad of the splash world: the application's backdrop and
// the fade-in at the change to game mode. A 2D-world object that draws one
// screen sprite centred at (0.5, 0.5) of the screen with size (1, 1).
#include "Middleware/TarnGraphics/World2D.h"
#include "TarnGUI/Framework/ScreenSprite.h"

#include <cstdint>

class TSplashSprite : public T2DClump {
public:
    // Opaque white, depth 0.5.
    TSplashSprite();

    void Render() override { mSprite.Render(); }

    TOverlaySprite& GetSprite() { return mSprite; }
    // All four vertex colours (0xAARRGGBB).
    void SetColour(uint32_t colour);
    uint32_t GetColour() const { return mColour; }

private:
    TOverlaySprite mSprite;
    uint32_t mColour = 0xFFFFFFFFu;
};

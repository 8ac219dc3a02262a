/*
 * Sets up a sprite with half size 0.5 around (0.5, 0.5), so it spans 0 to 1 on both axes.
 */
#include "DravexGame/Game/SplashSprite.h"

TSplashSprite::TSplashSprite() {
    mSprite.SetPosition(TVector3(0.5f, 0.5f, 0.0f));
    mSprite.SetHalfSize(0.5f, 0.5f);
    mSprite.SetDepth(0.5f);
    mSprite.SetFlags(SPRITE_SCREEN_SPACE | SPRITE_RECOMPUTE);
    for (int i = 0; i < 4; ++i) mSprite.GetVertices()[i].z = 0.5f;
    SetColour(0xFFFFFFFFu);
}

void TSplashSprite::SetColour(uint32_t colour) {
    // Kept apart from the vertices for GetColour.
    mColour = colour;
    for (int i = 0; i < 4; ++i) mSprite.GetVertices()[i].diffuse = colour;
}

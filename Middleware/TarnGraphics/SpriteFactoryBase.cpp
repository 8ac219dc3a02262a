/*
 * Gives the counters shared by all sprite factories their storage, starting at zero.
 */
#include "Middleware/TarnGraphics/SpriteFactoryBase.h"

int32_t TBaseSpriteFactory::ms_iTotalSpritesIssued = 0;
int32_t TBaseSpriteFactory::ms_iTotalSpritesDrawn = 0;
float TBaseSpriteFactory::ms_fTotalScreenArea = 0.0f;

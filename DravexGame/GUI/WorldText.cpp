// Text at a world point: one sprite quad a letter, through the GUI
// controller's sprite batch.
#include "DravexGame/GUI/WorldText.h"

#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "Middleware/TarnGraphics/Font.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/Texture.h"
#include "TarnGUI/Framework/SpriteFactory.h"

// The second colour goes to vertex 2 and the third to vertex 1: arguments A, B, C, D colour
// vertices 0 to 3 as A, C, B, D. With the corner order of DrawWorldText, the first two arguments
// therefore share one horizontal edge of the quad.
void SetQuadDiffuse(TSpriteVertex* quad, uint32_t c0, uint32_t c2, uint32_t c1, uint32_t c3) {
    quad[0].diffuse = c0;
    quad[1].diffuse = c1;
    quad[2].diffuse = c2;
    quad[3].diffuse = c3;
}

void SetQuadSpecular(TSpriteVertex* quad, uint32_t c0, uint32_t c2, uint32_t c1, uint32_t c3) {
    quad[0].specular = c0;
    quad[1].specular = c1;
    quad[2].specular = c2;
    quad[3].specular = c3;
}

namespace {

// The letter's rectangle on the font texture as texture coordinates; the
// pixels as they are when the font has no texture.
TUVRect LetterUVs(const TFont& font, char16_t letter) {
    const TRectangle rect = font.GetLetterRect(letter);
    float width = 1.0f, height = 1.0f;
    if (TTexture* texture = font.GetTexture()) {
        // A size of zero leaves the divisor at 1, so nothing divides by zero. On a texture 256
        // wide, pixels 64 to 80 become 0.25 to 0.3125.
        if (texture->GetWidth() > 0) width = float(texture->GetWidth());
        if (texture->GetHeight() > 0) height = float(texture->GetHeight());
    }
    return TUVRect{rect.XMin / width, rect.YMin / height, rect.XMax / width, rect.YMax / height};
}

} // namespace

bool TWorldGuiController::DrawWorldText(const TVector3& point, const char* text, TCamera* camera) {
    if (!camera) camera = GetWorldGrid().GetSceneCamera();
    TVector2 projected;
    if (!camera || !TScreen::TransformFastV3ToScreenV2(*camera, point, projected)) return false;
    TSpriteFactory* batch = GetSpriteFactory();
    // The result reports whether the point is on the screen, so a missing batch, font or text
    // still returns true with nothing drawn.
    if (!batch || !mFont || !text) return true;

    TOverlaySprite* sprite = batch->GetCurrentSprite();
    sprite->SetSpriteTexture(0, mFont->GetTexture());
    const TVector2& screen = TScreen::m_vScreenSize;
    // Layout runs in fractions of the screen, with y at the line's centre. For a point at pixel
    // 300 on a screen 600 high and a font height of 12, fh is 0.02 and y 0.51, so the quads span
    // pixels 300 to 312.
    const float fh = float(mFont->GetFontHeight()) / screen.y;
    float x = projected.x / screen.x;
    const float y = projected.y / screen.y + 0.5f * fh;
    // Corner offsets of a quad, in the vertex order.
    static constexpr float Corners[4][2] = {{-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}};
    for (const char* at = text; *at; ++at) {
        // Without the unsigned cast, a byte above 127 would sign-extend where char is signed: 0xE9
        // would become 0xFFE9.
        const char16_t letter = char16_t(static_cast<unsigned char>(*at));
        const float lw = float(mFont->GetLetterWidth(letter)) / screen.x;
        const float cx = x + 0.5f * lw;
        TSpriteVertex quad[4];
        for (int i = 0; i < 4; ++i) {
            quad[i].x = (cx + Corners[i][0] * 0.5f * lw) * screen.x;
            quad[i].y = (y + Corners[i][1] * 0.5f * fh) * screen.y;
            quad[i].z = GetSpriteDepth();
            quad[i].rhw = GetSpriteW();
        }
        const TUVRect uv = LetterUVs(*mFont, letter);
        TScreenSprite::SetSpriteVertexUVs(quad, 0, uv.mLeft, uv.mTop, uv.mRight, uv.mBottom);
        const uint32_t diffuse = batch->GetDiffuseColour(), specular = batch->GetSpecularColour();
        SetQuadDiffuse(quad, diffuse, diffuse, diffuse, diffuse);
        SetQuadSpecular(quad, specular, specular, specular, specular);
        // Counted as issued; dropped when the full batch cannot make room.
        batch->IssueQuad(quad);
        // The next letter starts where this one ends; a newline gets no special treatment.
        x += lw;
    }
    return true;
}

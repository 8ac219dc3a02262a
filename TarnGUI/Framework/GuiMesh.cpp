/*
 * Builds quads in a control's units and draws them through Direct3D as pre-transformed vertices.
 * Render takes each corner through the world matrix and then ProjMat, fills in texture coordinates
 * and colour, and draws from its class's shared vertex array. Before the first Render, the class's
 * Initialize must have set rhw, which Render leaves alone, and UpdateProjectionForScreen must have
 * replaced the identity in ProjMat.
 */
#include "TarnGUI/Framework/GuiMesh.h"

#include "Middleware/TarnGraphics/Device.h"
#include "Middleware/TarnGraphics/Lighting.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/Texture.h"

#include <cmath>

TMatrix4 TGuiMesh::ProjMat = TMatrix4::StaticI;
TVector2 TGuiMesh::LastScreenSize{0.0f, 0.0f};
// As a strip these give triangles 0-1-2 and 1-2-3, sharing the edge 1-2; Indices spells out the
// same pair as a triangle list.
const uint16_t TGuiMesh::Strips[4] = {0, 1, 2, 3};
const uint16_t TGuiMesh::Indices[6] = {0, 1, 2, 1, 3, 2};
TTransVertex TGuiMeshStatic::TransVerts[4] = {};
TTransVertex TGuiMeshDynamic::TransVerts[4] = {};

void TGuiMesh::SetTexture(uint32_t textureID) { mStage.SetBankEntry(TTexBank::GetTex(textureID)); }

void TGuiMesh::UpdateProjectionForScreen(TMatrix4& projection) {
    // Only a new screen size lets a projection in; a different projection at the same size is
    // ignored.
    if (TScreen::m_vScreenSize == LastScreenSize) return;
    LastScreenSize = TScreen::m_vScreenSize;
    ProjMat = projection;
    // Unit scale leaves x and y in pixels, while the remaining entries, depth among them, come
    // from the projection.
    ProjMat.m[0] = 1.0f;
    ProjMat.m[5] = 1.0f;
}

bool TGuiMesh::IsDrawn(const TLightingBase* lighting) { return lighting && lighting->IsEnabled(); }

// Writes the position only; the texture coordinates, colour and rhw of the output are left as they
// were.
void TGuiMesh::Transform(const TVertUV& in, const TMatrix4& world, TTransVertex& out) {
    TVector3 p(in.x, in.y, in.z);
    p.Mul(world);
    p.Mul(ProjMat);
    out.x = p.x;
    out.y = p.y;
    out.z = p.z;
}

void TGuiMeshStatic::Initialize() {
    for (TTransVertex& v : TransVerts) {
        v.rhw = 0.5f;
        v.diffuse = 0xFFFFFFFFu;
    }
}

void TGuiMeshStatic::GenerateSimplePlane(TVector2& minimum, TVector2& maximum, TVector2& minimumUV,
                                         TVector2& maximumUV) {
    // Vertices 0 and 1 share the left edge, 0 and 2 the top row of the plane. Render relies on
    // this order when it measures the u span from 2 and 0 and the v span from 1 and 0.
    mVerts[0] = {minimum.x, minimum.y, 0.0f, minimumUV.x, minimumUV.y};
    mVerts[1] = {minimum.x, maximum.y, 0.0f, minimumUV.x, maximumUV.y};
    mVerts[2] = {maximum.x, minimum.y, 0.0f, maximumUV.x, minimumUV.y};
    mVerts[3] = {maximum.x, maximum.y, 0.0f, maximumUV.x, maximumUV.y};
}

void TGuiMeshStatic::Generate(const TVector2 positions[4], const TVector2 uvs[4]) {
    // The corners must follow the order of GenerateSimplePlane, because Render rebuilds the
    // texture coordinates as an upright rectangle.
    for (int i = 0; i < 4; ++i) mVerts[i] = {positions[i].x, positions[i].y, 0.0f, uvs[i].x, uvs[i].y};
}

namespace {

// How far each end of a span of texture coordinates moves inward so that
// 'texels' texels spread over 'pixels' pixels are sampled at pixel centres.
// No correction when the two agree, for a quad a pixel wide or less, or
// without a texture to measure.
float TexelInset(float span, float texels, float pixels) {
    // These exits also keep the formula below from dividing by zero, at one pixel or at no texels.
    if (texels == pixels || pixels <= 1.0f || texels == 0.0f) return 0.0f;
    // For 64 texels over 128 pixels and a span of 1, this is (1/128 - 1/256) / (1 - 1/128), about
    // 0.0039 at each end. The absolute value keeps the shift inward when the texels outnumber the
    // pixels.
    float k = std::fabs((1.0f / (2.0f * texels) - 1.0f / (2.0f * pixels)) / (1.0f - 2.0f / (2.0f * pixels)));
    return k * span;
}

} // namespace

void TGuiMeshStatic::Render(const TLightingBase* lighting, TMatrix4& world) {
    if (!IsDrawn(lighting)) return;
    TRenderStateManager& manager = TRenderStateManager::Get();
    manager.SetRenderState(GuiRenderStateP);
    // Has to come before the insets, which measure the quad's size on screen from these results.
    for (int i = 0; i < 4; ++i) Transform(mVerts[i], world, TransVerts[i]);

    TTexture* texture = mStage.GetTexture();
    float width = texture ? static_cast<float>(texture->GetWidth()) : 0.0f;
    float height = texture ? static_cast<float>(texture->GetHeight()) : 0.0f;
    float uSpan = mVerts[2].u - mVerts[0].u;
    float vSpan = mVerts[1].v - mVerts[0].v;
    // The span times the texture width is the number of texels shown: half of a 256-wide texture
    // is 128.
    float du = TexelInset(uSpan, uSpan * width, TransVerts[2].x - TransVerts[0].x);
    float dv = TexelInset(vSpan, vSpan * height, TransVerts[1].y - TransVerts[0].y);
    float uLow = mVerts[0].u, uHigh = mVerts[3].u, vLow = mVerts[0].v, vHigh = mVerts[3].v;
    if (du != 0.0f) {
        uLow = mVerts[0].u + du;
        uHigh = mVerts[2].u - du;
    }
    if (dv != 0.0f) {
        vLow = mVerts[0].v + dv;
        vHigh = mVerts[1].v - dv;
    }
    const float us[4] = {uLow, uLow, uHigh, uHigh};
    const float vs[4] = {vLow, vHigh, vLow, vHigh};
    for (int i = 0; i < 4; ++i) {
        TransVerts[i].u = us[i];
        TransVerts[i].v = vs[i];
        TransVerts[i].diffuse = mColour;
    }
    manager.SetTexture(0, texture, 0);
    THWVertexShaderMgr::SetFVF(TransVertexFormat);
    // The vertices are read from this memory during the call, so the next mesh may overwrite the
    // shared array. Four vertices make two triangles.
    TDevice::GetD3DDevice()->DrawIndexedPrimitiveUP(D3DPT_TRIANGLESTRIP, 0, 4, 2, Strips, D3DFMT_INDEX16, TransVerts,
                                                    sizeof(TTransVertex));
}

void TGuiMeshDynamic::Initialize() {
    for (TTransVertex& v : TransVerts) v.rhw = 0.5f;
}

TVertUV* TGuiMeshDynamic::AddTris(int count) {
    if (count < 0) count = 0;
    if (mCapacity < count) {
        // Two vertices per triangle, zeroed: 2 triangles take 4. Growing gives this mesh an array
        // of its own, and copies keep the old one. A smaller count reuses the array, and a count
        // of 0 on a new mesh returns null.
        mVerts.reset(new TVertUV[static_cast<size_t>(count) * 2]());
        mCapacity = count;
    }
    mNumTri = count;
    return mVerts.get();
}

void TGuiMeshDynamic::GenerateSimplePlane(TVector2& minimum, TVector2& maximum, TVector2& minimumUV,
                                          TVector2& maximumUV) {
    // Replaces the earlier quads, as the count drops to 2. Here vertices 0 and 1 share min y,
    // unlike in the static mesh.
    TVertUV* v = AddTris(2);
    v[0] = {minimum.x, minimum.y, 0.0f, minimumUV.x, minimumUV.y};
    v[1] = {maximum.x, minimum.y, 0.0f, maximumUV.x, minimumUV.y};
    v[2] = {minimum.x, maximum.y, 0.0f, minimumUV.x, maximumUV.y};
    v[3] = {maximum.x, maximum.y, 0.0f, maximumUV.x, maximumUV.y};
}

void TGuiMeshDynamic::Render(const TLightingBase* lighting, TMatrix4& world) {
    if (!IsDrawn(lighting)) return;
    TRenderStateManager& manager = TRenderStateManager::Get();
    manager.SetRenderState(GuiRenderStateP);
    manager.SetTexture(0, mStage.GetTexture(), 0);
    for (TTransVertex& v : TransVerts) v.diffuse = mColour;
    // A pair for every even triangle index below the count, as far as the
    // array holds its four vertices (an odd count ends inside the array).
    for (int tri = 0; tri < mNumTri && tri + 2 <= mCapacity; tri += 2) {
        const TVertUV* quad = &mVerts[static_cast<size_t>(tri) * 2];
        for (int i = 0; i < 4; ++i) Transform(quad[i], world, TransVerts[i]);
        const TVertUV& first = quad[0];
        const TVertUV& last = quad[3];
        // Only the first and last vertices supply texture coordinates; those stored in the middle
        // two are not read.
        const float us[4] = {first.u, last.u, first.u, last.u};
        const float vs[4] = {first.v, first.v, last.v, last.v};
        for (int i = 0; i < 4; ++i) {
            TransVerts[i].u = us[i];
            TransVerts[i].v = vs[i];
        }
        THWTriangle_DrawIndexStrip_TTransVertex(TransVerts, 4, Strips);
    }
}

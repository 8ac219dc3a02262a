/*
 * Turns a two-stage sprite into four world corners and either batches them in the world's factory
 * or logs them directly. MakeQuad culls first and then builds the corners; AddQuad appends
 * vertices, indices and a batch range in call order. The three arrays belong together: indices
 * point into the vertices and batches into the indices, so the factory's Render empties them all
 * at once.
 */
#include "Middleware/TarnGraphics/TwoStageSprite.h"

#include "Middleware/TarnGraphics/Camera.h"
#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "Middleware/TarnGraphics/Screen.h"

#include <algorithm>
#include <cmath>

bool TTwoStageSprite::MakeQuad(const T2DWorld* world, TVector3 corners[4]) const {
    const TCamera* camera = world ? world->GetCamera() : nullptr;
    TVector3 across = mWidthAxis, up = mHeightAxis;
    if (mFlags & SPRITE_FACE_CAMERA) {
        if (camera) {
            const TMatrix4& m = camera->GetTransform();
            across = TVector3(m.m[0], m.m[1], m.m[2]);
            up = camera->GetUpDir();
        } else {
            // With no camera to face, the quad stands upright in the x-z plane.
            across = TVector3(1.0f, 0.0f, 0.0f);
            up = TVector3(0.0f, 0.0f, 1.0f);
        }
    }
    if (camera) {
        // Radius of a circle that holds the quad at any angle when the axes are unit length and
        // perpendicular, so culling can come before the rotation. Half-sizes 3 and 4 put the
        // corners 5 away, within 1.4142135 * 4 = 5.66.
        float radius = 1.4142135f * std::max(mHalfWidth, mHalfHeight);
        if (camera->GetClipPlane().GetDistance(mPosition) < -radius) return false;
        if (!camera->GetPyramid().Intersects(mPosition, radius)) return false;
    }
    float c = std::cos(mAngle), s = std::sin(mAngle);
    auto mix = [](const TVector3& a, float fa, const TVector3& b, float fb) {
        return TVector3(a.x * fa + b.x * fb, a.y * fa + b.y * fb, a.z * fa + b.z * fb);
    };
    // Rotates both half-axes within the quad's plane. At a quarter turn c is 0 and s is 1, so w
    // becomes up * mHalfWidth and h becomes across * -mHalfHeight.
    TVector3 w = mix(across, c * mHalfWidth, up, s * mHalfWidth);
    TVector3 h = mix(up, c * mHalfHeight, across, -s * mHalfHeight);
    // Bit 0 of the corner number means right and bit 1 means bottom; AddQuad picks the texture
    // coordinates by the same bits, so the two orders must change together.
    const float signs[4][2] = {{-1.0f, 1.0f}, {1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}};
    for (int i = 0; i < 4; ++i) {
        TVector3 offset = mix(w, signs[i][0], h, signs[i][1]);
        corners[i] = TVector3(mPosition.x + offset.x, mPosition.y + offset.y, mPosition.z + offset.z);
    }
    return true;
}

void TTwoStageSprite::Render() {
    T2DWorld* world = GetWorld();
    TVector3 corners[4];
    if (!MakeQuad(world, corners)) return;
    // The cast gives null when the world's factory for this format is of another class, and the
    // quad then goes to the log.
    auto* factory = world ? dynamic_cast<TTwoStageSpriteFactory*>(world->GetSpriteFactory(
                                VertexTypeToSpriteFactoryType(TTwoStageSpriteFactory::kVertexFormat)))
                          : nullptr;
    if (factory) {
        factory->AddQuad(*this, corners);
        return;
    }
    std::vector<float> args;
    for (int i = 0; i < 4; ++i) args.insert(args.end(), {corners[i].x, corners[i].y, corners[i].z});
    args.push_back(float(mTextureIDs[0]));
    args.push_back(float(mTextureIDs[1]));
    TGraphicsLog::Get().Record("TTwoStageSprite::DrawQuad", std::move(args), mColour, this);
}

TTwoStageSpriteFactory::TTwoStageSpriteFactory(int32_t capacity, int32_t overflowMode)
    : TBaseSpriteFactory(VertexTypeToSpriteFactoryType(kVertexFormat)), mCapacity(std::max(capacity, 0)),
      mOverflowMode(overflowMode) {}

bool TTwoStageSpriteFactory::AddQuad(const TTwoStageSprite& sprite, const TVector3 corners[4]) {
    // Counted before the capacity test, so issued minus drawn is the number of dropped quads.
    // Culled sprites do not get this far.
    ++ms_iTotalSpritesIssued;
    // Capacity is in quads, hence the division by four. Mode 0 drops the quad like mode 1 while
    // Direct3D calls are not valid.
    if (int32_t(mVertices.size() / 4) >= mCapacity) {
        if (mOverflowMode == 0 && TScreen::D3DCallValid) {
            Render();
            ++mFlushes;
        } else if (mOverflowMode == 2) {
            // Doubles, from 4 to 8 for instance; the minimum of 1 lets a capacity of 0 grow.
            mCapacity = std::max(mCapacity * 2, 1);
        } else {
            return false;
        }
    }
    // Read after a possible flush, which starts the numbering at 0 again. The third quad since
    // then has a = 8 and the indices 8, 9, 10, 10, 9, 11.
    const int32_t a = int32_t(mVertices.size());
    // Four corners: u from XMin to XMax, v from YMin (top) to YMax (bottom).
    for (int i = 0; i < 4; ++i) {
        TVertex vertex{corners[i], sprite.GetColour(), {}};
        for (int stage = 0; stage < 2; ++stage) {
            const TRectangle& uv = sprite.GetStageUVRect(stage);
            vertex.mUV[stage] = TVector2(i & 1 ? uv.XMax : uv.XMin, i & 2 ? uv.YMax : uv.YMin);
        }
        mVertices.push_back(vertex);
    }
    for (int offset : {0, 1, 2, 2, 1, 3}) mIndices.push_back(uint16_t(a + offset));
    uint32_t first = sprite.GetStageTextureID(0), second = sprite.GetStageTextureID(1);
    // Only the last batch is compared, which preserves drawing order. This quad's indices are
    // already stored, so a new batch starts 6 back with a count of 0, and the line below adds the
    // 6. Two quads with equal textures and a third with others give the ranges (0, 12) and (12,
    // 6).
    if (mBatches.empty() || mBatches.back().mTextureIDs[0] != first || mBatches.back().mTextureIDs[1] != second)
        mBatches.push_back({{first, second}, int32_t(mIndices.size()) - 6, 0});
    mBatches.back().mIndexCount += 6;
    ++ms_iTotalSpritesDrawn;
    return true;
}

void TTwoStageSpriteFactory::Render() {
    for (const TBatch& batch : mBatches)
        TGraphicsLog::Get().Record("TTwoStageSpriteFactory::DrawBatch",
                                   {float(batch.mTextureIDs[0]), float(batch.mTextureIDs[1]), float(batch.mFirstIndex),
                                    float(batch.mIndexCount)},
                                   0, this);
    mVertices.clear();
    mIndices.clear();
    mBatches.clear();
}

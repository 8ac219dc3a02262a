#pragma once
// TTileIndicatorSet: grid squares marked for one frame and drawn as flat
// edge pictures on the floor, each turned so that its edges face the
// unmarked neighbours. The selection manager owns sixteen of them and
// empties them every frame.
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <vector>

class TEntity;
class TImageSet;
class TRectangle;
class TSpriteFactory3D;
class T2DWorld;

class TTileIndicatorSet {
public:
    static constexpr int NumShapes = 6;
    // The set's row of the picture table (0 to 15); the grid's size now.
    explicit TTileIndicatorSet(int index);

    // A square is listed once however often it is added.
    void AddTile(int column, int row);
    // The square under each entity (coordinates halved, truncated).
    void AddEntityTiles(const std::vector<TEntity*>& entities);
    void Clear();
    bool IsMarked(int column, int row) const;
    const std::vector<int32_t>& GetTiles() const { return mTiles; }

    // The picture (index in the indicator image set, or not found) and
    // quarter turn of a marked square, by its edges.
    struct TShape {
        int32_t mImage;
        int32_t mRotation;
    };
    TShape GetTileShape(int32_t square) const;
    void Draw(const TImageSet* images, TSpriteFactory3D& batch) const;

    int GetIndex() const { return mIndex; }
    float mAlpha = 1.0f;

private:
    uint8_t EdgeMask(int column, int row) const;

    int mIndex;
    int mWidth;
    int mHeight;
    std::vector<uint32_t> mBits;
    std::vector<int32_t> mTiles;
};

// The picture of each set and edge shape in "GUIIndicators.is".
extern int32_t IndicatorImageTable[16][TTileIndicatorSet::NumShapes];
void LoadIndicatorImages(const TImageSet* images);

// The world-space batch that selection marks and tile indicators draw
// into, and its quad operations: a quad at a point spread along two axes,
// with the colour given or the batch's, and the picture's texture rectangle.
// The level's effect resources make it in their sprite layer, which draws
// it with the frame, and release it; without them it is made on first use.
TSpriteFactory3D& GetIndicatorBatch();
void CreateIndicatorBatch(T2DWorld* layer);
void ReleaseIndicatorBatch();
// A picture of the image set (its texture on stage 0 and its texture
// rectangle; a missing picture draws untextured over the whole range).
void DrawPicture(TSpriteFactory3D& batch, const TImageSet* images, int32_t image, const TVector3& position,
                 const TVector3& axisA, const TVector3& axisB, const TVector2& size, uint32_t colour);
void DrawSprite(TSpriteFactory3D& batch, const TVector3& position, const TVector3& axisA, const TVector3& axisB,
                const TVector2& size, uint32_t colour);
void DrawSpriteUV(TSpriteFactory3D& batch, const TVector3& position, const TVector3& axisA, const TVector3& axisB,
                  const TVector2& size, const TRectangle& uv, uint32_t colour);
// The two axes of a quarter turn (0 to 3).
void QuarterTurnAxes(int rotation, TVector3& axisA, TVector3& axisB);

/*
 * Marks grid squares, finds which sides of each border unmarked squares, and draws the matching
 * edge picture turned to fit. Marks are held twice, as bits for neighbour lookups and as a list
 * for drawing. Edges are worked out at draw time, since a square added later can change its
 * neighbours' edges. LoadIndicatorImages must have filled the picture table before a set draws.
 * The quads go into a batch the caller passes; the shared one is made on demand and may hang in a
 * sprite layer.
 */
#include "DravexGame/GUI/TileIndicatorSet.h"

#include "DravexGame/Entities/Entity.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/SpriteFactory3D.h"
#include "TarnBase/Maths/Rectangle.h"

#include <string>

int32_t IndicatorImageTable[16][TTileIndicatorSet::NumShapes];

namespace {

// The edge mask of each shape: no side, one, two adjacent, two opposite,
// three, four.
constexpr uint8_t kShapeMasks[TTileIndicatorSet::NumShapes] = {0x00, 0x0C, 0x3C, 0x33, 0x3F, 0xFF};
// Kept in the order of kShapeMasks, as one shape number indexes both: shape 2 is mask 0x3C and
// "2sides".
const char* const kShapeWords[TTileIndicatorSet::NumShapes] = {"0sides",         "1side",  "2sides",
                                                               "2sidesOpposite", "3sides", "4sides"};
TSpriteFactory3D* g_Batch = nullptr;
T2DWorld* g_BatchLayer = nullptr; // the sprite layer that draws it, if any

struct TRowPictures {
    const char* mPrefix;
    char mLetter;
};

// Rows 4 to 12 reach the default: 4, 6, 8 and 10 take the letter A, while 5, 7, 9, 11 and 12 take
// B.
TRowPictures RowPictures(int row) {
    switch (row) {
    case 0: return {"Indicator_RoomLayout_", 'A'};
    case 2: return {"Indicator_RoomLayout_", 'C'};
    case 3: return {"Indicator_RoomLayout_", 'E'};
    case 1:
    case 14:
    case 15: return {"Indicator_RoomLayout_", 'B'};
    case 13: return {"Indicator_Selection_Object_", 'C'};
    default: return {"Indicator_Selection_Object_", row % 2 == 0 && row != 12 ? 'A' : 'B'};
    }
}

// Each side has two bits, so a shift by two moves every edge to the next side and the top pair
// wraps round: 0x03, 0x0C, 0x30, 0xC0, then 0x03 again.
uint8_t RotateMask(uint8_t mask) { return uint8_t((mask << 2) | (mask >> 6)); }

} // namespace

void LoadIndicatorImages(const TImageSet* images) {
    for (int row = 0; row < 16; ++row) {
        const TRowPictures pictures = RowPictures(row);
        for (int shape = 0; shape < TTileIndicatorSet::NumShapes; ++shape) {
            // Row 0 with shape 2 gives "Indicator_RoomLayout_2sides_A_01". Without an image set
            // the entry becomes NotFound, which Draw skips.
            const std::string name =
                std::string(pictures.mPrefix) + kShapeWords[shape] + "_" + pictures.mLetter + "_01";
            IndicatorImageTable[row][shape] = images ? images->GetLabelID(name.c_str()) : TImageSet::NotFound;
        }
    }
}

TTileIndicatorSet::TTileIndicatorSet(int index)
    : mIndex(index), mWidth(HasWorldGrid() ? GetWorldGrid().GetWidth() : 0),
      mHeight(HasWorldGrid() ? GetWorldGrid().GetHeight() : 0) {
    const int squares = mWidth * mHeight;
    // One bit a square, rounded up to whole words: 32 squares need one word, 33 need two. With no
    // grid the size is 0 and IsMarked rejects every square before it touches the bits.
    mBits.assign(squares > 0 ? size_t((squares - 1) / 32 + 1) : 0u, 0u);
}

// Squares beyond the grid count as unmarked, so a marked square at the border gets an edge there.
// In a grid 10 wide, column 3 of row 4 is square 43: bit 11 of word 1.
bool TTileIndicatorSet::IsMarked(int column, int row) const {
    if (column < 0 || row < 0 || column >= mWidth || row >= mHeight) return false;
    const int square = column + row * mWidth;
    return (mBits[size_t(square / 32)] >> (square % 32)) & 1u;
}

void TTileIndicatorSet::AddTile(int column, int row) {
    if (column < 0 || row < 0 || column >= mWidth || row >= mHeight || IsMarked(column, row)) return;
    const int square = column + row * mWidth;
    mBits[size_t(square / 32)] |= 1u << (square % 32);
    mTiles.push_back(square);
}

// Squares are 2.0 wide; the coordinates are halved and truncated toward
// zero (not rounded as the cursor's square is).
void TTileIndicatorSet::AddEntityTiles(const std::vector<TEntity*>& entities) {
    for (TEntity* entity : entities)
        if (entity) AddTile(int(entity->GetPosition().x / 2.0f), int(entity->GetPosition().y / 2.0f));
}

// The bits are zeroed, not removed, because only the constructor sizes them. Both stores must be
// emptied together, or AddTile would refuse squares that are no longer listed.
void TTileIndicatorSet::Clear() {
    std::fill(mBits.begin(), mBits.end(), 0u);
    mTiles.clear();
}

uint8_t TTileIndicatorSet::EdgeMask(int column, int row) const {
    uint8_t mask = 0;
    if (!IsMarked(column - 1, row)) mask |= 0x03;
    if (!IsMarked(column, row - 1)) mask |= 0x0C;
    if (!IsMarked(column + 1, row)) mask |= 0x30;
    if (!IsMarked(column, row + 1)) mask |= 0xC0;
    return mask;
}

// Turns the mask until it equals a shape's; each of the sixteen side combinations is a turn of one
// of the six. With only the column - 1 neighbour unmarked, 0x03 matches nothing at first, then
// becomes 0x0C: one side, rotation 1.
TTileIndicatorSet::TShape TTileIndicatorSet::GetTileShape(int32_t square) const {
    if (mWidth <= 0) return {TImageSet::NotFound, 0};
    uint8_t mask = EdgeMask(square % mWidth, square / mWidth);
    for (int32_t rotation = 0; rotation < 4; ++rotation, mask = RotateMask(mask))
        for (int shape = 0; shape < NumShapes; ++shape)
            if (mask == kShapeMasks[shape]) return {IndicatorImageTable[mIndex & 15][shape], rotation};
    return {TImageSet::NotFound, 0};
}

void TTileIndicatorSet::Draw(const TImageSet* images, TSpriteFactory3D& batch) const {
    if (!HasWorldGrid() || mAlpha <= 0.0f) return;
    // The same value fills all four bytes, so the colour dims along with the alpha: 0.5 gives 127,
    // hence 0x7F7F7F7F.
    const uint32_t b = uint32_t(mAlpha * 255.0f) & 0xFF;
    const uint32_t colour = b << 24 | b << 16 | b << 8 | b;
    for (int32_t square : mTiles) {
        const TShape shape = GetTileShape(square);
        if (shape.mImage == TImageSet::NotFound || !images) continue;
        TGridTile* tile = GetWorldGrid().GetTileByIndex(square);
        if (!tile) continue;
        TVector3 at = tile->mCentre;
        // Lifted a little so that the picture does not lie in the plane of the tile's centre.
        at.z += 0.04f;
        TVector3 axisA, axisB;
        QuarterTurnAxes(shape.mRotation, axisA, axisB);
        DrawPicture(batch, images, shape.mImage, at, axisA, axisB, TVector2(2.0f, 2.0f), colour);
        // Sets 0 to 7 draw each picture a second time, 3.0 higher; the others only near the floor.
        if (mIndex > 7) continue;
        at.z += 3.0f;
        DrawPicture(batch, images, shape.mImage, at, axisA, axisB, TVector2(2.0f, 2.0f), colour);
    }
}

// Each turn's first axis is the second of the turn before, matching one RotateMask step. For a
// one-sided shape axisB points at the unmarked neighbour: rotation 1 gives (-1, 0, 0), towards
// column - 1.
void QuarterTurnAxes(int rotation, TVector3& axisA, TVector3& axisB) {
    static const TVector3 kAxes[4][2] = {{TVector3(1, 0, 0), TVector3(0, -1, 0)},
                                         {TVector3(0, -1, 0), TVector3(-1, 0, 0)},
                                         {TVector3(-1, 0, 0), TVector3(0, 1, 0)},
                                         {TVector3(0, 1, 0), TVector3(1, 0, 0)}};
    axisA = kAxes[rotation & 3][0];
    axisB = kAxes[rotation & 3][1];
}

// --- The world-space batch ---

// Quads of one frame are set aside while the screen is active rather than
// dropped; the pictures blend by their alpha.
TSpriteFactory3D& GetIndicatorBatch() {
    if (!g_Batch) {
        g_Batch = new TSpriteFactory3D(1024, 2);
        g_Batch->GetTemplateSprite().SetRenderState(AlphaRenderStateP);
    }
    return *g_Batch;
}

void CreateIndicatorBatch(T2DWorld* layer) {
    // Any earlier batch has to leave the layer it was added to before g_BatchLayer is overwritten.
    ReleaseIndicatorBatch();
    TSpriteFactory3D& batch = GetIndicatorBatch();
    if (!layer) return;
    layer->AddObject(&batch);
    g_BatchLayer = layer;
}

// Leaves the layer first, while the batch pointer is still held. Clearing both pointers makes a
// second call harmless and lets GetIndicatorBatch make a new batch, so callers should not keep its
// reference across this.
void ReleaseIndicatorBatch() {
    if (g_Batch && g_BatchLayer) g_BatchLayer->RemoveObject(g_Batch);
    if (g_Batch) g_Batch->Release();
    g_Batch = nullptr;
    g_BatchLayer = nullptr;
}

void DrawPicture(TSpriteFactory3D& batch, const TImageSet* images, int32_t image, const TVector3& position,
                 const TVector3& axisA, const TVector3& axisB, const TVector2& size, uint32_t colour) {
    const bool found = images && image != TImageSet::NotFound;
    // Set even when the picture is missing, so that the texture of the previous picture is not
    // used again.
    batch.SetSpriteStageTexture(0, found ? images->GetTexture(image) : nullptr);
    DrawSpriteUV(batch, position, axisA, axisB, size, found ? images->GetUVRect(image) : TRectangle(0, 1, 0, 1),
                 colour);
}

// Sets neither texture nor texture rectangle, so a caller that needs particular ones gives them to
// the batch first.
void DrawSprite(TSpriteFactory3D& batch, const TVector3& position, const TVector3& axisA, const TVector3& axisB,
                const TVector2& size, uint32_t colour) {
    batch.DrawSprite(position, axisA, axisB, size, TPackColour(colour));
}

void DrawSpriteUV(TSpriteFactory3D& batch, const TVector3& position, const TVector3& axisA, const TVector3& axisB,
                  const TVector2& size, const TRectangle& uv, uint32_t colour) {
    TSpriteUVRect rect;
    rect.mU0 = uv.XMin;
    rect.mU1 = uv.XMax;
    rect.mV0 = uv.YMin;
    rect.mV1 = uv.YMax;
    batch.SetSpriteStageUV(0, rect.mU0, rect.mV0, rect.mU1, rect.mV1);
    batch.DrawSprite(position, axisA, axisB, size, TPackColour(colour));
}

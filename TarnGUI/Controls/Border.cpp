/*
 * Draws frames from textured icons: TBorder has four edges, four corners and a middle,
 * TBorderRegion the same without the middle. ApplySettings normally leads: Create gives each piece
 * its part of the texture, then SetSize places the pieces, keeping the corners at the border width
 * and stretching the edges. Tables indexed by piece supply role and drawing order, so they must
 * stay in step with the enums. Copies duplicate the icons and adopt them into the new control.
 */
#include "TarnGUI/Controls/Border.h"

#include "TarnGUI/Framework/Settings/BorderSettings.h"
#include "TarnGUI/Controls/VectorOps.h"

namespace {

// A piece's texture coordinates, from its role and the inner rectangle.
struct TPieceUV {
    // Lower and upper corner, as fractions of the texture from 0 to 1.
    TVector2 mMin;
    TVector2 mMax;
};

// Indexes kRoleNames, so a change of order here needs the same change there.
enum TRole {
    RoleMiddle,
    RoleLeft,
    RoleRight,
    RoleTop,
    RoleBottom,
    RoleBottomLeft,
    RoleBottomRight,
    RoleTopLeft,
    RoleTopRight
};

const char* const kRoleNames[] = {"Middle",     "Left",        "Right",   "Top",     "Bottom",
                                  "BottomLeft", "BottomRight", "TopLeft", "TopRight"};

// "Bottom" pieces take the part of the texture near coordinate 0.
TPieceUV PieceUV(TRole role, const TRectangle& inner) {
    // The inner rectangle cuts the texture into nine fields. With x from 0.25 to 0.75 and the same
    // for y, Left takes x 0 to 0.25 and y 0.25 to 0.75, and TopRight takes 0.75 to 1 both ways.
    const float x0 = inner.XMin, y0 = inner.YMin, x1 = inner.XMax, y1 = inner.YMax;
    switch (role) {
    case RoleMiddle: return {{x0, y0}, {x1, y1}};
    case RoleLeft: return {{0, y0}, {x0, y1}};
    case RoleRight: return {{x1, y0}, {1, y1}};
    case RoleBottom: return {{x0, 0}, {x1, y0}};
    case RoleTop: return {{x0, y1}, {x1, 1}};
    case RoleBottomLeft: return {{0, 0}, {x0, y0}};
    case RoleBottomRight: return {{x1, 0}, {1, y0}};
    case RoleTopLeft: return {{0, y1}, {x0, 1}};
    case RoleTopRight: return {{x1, y1}, {1, 1}};
    }
    // Reached only with a value outside the enum; gives the whole texture.
    return {{0, 0}, {1, 1}};
}

// The whole picture at its own size, placed at (0, 0).
void CreatePieceFrom(TIcon& piece, const TControl::TText& image, const TPieceUV& uv) {
    // Sets just the picture and its texture part. The final place and size come from SetSize,
    // which has to follow.
    piece.Create(image, TVector2(0, 0), TVector2(0, 0), uv.mMin, uv.mMax);
    piece.SetControlTrans(TVector2(0, 0), TVector2(1, 1), true);
    piece.ShowIfNecessary();
}

// Four stored numbers x0, y0, x1, y1 as a rectangle.
TRectangle StoredRect(const float* v) {
    TRectangle rect;
    rect.XMin = v[0];
    rect.YMin = v[1];
    rect.XMax = v[2];
    rect.YMax = v[3];
    return rect;
}

// The roles of TBorder's pieces in its member order, and the order in which
// they are made children (their drawing order).
constexpr TRole kBorderRoles[TBorder::NumPieces] = {
    RoleMiddle, RoleLeft, RoleRight, RoleTop, RoleBottom, RoleBottomLeft, RoleBottomRight, RoleTopLeft, RoleTopRight};
// Differs from the member order: Bottom comes before Top here. The corners come last and are drawn
// over the edges.
constexpr TBorder::TPiece kBorderAddOrder[TBorder::NumPieces] = {
    TBorder::Middle,     TBorder::Left,        TBorder::Right,   TBorder::Bottom,  TBorder::Top,
    TBorder::BottomLeft, TBorder::BottomRight, TBorder::TopLeft, TBorder::TopRight};

constexpr TRole kRegionRoles[TBorderRegion::NumPieces] = {RoleLeft,       RoleRight,       RoleTop,     RoleBottom,
                                                          RoleBottomLeft, RoleBottomRight, RoleTopLeft, RoleTopRight};
constexpr TBorderRegion::TPiece kRegionAddOrder[TBorderRegion::NumPieces] = {
    TBorderRegion::Left,       TBorderRegion::Right,       TBorderRegion::Bottom,  TBorderRegion::Top,
    TBorderRegion::BottomLeft, TBorderRegion::BottomRight, TBorderRegion::TopLeft, TBorderRegion::TopRight};

} // namespace

// --- TBorder ---

void TBorder::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TControl::Initialize(parent, controller, name, addToParent);
    // Goes by drawing order, not by index, because each piece becomes a child as it is
    // initialised.
    for (TPiece piece : kBorderAddOrder)
        mPieces[piece].Initialize(this, controller, kRoleNames[kBorderRoles[piece]], true);
}

void TBorder::CreatePiece(TPiece piece, const TText& image, const TRectangle& inner) {
    CreatePieceFrom(mPieces[piece], image, PieceUV(kBorderRoles[piece], inner));
}

// The last parameter is not used: without a tiled middle there is no repeat count to work out.
void TBorder::Create(const TText& image, const TRectangle& inner, TVector2&) {
    mTiled = false;
    for (int piece = 0; piece < NumPieces; ++piece) CreatePiece(static_cast<TPiece>(piece), image, inner);
}

// Gives the middle an image of its own, repeated once per kTileSize: a corner.x of three tiles
// makes u run from 0 to 3. The loop starts at Left and so relies on Middle being the first piece.
void TBorder::Create(const TText& image, const TText& borderImage, const TRectangle& inner, TVector2& corner) {
    mTiled = true;
    CreatePieceFrom(mPieces[Middle], image, {{0, 0}, {corner.x / kTileSize, corner.y / kTileSize}});
    for (int piece = Left; piece < NumPieces; ++piece) CreatePiece(static_cast<TPiece>(piece), borderImage, inner);
}

void TBorder::SetSize(const TVector2& size, const TVector2* borderWidth) {
    mSize = size;
    // A null width keeps the one from the last call, so a caller can change the size alone.
    if (borderWidth) mBorderWidth = *borderWidth;
    // y grows upwards, matching PieceUV. For size 100 x 50 and border 10 x 10, Right goes from
    // (90, 10) to (100, 40) and Top from (10, 40) to (90, 50). A width below 2 * bx would put the
    // middle's right side left of its left side.
    const float w = size.x, h = size.y, bx = mBorderWidth.x, by = mBorderWidth.y;
    const TVector2 from[NumPieces] = {{bx, by}, {0, by},     {w - bx, by}, {bx, h - by},    {bx, 0},
                                      {0, 0},   {w - bx, 0}, {0, h - by},  {w - bx, h - by}};
    const TVector2 to[NumPieces] = {{w - bx, h - by}, {bx, h - by}, {w, h - by}, {w - bx, h}, {w - bx, by},
                                    {bx, by},         {w, by},      {bx, h},     {w, h}};
    for (int piece = 0; piece < NumPieces; ++piece) {
        mPieces[piece].SetAbsoluteSize(from[piece], to[piece]);
        // Stretching would enlarge the tiles, so a tiled middle is created again with a repeat
        // count for the new size. Without a texture there is nothing to repeat.
        if (piece == Middle && mTiled && mPieces[Middle].GetTexture()) {
            TIcon& middle = mPieces[Middle];
            // Place and scale were just set by SetAbsoluteSize. They are copied out before the
            // icon is created again and put back afterwards.
            const TVector2 position = middle.GetControlTrans2D();
            const TVector2 scale = *middle.GetControlScale();
            middle.Create(middle.GetTexture(), middle.GetClipRegion()->GetBL(), middle.GetClipRegion()->GetTR(),
                          TVector2(0, 0), TVector2(w / kTileSize, h / kTileSize));
            middle.SetControlTrans(position, scale, true);
        }
    }
}

// Returns a shift by one border width, positive for PlaceRight and PlaceBelow, negative for
// PlaceLeft and PlaceAbove. A Keep flag suppresses its axis, and PlaceRight wins if both
// horizontal flags are set.
TVector2 TBorder::GetResizeAdjust(int flags) {
    TVector2 adjust(0.0f, 0.0f);
    if (!(flags & KeepWidth))
        adjust.x = (flags & PlaceRight) ? mBorderWidth.x : (flags & PlaceLeft) ? -mBorderWidth.x : 0.0f;
    if (!(flags & KeepHeight))
        adjust.y = (flags & PlaceBelow) ? mBorderWidth.y : (flags & PlaceAbove) ? -mBorderWidth.y : 0.0f;
    return adjust;
}

void TBorder::ApplySettings(TControlSettings* settings) {
    TControl::ApplySettings(settings);
    auto* border = dynamic_cast<TCSBorder*>(settings);
    // Settings of another kind have only their common part applied.
    if (!border) return;
    const TRectangle inner = StoredRect(border->mInnerRect);
    // Only a first repeat count for the middle; SetSize below works it out again from the real
    // size.
    TVector2 corner(border->mRectangle.XMax, border->mRectangle.YMax);
    // With one texture the pieces are cut from it; otherwise they take their own child settings.
    if (border->mSingleTextureBorder) {
        if (border->mBorderImageGiven)
            Create(border->mImage, border->mBorderImage, inner, corner);
        else
            Create(border->mImage, inner, corner);
    } else {
        ApplyChildSettings(settings);
    }
    // A given rectangle supplies both size and position. Without one, mSize is used and the
    // position is left alone.
    if (border->mRectangleGiven) {
        const TRectangle& rect = border->mRectangle;
        SetSize(TVector2(rect.XMax - rect.XMin, rect.YMax - rect.YMin), &border->mBorderWidth);
        SetControlTrans(TVector2(rect.XMin, rect.YMin), true);
    } else {
        SetSize(border->mSize, &border->mBorderWidth);
    }
}

// --- TBorderRegion ---

void TBorderRegion::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TControl::Initialize(parent, controller, name, addToParent);
    for (TPiece piece : kRegionAddOrder)
        mPieces[piece].Initialize(this, controller, kRoleNames[kRegionRoles[piece]], true);
}

void TBorderRegion::Create(const TText& image, const TRectangle& inner, TVector2&) {
    for (int piece = 0; piece < NumPieces; ++piece)
        CreatePieceFrom(mPieces[piece], image, PieceUV(kRegionRoles[piece], inner));
}

// The pieces are placed from the region's own position although they are
// its children: that is where the frame has always been drawn.
void TBorderRegion::SetSize(const TVector2& size, float e) {
    // The border width `e` is not stored, so every resize has to pass it again.
    mSize = size;
    // At (10, 20) with size 100 x 50 and e = 5, Right starts at x = 105 and Top at y = 65. Left
    // and Right span the full height and lie under the corners, which are drawn later.
    const float l = mControlTrans.x, t = mControlTrans.y, r = l + size.x, b = t + size.y;
    const TVector2 position[NumPieces] = {{l, t}, {r - e, t}, {l + e, b - e}, {l + e, t},
                                          {l, t}, {r - e, t}, {l, b - e},     {r - e, b - e}};
    const TVector2 covered[NumPieces] = {
        {e, size.y}, {e, size.y}, {size.x - 2 * e, e}, {size.x - 2 * e, e}, {e, e}, {e, e}, {e, e}, {e, e}};
    for (int piece = 0; piece < NumPieces; ++piece)
        mPieces[piece].SetAbsoluteSize(position[piece], Plus(position[piece], covered[piece]));
}

void TBorderRegion::ApplySettings(TControlSettings* settings) {
    TControl::ApplySettings(settings);
    auto* region = dynamic_cast<TCSBorderRegion*>(settings);
    if (!region) return;
    TVector2 corner(region->mRectangle.XMax, region->mRectangle.YMax);
    if (region->mImageGiven)
        Create(region->mImage, region->mInnerRect, corner);
    else
        ApplyChildSettings(settings);
    if (region->mRectangleGiven) {
        const TRectangle& rect = region->mRectangle;
        // SetSize reads the current position, so swapping it with SetControlTrans would move the
        // pieces.
        SetSize(TVector2(rect.XMax - rect.XMin, rect.YMax - rect.YMin), region->mBorderWidth);
        // Takes the negated upper edge as y, where TBorder takes YMin unchanged.
        SetControlTrans(TVector2(rect.XMin, -rect.YMax), true);
    } else {
        SetSize(region->mSize, region->mBorderWidth);
    }
}

// --- Copies ---

namespace {

// A border's pieces are its own icons: each is copied, then adopted as a
// part of the copy.
template <size_t N>
void CopyPieces(TGuiElement& self, const TGuiElement& source, TIcon (&own)[N], const TIcon (&from)[N]) {
    // Both arrays share N, so classes with different numbers of pieces cannot be mixed.
    for (size_t piece = 0; piece < N; ++piece) {
        own[piece] = from[piece];
        self.AdoptCopiedPart(source, from[piece], own[piece]);
    }
}

} // namespace

// The base is copied first, because the pieces are adopted into it.
TBorder::TBorder(const TBorder& other)
    : TControl(other), mSize(other.mSize), mBorderWidth(other.mBorderWidth), mTiled(other.mTiled) {
    CopyPieces(*this, other, mPieces, other.mPieces);
}

TBorder& TBorder::operator=(const TBorder& other) {
    // Assigning a border to itself must not copy and adopt its own pieces again.
    if (this == &other) return *this;
    TControl::operator=(other);
    CopyPieces(*this, other, mPieces, other.mPieces);
    mSize = other.mSize;
    mBorderWidth = other.mBorderWidth;
    mTiled = other.mTiled;
    return *this;
}

TBorderRegion::TBorderRegion(const TBorderRegion& other) : TControl(other), mSize(other.mSize) {
    CopyPieces(*this, other, mPieces, other.mPieces);
}

TBorderRegion& TBorderRegion::operator=(const TBorderRegion& other) {
    if (this == &other) return *this;
    TControl::operator=(other);
    CopyPieces(*this, other, mPieces, other.mPieces);
    mSize = other.mSize;
    return *this;
}

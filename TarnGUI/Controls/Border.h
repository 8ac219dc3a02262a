#pragma once
// TBorder: a nine-piece panel, a middle and eight edge and corner pieces
// cut from one texture by an inner rectangle of texture coordinates, or a
// pane texture tiled in the middle and a second texture for the edges.
// TBorderRegion: an eight-piece frame without a middle, of one width, laid
// around a rectangle. Every piece is an icon child named by its role.
//
// Copies: the pieces, held by value, are copied into the copy's own, which
// take the copy as their parent and replace the source's in its children.
#include "TarnBase/Maths/Rectangle.h"
#include "TarnGUI/Controls/Icon.h"

class TBorder : public TControl {
public:
    enum TPiece { Middle, Left, Right, Top, Bottom, BottomLeft, BottomRight, TopLeft, TopRight, NumPieces };
    // A tiled pane repeats every this many pixels.
    static constexpr float kTileSize = 512.0f;

    TBorder() = default;
    TBorder(const TBorder& other);
    TBorder& operator=(const TBorder& other);
    ~TBorder() override = default;

    TElementType GetElementType() override { return eBorder; }
    TCSType GetSettingsType() override { return eCSBorder; }
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    using TControl::Initialize;
    void ApplySettings(TControlSettings* settings) override;
    void GenerateSettingsHierarchy(TSettingsList& records) override { GenerateSettings(records); }
    using TControl::SetSize;
    void SetSize(const TVector2& size) override { SetSize(size, nullptr); }
    TVector2 GetResizeAdjust(int flags) override;
    TVector2 GetSize() override { return mSize; }
    // Lays the pieces out over the size; the border width changes when given.
    virtual void SetSize(const TVector2& size, const TVector2* borderWidth);

    // Every piece from one texture, by the inner rectangle (x0, y0, x1, y1
    // in texture coordinates).
    void Create(const TText& image, const TRectangle& inner, TVector2& corner);
    // The middle tiled from image, the edges and corners from borderImage.
    void Create(const TText& image, const TText& borderImage, const TRectangle& inner, TVector2& corner);

    const TVector2& BorderWidth() const { return mBorderWidth; }
    void SetBorderWidth(const TVector2& width) { mBorderWidth = width; }
    TIcon& GetMiddle() { return mPieces[Middle]; }
    TIcon& GetPiece(TPiece piece) { return mPieces[piece]; }

private:
    void CreatePiece(TPiece piece, const TText& image, const TRectangle& inner);

    TIcon mPieces[NumPieces];
    TVector2 mSize{200.0f, 200.0f};
    TVector2 mBorderWidth{0.0f, 0.0f};
    bool mTiled = false;
};

class TBorderRegion : public TControl {
public:
    enum TPiece { Left, Right, Top, Bottom, BottomLeft, BottomRight, TopLeft, TopRight, NumPieces };

    TBorderRegion() = default;
    TBorderRegion(const TBorderRegion& other);
    TBorderRegion& operator=(const TBorderRegion& other);
    ~TBorderRegion() override = default;

    TElementType GetElementType() override { return eBorderRegion; }
    TCSType GetSettingsType() override { return eCSBorderRegion; }
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    using TControl::Initialize;
    void ApplySettings(TControlSettings* settings) override;
    void GenerateSettingsHierarchy(TSettingsList& records) override { GenerateSettings(records); }
    using TControl::SetSize;
    void SetSize(const TVector2&) override {}
    // Lays the pieces around the size, each edge width thick.
    void SetSize(const TVector2& size, float width) override;
    TVector2 GetSize() override { return mSize; }

    void Create(const TText& image, const TRectangle& inner, TVector2& corner);
    TIcon& GetPiece(TPiece piece) { return mPieces[piece]; }

private:
    TIcon mPieces[NumPieces];
    TVector2 mSize{0.0f, 0.0f};
};

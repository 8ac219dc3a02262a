#pragma once
// Sprite bases: the texture a sprite draws with, and a sprite placed on the
// screen or in the world with a render state.
#include "TarnBase/Maths/Matrix3.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TRenderState;
class TTexture;
struct TTextureCacheNode;

// Where a sprite's texture comes from: its own texture resource (source 0,
// one reference held by the stage) or a texture-bank entry (source 1, the
// texture asked from the entry each time).
struct TSpriteTextureStage {
    int32_t mSource = 0;
    TTexture* mTexture = nullptr;
    TTextureCacheNode* mBankEntry = nullptr;

    TSpriteTextureStage() = default;
    // A copy of a source-0 stage shares its texture and takes a reference;
    // a copy of a bank stage shares the entry only.
    TSpriteTextureStage(const TSpriteTextureStage& other);
    TSpriteTextureStage& operator=(const TSpriteTextureStage& other);
    ~TSpriteTextureStage();

    // Takes the other stage's source, texture and bank entry, with a
    // reference of its own on a source-0 texture; the one held before is
    // released.
    void CopyDataFrom(const TSpriteTextureStage& other) { *this = other; }
    // Holds the texture (a reference taken, the previous one released); the
    // stage becomes source 0 without a bank entry.
    void SetTexture(TTexture* texture);
    // Draws with the bank entry's texture (source 1); the held texture is
    // released.
    void SetBankEntry(TTextureCacheNode* entry);
    // The texture drawn with: the bank entry's for source 1.
    TTexture* GetTexture() const;

    bool operator==(const TSpriteTextureStage& other) const {
        return mSource == other.mSource && mTexture == other.mTexture && mBankEntry == other.mBankEntry;
    }

private:
    void Release();
};

// Sprite flags.
enum : uint8_t {
    SPRITE_SCREEN_SPACE = 0x01, // position and half-size are fractions of the screen
    SPRITE_RECOMPUTE = 0x02,    // the screen-space corners must be recomputed
    SPRITE_ACTUAL_SIZE = 0x04,  // the size follows the texture
    SPRITE_FACE_CAMERA = 0x08,  // a world-space sprite faces the camera
    SPRITE_X_IN_HEIGHTS = 0x20, // in screen space x is measured in screen heights
};

class TBaseSprite {
public:
    explicit TBaseSprite(TRenderState* state = nullptr) : mRenderState(state) {}
    TBaseSprite(const TBaseSprite&) = default;
    TBaseSprite& operator=(const TBaseSprite&) = default;
    virtual ~TBaseSprite() = default;

    TRenderState* GetRenderState() const { return mRenderState; }
    void SetRenderState(TRenderState* state) { mRenderState = state; }
    TSpriteTextureStage& GetTextureStage() { return mStage; }
    const TSpriteTextureStage& GetTextureStage() const { return mStage; }
    TTexture* GetTexture() const { return mStage.GetTexture(); }
    // Top-left corner in device units (fractions of the screen).
    void SetScreenPositionTopLeft(const TVector2& position) { mTopLeft = position; }
    const TVector2& GetScreenPositionTopLeft() const { return mTopLeft; }

    bool IsScreenSpace() const { return (mFlags & SPRITE_SCREEN_SPACE) != 0; }
    uint8_t GetFlags() const { return mFlags; }
    void SetFlags(uint8_t flags) { mFlags = flags; }
    float GetDepth() const { return mDepth; }
    void SetDepth(float depth) { mDepth = depth; }
    const TVector3& GetPosition() const { return mPosition; }
    void SetPosition(const TVector3& position) { mPosition = position; }
    float GetHalfWidth() const { return mHalfWidth; }
    float GetHalfHeight() const { return mHalfHeight; }
    void SetHalfSize(float halfWidth, float halfHeight) {
        mHalfWidth = halfWidth;
        mHalfHeight = halfHeight;
    }
    void SetAxes(const TVector3& widthAxis, const TVector3& heightAxis) {
        mWidthAxis = widthAxis;
        mHeightAxis = heightAxis;
    }
    // Not owned; may be null.
    void SetTransform(const TMatrix3* transform) { mTransform = transform; }
    const TMatrix3* GetTransform() const { return mTransform; }
    float GetAngle() const { return mAngle; }
    void SetAngle(float radians) { mAngle = radians; }

    // --- The effects' view of a sprite ---
    void SetRotation(float radians) { mAngle = radians; }
    // The full width and height (world units, or fractions of the screen).
    void SetSize(const TVector2& size) { SetHalfSize(size.x * 0.5f, size.y * 0.5f); }
    // Centred at a screen position (0 to 1); the sprite is drawn in screen space.
    void SetScreenPosition(const TVector2& position) {
        mFlags = uint8_t(mFlags | SPRITE_SCREEN_SPACE);
        mPosition = TVector3(position.x, position.y, 0.0f);
    }
    // At a world point, facing the camera.
    void SetWorldPosition(const TVector3& position) {
        mFlags = uint8_t((mFlags & ~SPRITE_SCREEN_SPACE) | SPRITE_FACE_CAMERA);
        mPosition = position;
    }
    // At a world point, spread along two axes: the size's width along the
    // first, its height along the second.
    void SetWorldPosition(const TVector3& position, const TVector3& widthAxis, const TVector3& heightAxis) {
        mFlags = uint8_t(mFlags & ~(SPRITE_SCREEN_SPACE | SPRITE_FACE_CAMERA));
        mPosition = position;
        SetAxes(widthAxis, heightAxis);
    }
    const TVector3& GetWidthAxis() const { return mWidthAxis; }
    const TVector3& GetHeightAxis() const { return mHeightAxis; }
    // The two vertex colours (ARGB), white until set.
    void SetColours(uint32_t first, uint32_t second) {
        mColours[0] = first;
        mColours[1] = second;
    }
    uint32_t GetColour(int index) const { return mColours[index & 1]; }

protected:
    TRenderState* mRenderState;
    TSpriteTextureStage mStage;
    TVector2 mTopLeft{0.0f, 0.0f};
    float mDepth = 0.0f;
    uint8_t mFlags = 0;
    TVector3 mPosition{0.0f, 0.0f, 0.0f};
    float mHalfWidth = 0.0f;
    float mHalfHeight = 0.0f;
    TVector3 mHeightAxis{0.0f, 1.0f, 0.0f};
    TVector3 mWidthAxis{1.0f, 0.0f, 0.0f};
    const TMatrix3* mTransform = nullptr;
    float mAngle = 0.0f;
    uint32_t mColours[2] = {0xFFFFFFFF, 0xFFFFFFFF};
};

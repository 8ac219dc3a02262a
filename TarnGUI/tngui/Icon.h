#pragma once
// tngui::TIcon: one textured quad showing an image of an image set (or a
// texture), clipped to its parent with its texture coordinates cut to match,
// and hit where the image is not transparent. tngui::TRevealIcon shows only
// a proportion of its image along one axis, as a gauge or a wipe.
#include <cstdint>
#include <map>

#include "Middleware/TarnGraphics/ImageSet.h"
#include "Middleware/TarnGraphics/Sprite.h"
#include "TarnGUI/Framework/ScreenSprite.h"
#include "TarnGUI/tngui/Control.h"

class TImageSet;
class TRenderState;
class TTexture;

namespace tngui {

// One bit per pixel, set where the pixel's alpha is not 0; no bits at all
// when every pixel is opaque.
struct THitTestMap {
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    TLibVector<uint8_t> mBits;

    bool HasBits() const { return !mBits.empty(); }
    bool Bit(int index) const { return (mBits[static_cast<size_t>(index) >> 3] >> (index & 7)) & 1; }
    static THitTestMap Build(const TTexture& texture);
};

// The maps of every texture hit-tested so far; they live as long as the
// library.
class THitTestMapHolder {
public:
    const THitTestMap* Find(const TTexture* texture);

private:
    std::map<const TTexture*, THitTestMap> mMaps;
};

class TIcon : public TControl {
public:
    static THitTestMapHolder ms_hitTestMaps;
    // The image an icon without a texture shows.
    static constexpr const char* MissingTextureName = "Indicator_MissingTexture_A_01.tga";

    TIcon() = default;
    TIcon(const TIcon&) = delete;
    TIcon& operator=(const TIcon&) = delete;
    ~TIcon() override;

    void Terminate() override;
    void ApplySettings(const TSettings& settings) override;
    void RenderControl(const TLightingBase* lighting, const T2DWorld* world, TSpriteFactory* factory) override;
    bool PerformClip() override;
    TControl* PointOver(const TVector2& point) override;

    void Create(const TImageRecord& record);
    void Create(const TText& imageName);
    void SetTexture(TTexture* texture);
    void SetImageSet(TImageSet* set);
    void SetImageSet(const TText& name);
    void SetUVRect(float a, float b, float c, float d);
    void SetOverrideRenderState(TRenderState* state) { mOverrideRenderState = state; }

    const TVector2& GetFullSize() const { return mFullSize; }
    TImageSet* ImageSet() const { return mImageSet; }
    TUVRect& UVRect() { return mUVRect; }
    const TUVRect& UVRect() const { return mUVRect; }
    const TRectangle& ClippedUVRect() const { return mClippedUV; }
    TTexture* Texture() const { return mStage.GetTexture(); }
    bool HasTexture() const { return mStage.mTexture != nullptr || mStage.mBankEntry != nullptr; }

private:
    void ShowMissingTexture();

    TSpriteTextureStage mStage;
    TVector2 mFullSize{0.0f, 0.0f};
    TImageSet* mImageSet = nullptr;
    TRenderState* mOverrideRenderState = nullptr;
    TUVRect mUVRect;
    TRectangle mClippedUV{0.0f, 1.0f, 0.0f, 1.0f};
    const THitTestMap* mHitTestMap = nullptr;
};

class TRevealIcon : public TIcon {
public:
    TRevealIcon() = default;
    ~TRevealIcon() override;

    void ApplySettings(const TSettings& settings) override;
    bool EventHandler(TGuiMessage* message) override;

    void SetProportion(float proportion);
    float Proportion() const { return mProportion; }

private:
    void RepositionSelf();

    float mProportion = 1.0f;
    TVector2 mFullSize{0.0f, 0.0f};
    TUVRect mFullUVRect;
    uint32_t mRevealAxis = 0;
};

} // namespace tngui

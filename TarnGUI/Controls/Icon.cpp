/*
 * Draws a picture cut from a texture and tells whether a point lies on it. The Create calls choose
 * the texture, its UV rectangle and the size; PerformClip trims the UVs to the visible part, and
 * Render sends that part to the sprite factory as one quad. Hit tests check the clip rectangle
 * first and then a bit map of the texture's non-transparent pixels, built when first needed and
 * shared by the icons showing that texture. Choosing a picture sets the size anew, so a size of
 * one's own has to be set afterwards.
 */
#include "TarnGUI/Controls/Icon.h"

#include <cmath>
#include <cstring>
#include <map>

#include "Middleware/TarnGraphics/ImageSet.h"
#include "Middleware/TarnGraphics/Surface.h"
#include "Middleware/TarnGraphics/Texture.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnGUI/Controls/Dialog.h"
#include "TarnGUI/Controls/ResourceFetch.h"
#include "TarnGUI/Framework/GuiController.h"
#include "TarnGUI/Framework/Settings/IconSettings.h"
#include "TarnGUI/Framework/SpriteFactory.h"
#include "TarnGUI/Controls/VectorOps.h"

namespace {

// Every texture's map, by the texture's resource ID, until exit.
struct THitTestMapHolder {
    std::map<uint32_t, THitTestMap> mMaps;
    // The bits are freed here and nowhere else: icons hold plain pointers to these maps and must
    // not delete them. Entries without bits hold null, which delete[] accepts.
    ~THitTestMapHolder() {
        for (auto& [id, map] : mMaps) delete[] map.mBits;
    }
};

THitTestMapHolder& HitTestMaps() {
    static THitTestMapHolder holder;
    return holder;
}

TUVRect ToUVRect(const TRectangle& rect) {
    TUVRect uv;
    uv.mLeft = rect.XMin;
    uv.mTop = rect.YMin;
    uv.mRight = rect.XMax;
    uv.mBottom = rect.YMax;
    return uv;
}

} // namespace

bool THitTestMap::Test(uint32_t bit) const {
    // No bits means that the whole rectangle counts as picture: either no pixel was fully
    // transparent or the pixels could not be read.
    if (!mBits) return true;
    // The sides are floats, and a float cannot hold every whole number above 16777216, so the
    // pixel count is worked out in double.
    const double bits = static_cast<double>(mWidth) * static_cast<double>(mHeight);
    // A point that maps outside the picture is not on it.
    if (static_cast<double>(bit) >= bits) return false;
    // The lowest bit of a byte comes first, as BuildHitTestMap writes them: bit 23 is in byte 2,
    // shifted down by 7.
    return (mBits[bit / 8] >> (bit % 8)) & 1u;
}

// --- TSimpleIcon: construction ---

TSimpleIcon::TSimpleIcon() {
    mClipRegion.mRect = TRectangle::Null;
    SetFlag(FlagUseHitTestMap, true);
}

// The hit-test map is shared with the source by pointer, as it belongs to the common holder and
// not to an icon.
TSimpleIcon::TSimpleIcon(const TSimpleIcon& other)
    : TControl(other), mHitTestMap(other.mHitTestMap), mUVRect(other.mUVRect), mFullSize(other.mFullSize),
      mRenderState(other.mRenderState), mClippedUVRect(other.mClippedUVRect), mNeedsClipping(other.mNeedsClipping) {
    mStage.CopyDataFrom(other.mStage);
}

TSimpleIcon& TSimpleIcon::operator=(const TSimpleIcon& other) {
    if (this == &other) return *this;
    TControl::operator=(other);
    mStage.CopyDataFrom(other.mStage);
    mHitTestMap = other.mHitTestMap;
    mUVRect = other.mUVRect;
    mFullSize = other.mFullSize;
    mRenderState = other.mRenderState;
    mClippedUVRect = other.mClippedUVRect;
    mNeedsClipping = other.mNeedsClipping;
    return *this;
}

// The stage lets go of a texture it holds as it is destroyed.
TSimpleIcon::~TSimpleIcon() { ShowControl(false); }

// Only the stage is reset; the UV rectangle and size stay as they were. Without a texture the icon
// neither draws nor takes hits.
void TSimpleIcon::DropTexture() { mStage = TSpriteTextureStage(); }

void TSimpleIcon::SetFullRect(const TVector2& size) {
    // The corner from GetBL stays put and the opposite one moves: from (10, 10), a size of (32,
    // 16) gives (42, 26).
    mClipRegion.SetCorners(mClipRegion.GetBL(), Plus(mClipRegion.GetBL(), size));
}

// --- Pictures ---

void TSimpleIcon::Create(const TImageRecord& record) {
    mStage.SetBankEntry(TTexBank::GetTex(record.mTextureID));
    mUVRect = ToUVRect(record.mUVRect);
    mFullSize = TVector2(static_cast<float>(record.mWidth), static_cast<float>(record.mHeight));
    // Replaces whatever rectangle SetSize had given the icon, with the size taken from the record.
    SetFullRect(mFullSize);
    PictureChanged();
}

void TSimpleIcon::Create(const TText& imageName, TImageSet* set) {
    // Without a set of its own the call uses the one found through the dialog. When there is no
    // set, or the set lacks the name, the icon keeps its present picture.
    if (!set) set = TDialog::FindImageSetOf(this);
    if (!set) return;
    int index = set->GetLabelID(imageName.GetData());
    if (index == TImageSet::NotFound) return;
    Create(set->GetImageRecord(index));
}

void TSimpleIcon::ShowMissingTexture() {
    mStage.SetBankEntry(TTexBank::GetTex(TResource::StrToID(kMissingTextureName)));
    mUVRect = TUVRect();
    // A fixed size, whatever the texture measures, so that the icon has an extent to show.
    mFullSize = TVector2(10.0f, 10.0f);
    SetFullRect(mFullSize);
    PictureChanged();
}

void TSimpleIcon::SetSize(const TVector2& size) {
    SetFullRect(size);
    // The visible UVs depend on the rectangle, so they are worked out again at once. mFullSize
    // keeps the picture's own size.
    PerformClip();
}

void TSimpleIcon::SetUseHitTestMap(bool use) {
    SetFlag(FlagUseHitTestMap, use);
    // Only this icon's pointer is dropped. The map stays in the holder, and a later hit test finds
    // it there if the flag is set again.
    if (!use) mHitTestMap = nullptr;
}

// --- Clipping and drawing ---

bool TSimpleIcon::PerformClip() {
    if (!TGuiElement::PerformClip()) {
        mClippedUVRect = mUVRect;
        return false;
    }
    if (!mStage.GetTexture()) return false;
    // The whole rectangle is taken to world space so that it can be compared with the visible one,
    // mWorldClipRegion.
    TGuiClipRegion full = mClipRegion;
    full.Transform(mWorldTrans);
    const TRectangle& whole = full.mRect;
    const TRectangle& shown = mWorldClipRegion.mRect;
    TUVRect uv = mUVRect;
    const float width = whole.XMax - whole.XMin;
    const float height = whole.YMax - whole.YMin;
    if (width != 0.0f) {
        // UV per world unit. With a width of 100 and U from 0 to 1 this is 0.01, so hiding 25
        // units on the left moves mLeft to 0.25. The test for zero above avoids a division by
        // zero.
        const float du = (mUVRect.mRight - mUVRect.mLeft) / width;
        if (whole.XMin < shown.XMin) uv.mLeft += (shown.XMin - whole.XMin) * du;
        if (whole.XMax > shown.XMax) uv.mRight -= (whole.XMax - shown.XMax) * du;
    }
    if (height != 0.0f) {
        const float dv = (mUVRect.mBottom - mUVRect.mTop) / height;
        if (whole.YMin < shown.YMin) uv.mTop += (shown.YMin - whole.YMin) * dv;
        if (whole.YMax > shown.YMax) uv.mBottom -= (whole.YMax - shown.YMax) * dv;
    }
    mClippedUVRect = uv;
    return true;
}

void TSimpleIcon::Render(const TLightingBase*) {
    if (!IsVisible()) return;
    // Clipping put off by earlier changes is done here, before the visible rectangle is read.
    if (mNeedsClipping) {
        PerformClip();
        mNeedsClipping = false;
    }
    const TRectangle& shown = mWorldClipRegion.mRect;
    if (shown.XMax <= shown.XMin || shown.YMax <= shown.YMin || !mStage.GetTexture()) return;
    // The tint multiplies the colour already in force, which is put back after the quad so that it
    // does not carry over to whatever is drawn next. A word of all ones is plain white and would
    // change nothing.
    const TPackColour before = CurrentBlendColour;
    if (mBlendColour.GetWord() != 0xFFFFFFFFu) CurrentBlendColour.Mul(mBlendColour);
    IssueSprite();
    CurrentBlendColour = before;
}

void TSimpleIcon::IssueSprite() {
    TSpriteFactory* factory = mParentGC ? mParentGC->GetSpriteFactory() : nullptr;
    if (!factory) return;
    const TRectangle& shown = mWorldClipRegion.mRect;
    const TUVRect& uv = mClippedUVRect;
    // Together with vs this gives the corners as left top, right top, left bottom, right bottom,
    // which has to agree with the order of GetCorner.
    const float us[4] = {uv.mLeft, uv.mRight, uv.mLeft, uv.mRight};
    const float vs[4] = {uv.mTop, uv.mTop, uv.mBottom, uv.mBottom};
    TSpriteVertex vertices[4];
    for (int i = 0; i < 4; ++i) {
        const TVector2 corner = shown.GetCorner(i);
        // Direct3D 9 puts pixel centres on whole coordinates, so the quad moves by half a pixel to
        // line texels up with pixels.
        vertices[i] = {corner.x - 0.5f,
                       corner.y - 0.5f,
                       0.0f,
                       mParentGC->GetSpriteW(),
                       CurrentBlendColour.GetWord(),
                       0u,
                       us[i],
                       vs[i]};
    }
    TOverlaySprite* sprite = factory->GetCurrentSprite();
    // The sprite is shared through the factory, so an icon with its own render state puts the
    // previous one back after its quad.
    TRenderState* previous = sprite->GetRenderState();
    if (mRenderState) sprite->SetRenderState(mRenderState);
    factory->IssueQuad(mStage.GetTexture(), vertices);
    if (mRenderState) sprite->SetRenderState(previous);
}

// --- Hit test ---

TControl* TSimpleIcon::GetPointOver(TVector2& point) {
    // The cheap tests come first; the picture is looked up only for a point inside the visible
    // rectangle, so a part clipped away takes no hits.
    if (mMarkedForDeletion || !GetTangible() || !IsVisible() || !mStage.GetTexture()) return nullptr;
    if (!mWorldClipRegion.Intersect(point)) return nullptr;
    if (!GetUseHitTestMap()) return this;
    return HitsPicture(point) ? this : nullptr;
}

bool TSimpleIcon::HitsPicture(const TVector2& point) {
    const float spanX = mClipRegion.GetSize().x * mWorldTrans.m[0];
    const float spanY = mClipRegion.GetSize().y * mWorldTrans.m[5];
    // An icon of no extent cannot be placed in its picture: a rectangle hit.
    if (spanX == 0.0f || spanY == 0.0f) return true;
    // The point's place in the whole icon, as a fraction: with the icon at 100 and a span of 50, x
    // = 125 gives 0.5. The span is unclipped, so it goes with mUVRect and not with mClippedUVRect.
    const float fx = (point.x - mWorldTrans.m[12]) / spanX;
    const float fy = (point.y - mWorldTrans.m[13]) / spanY;
    const float u = mUVRect.mLeft + (mUVRect.mRight - mUVRect.mLeft) * fx;
    const float v = mUVRect.mTop + (mUVRect.mBottom - mUVRect.mTop) * fy;
    if (!mHitTestMap) {
        TTexture* texture = mStage.GetTexture();
        // Maps are kept by resource ID, and an ID of 0 cannot tell textures apart. Such an icon
        // turns its flag off and is hit by rectangle from then on.
        if (!texture || texture->GetID() == 0) {
            SetFlag(FlagUseHitTestMap, false);
            return true;
        }
        mHitTestMap = GetHitTestMap(texture);
    }
    if (!mHitTestMap->mBits) return true;
    // Row times width plus column, with only the row rounded down first. In a 64 by 64 texture, u
    // = 0.5 and v = 0.25 give (16 + 0.5) * 64 = 1056, which is row 16, column 32.
    const double index = (std::floor(v * mHitTestMap->mHeight) + u) * mHitTestMap->mWidth;
    if (index < 0.0) return false;
    return mHitTestMap->Test(static_cast<uint32_t>(index));
}

const THitTestMap* TSimpleIcon::GetHitTestMap(TTexture* texture) {
    auto& maps = HitTestMaps().mMaps;
    auto found = maps.find(texture->GetID());
    if (found != maps.end()) return &found->second;
    // Addresses in a std::map stay valid as entries are added, so icons can keep this pointer. A
    // map whose build failed is kept too and is not tried again.
    return &maps.emplace(texture->GetID(), BuildHitTestMap(texture)).first->second;
}

THitTestMap TSimpleIcon::BuildHitTestMap(TTexture* texture) {
    THitTestMap map;
    const int width = texture->GetWidth();
    const int height = texture->GetHeight();
    map.mWidth = static_cast<float>(width);
    map.mHeight = static_cast<float>(height);
    IDirect3DSurface9* surface = nullptr;
    // Direct3D copies the pixels to a system-memory surface with eight bits of alpha, so one test
    // below serves whatever format the texture has. On failure the map goes back without bits.
    if (CreateOffscreenPlainSurface(TDevice::GetD3DDevice(), static_cast<uint32_t>(width),
                                    static_cast<uint32_t>(height), D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &surface,
                                    nullptr) != 0 ||
        !surface)
        return map;
    const uint32_t format = TTexManager::GetD3DFormat(texture);
    const RECT source = {0, 0, width, height};
    D3DLOCKED_RECT locked;
    if (D3DXLoadSurfaceFromMemory(surface, nullptr, nullptr, texture->GetPixels().data(), format,
                                  TPackPixel::CalcPitch(width, format), nullptr, &source, D3DX_FILTER_NONE, 0) == 0 &&
        surface->LockRect(&locked, nullptr, D3DLOCK_READONLY | D3DLOCK_NO_DIRTY_UPDATE) == 0) {
        // Rounded up to whole bytes: 10 by 3 pixels are 30 bits and take 4 bytes.
        const size_t bytes = (static_cast<size_t>(width) * static_cast<size_t>(height) + 7) / 8;
        uint8_t* bits = new uint8_t[bytes];
        std::memset(bits, 0, bytes);
        bool every = true;
        size_t k = 0;
        for (int y = 0; y < height; ++y) {
            // Rows are stepped by Pitch, which may be larger than the width in bytes. The counter
            // k ignores that padding, so pixel (3, 2) of a picture 10 wide is bit 23.
            const uint32_t* row =
                reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch);
            for (int x = 0; x < width; ++x, ++k) {
                // Alpha is the top byte, so a value above 0x00FFFFFF means an alpha of at least 1;
                // even a faint pixel takes hits.
                if (row[x] > 0x00FFFFFFu)
                    bits[k / 8] |= static_cast<uint8_t>(1u << (k % 8));
                else
                    every = false;
            }
        }
        // A picture without a fully transparent pixel needs no bits, since null already means a
        // hit everywhere.
        if (every || height == 0)
            delete[] bits;
        else
            map.mBits = bits;
        surface->UnlockRect();
    }
    surface->Release();
    return map;
}

// --- Settings ---

void TSimpleIcon::ApplySettings(TControlSettings* settings) {
    TControl::ApplySettings(settings);
    auto* icon = dynamic_cast<TCSSimpleIcon*>(settings);
    if (!icon) return;
    TImageSet* fetched = nullptr;
    TImageSet* set = nullptr;
    // A set fetched by name brings a reference that is released below, while the dialog's set is
    // only borrowed. A named set that cannot be fetched is not replaced by the dialog's.
    if (!icon->mImageSetName.IsEmpty())
        set = fetched = FetchResource<TImageSet>(icon->mImageSetName);
    else
        set = TDialog::FindImageSetOf(this);
    if (set) {
        int index = set->GetLabelID(icon->mImage.GetData());
        if (index != TImageSet::NotFound) Create(set->GetImageRecord(index));
    }
    if (fetched) fetched->ReleaseRef();
    // This looks at the stage and not at the lookup, so an icon that already had a texture keeps
    // it without a report.
    if (!mStage.GetTexture()) {
        settings->ReportProblem("no image '%s' for the icon '%s'; it shows the missing-texture picture",
                                icon->mImage.GetData(), settings->GetControlName().GetData());
        ShowMissingTexture();
    }
    // Comes after the picture, since both Create and ShowMissingTexture set the size themselves.
    if (icon->mSizeGiven) SetSize(icon->mSize);
    SetUseHitTestMap(icon->mUseHitTestMap);
}

// --- TIcon ---

void TIcon::Create(TTexture* texture, const TVector2& minimum, const TVector2& maximum, const TVector2& uvMinimum,
                   const TVector2& uvMaximum) {
    mStage.SetTexture(texture);
    // The old map describes the previous texture, so it is let go even when the new texture is
    // null.
    mHitTestMap = nullptr;
    if (!texture) return;
    TVector2 far = maximum;
    // A maximum of (0, 0) asks for the texture's own size: from a minimum of (5, 5), a 64 by 32
    // texture reaches (69, 37).
    if (far.x == 0.0f && far.y == 0.0f)
        far =
            Plus(minimum, TVector2(static_cast<float>(texture->GetWidth()), static_cast<float>(texture->GetHeight())));
    mClipRegion.SetCorners(minimum, far);
    mFullSize = TVector2(static_cast<float>(texture->GetWidth()), static_cast<float>(texture->GetHeight()));
    mUVRect.mLeft = uvMinimum.x;
    mUVRect.mTop = uvMinimum.y;
    mUVRect.mRight = uvMaximum.x;
    mUVRect.mBottom = uvMaximum.y;
    PictureChanged();
}

void TIcon::Create(const TText& name, const TVector2& minimum, const TVector2& maximum, const TVector2& uvMinimum,
                   const TVector2& uvMaximum) {
    const int length = static_cast<int>(name.GetLength());
    if (length > 4 && name.Right(4).Compare(".tga", false) == 0) {
        TTexture* texture = FetchResource<TTexture>(name);
        Create(texture, minimum, maximum, uvMinimum, uvMaximum);
        // The fetched reference is needed only until the stage has been given the texture.
        if (texture) texture->ReleaseRef();
        return;
    }
    TSimpleIcon::Create(name, nullptr);
    const TUVRect whole = mUVRect;
    const float du = whole.mRight - whole.mLeft;
    const float dv = whole.mBottom - whole.mTop;
    // The given UVs are fractions of the image's own part of the texture. For an image from 0.25
    // to 0.75, a minimum of 0.5 gives 0.25 + 0.5 * 0.5 = 0.5.
    mUVRect.mLeft = whole.mLeft + du * uvMinimum.x;
    mUVRect.mTop = whole.mTop + dv * uvMinimum.y;
    mUVRect.mRight = whole.mLeft + du * uvMaximum.x;
    mUVRect.mBottom = whole.mTop + dv * uvMaximum.y;
    // The UV rectangle changed after the picture was set, so the next Render has to work out the
    // clipped one again.
    mNeedsClipping = true;
}

void TIcon::SetAbsoluteSize(const TVector2& a, const TVector2& b) {
    const TVector2 size = GetSize();
    // An icon of no size cannot be stretched: it keeps its scale on that axis.
    TVector2 scale = mControlScale;
    // The scale that stretches the icon from a to b: a width of 50 between x = 10 and x = 110
    // gives 2.
    if (size.x != 0.0f) scale.x = (b.x - a.x) / size.x;
    if (size.y != 0.0f) scale.y = (b.y - a.y) / size.y;
    SetControlTrans(a, scale, true);
}

void TIcon::ApplySettings(TControlSettings* settings) {
    if (settings && settings->GetType() == eCSSimpleIcon) {
        TSimpleIcon::ApplySettings(settings);
        return;
    }
    // Calls TControl directly, as the simple icon's version would look for its own settings type.
    TControl::ApplySettings(settings);
    auto* icon = dynamic_cast<TCSIcon*>(settings);
    // An icon without an image name is allowed and is not reported.
    if (!icon || icon->mImage.IsEmpty()) return;
    Create(icon->mImage, TVector2(icon->mRectangle[0], icon->mRectangle[1]),
           TVector2(icon->mRectangle[2], icon->mRectangle[3]), TVector2(icon->mUVRectangle[0], icon->mUVRectangle[1]),
           TVector2(icon->mUVRectangle[2], icon->mUVRectangle[3]));
    if (!mStage.GetTexture())
        settings->ReportProblem("no image '%s' for the icon '%s'", icon->mImage.GetData(),
                                settings->GetControlName().GetData());
}

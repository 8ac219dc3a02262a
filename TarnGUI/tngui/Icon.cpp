/*
 * Draws a rectangle cut from a texture and tests the pointer against the texture's transparent
 * pixels, with a variant that shows only part of the image along one axis. Settings choose an
 * image set and a record in it, and the record gives the texture, the UV rectangle and the size.
 * PerformClip turns the UV rectangle into the clipped one that RenderControl draws with, so it has
 * to run again after the UV rectangle changes. PointOver works from the unclipped rectangle and
 * looks up a bit map shared by all icons on the same texture.
 */
#include "TarnGUI/tngui/Icon.h"

#include <cmath>

#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/Texture.h"
#include "Middleware/TarnGraphics/World2D.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnGUI/Framework/SpriteFactory.h"
#include "TarnGUI/tngui/ControlManager.h"
#include "TarnGUI/tngui/Settings.h"

namespace tngui {

// Shared by all icons and filled on demand: a texture's map is built at the first hit test that
// needs it and reused afterwards.
THitTestMapHolder TIcon::ms_hitTestMaps;

namespace {
TControlCreator<TIcon> sIconCreator("Icon");
TControlCreator<TRevealIcon> sRevealCreator("RevealIcon");

// The corners of a local rectangle carried through a transform: their
// bounding box, each side floored.
TRectangle TransformedBox(const TRectangle& local, const TMatrix4& trans) {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (int i = 0; i < 4; ++i) {
        TVector2 c = local.GetCorner(i);
        TVector3 p(c.x, c.y, 0.0f);
        p.Mul(trans);
        if (i == 0 || p.x < x0) x0 = p.x;
        if (i == 0 || p.y < y0) y0 = p.y;
        if (i == 0 || p.x > x1) x1 = p.x;
        if (i == 0 || p.y > y1) y1 = p.y;
    }
    // TRectangle takes both x bounds before both y bounds, unlike TUVRect, which is filled as
    // left, top, right, bottom.
    return TRectangle(std::floor(x0), std::floor(x1), std::floor(y0), std::floor(y1));
}
} // namespace

// Only a pixel whose top byte is zero counts as a hole, so a faint pixel still takes the pointer.
// A texture with no such pixel gets no bits at all, which saves the memory and lets PointOver
// accept the whole rectangle.
THitTestMap THitTestMap::Build(const TTexture& texture) {
    THitTestMap map;
    map.mWidth = texture.GetWidth();
    map.mHeight = texture.GetHeight();
    const auto& pixels = texture.GetPixels();
    bool anyTransparent = false;
    for (uint32_t pixel : pixels) anyTransparent = anyTransparent || (pixel >> 24) == 0;
    if (!anyTransparent) return map;
    // One bit per pixel, rounded up to whole bytes: 10 pixels take 2 bytes, and pixel 9 is bit 1
    // of byte 1.
    map.mBits.assign((pixels.size() + 7) / 8, 0);
    for (size_t i = 0; i < pixels.size(); ++i)
        if ((pixels[i] >> 24) != 0) map.mBits[i >> 3] = static_cast<uint8_t>(map.mBits[i >> 3] | (1u << (i & 7)));
    return map;
}

const THitTestMap* THitTestMapHolder::Find(const TTexture* texture) {
    auto found = mMaps.find(texture);
    if (found == mMaps.end()) found = mMaps.emplace(texture, THitTestMap::Build(*texture)).first;
    return &found->second;
}

TIcon::~TIcon() {
    if (mImageSet) mImageSet->ReleaseRef(nullptr);
}

void TIcon::Create(const TImageRecord& record) {
    // The cached map belongs to the previous texture; clearing it makes the next PointOver look up
    // the right one.
    mHitTestMap = nullptr;
    mStage.SetBankEntry(TTexBank::GetTex(record.mTextureID));
    const TRectangle& uv = record.mUVRect;
    mUVRect = TUVRect{uv.XMin, uv.YMin, uv.XMax, uv.YMax};
    mFullSize.Set(static_cast<float>(record.mWidth), static_cast<float>(record.mHeight));
    SetSize(mFullSize, false);
}

// Names are compared by resource ID. If no record matches, or there is no image set, the icon
// keeps its present image.
void TIcon::Create(const TText& imageName) {
    if (!mImageSet) return;
    for (int i = 0; i < mImageSet->GetNumImages(); ++i) {
        const TImageRecord& record = mImageSet->GetImageRecord(i);
        if (record.mNameID == TResource::StrToID(imageName.GetData())) {
            Create(record);
            return;
        }
    }
}

void TIcon::SetTexture(TTexture* texture) {
    mStage.SetTexture(texture);
    mHitTestMap = nullptr;
}

void TIcon::SetImageSet(TImageSet* set) {
    // The new set is acquired before the old one is released, so passing the set already held
    // cannot drop its last reference in between.
    if (set) set->AcquireRef();
    if (mImageSet) mImageSet->ReleaseRef(nullptr);
    mImageSet = set;
}

void TIcon::SetImageSet(const TText& name) {
    TResource* resource = GetResourceManager().GetResource(name.GetData(), 0);
    // The cast below is valid only for a resource made by the image set factory. Any other kind is
    // released and the icon ends up with no set, since the old one is let go in either case.
    if (resource && resource->GetFactory() != TImageSet::mFactory) {
        resource->ReleaseRef(nullptr);
        resource = nullptr;
    }
    if (mImageSet) mImageSet->ReleaseRef(nullptr);
    mImageSet = static_cast<TImageSet*>(resource);
}

// The arguments are fractions of the current rectangle, not absolute coordinates, so repeated
// calls compound. With left 0 and right 0.5, passing 0.25 and 0.75 gives 0.125 and 0.375.
void TIcon::SetUVRect(float a, float b, float c, float d) {
    float w = mUVRect.mRight - mUVRect.mLeft, h = mUVRect.mBottom - mUVRect.mTop;
    mUVRect.mLeft += w * a;
    mUVRect.mTop += h * b;
    mUVRect.mRight -= (1.0f - c) * w;
    mUVRect.mBottom -= (1.0f - d) * h;
}

void TIcon::ApplySettings(const TSettings& settings) {
    TControl::ApplySettings(settings);
    TText text;
    if (settings.Value("ImageSetName", text)) SetImageSet(text);
    if (mImageSet && settings.Value("ImageName", text)) {
        Create(text);
        TVector2 size;
        // Create has just set the size from the image record, so a size given in the settings must
        // be applied after it to win.
        if (settings.Value("Size", size)) SetSize(size, false);
    }
    if (!HasTexture()) ShowMissingTexture();
}

void TIcon::ShowMissingTexture() {
    mHitTestMap = nullptr;
    mStage.SetBankEntry(TTexBank::GetTex(TResource::StrToID(MissingTextureName)));
    mUVRect = TUVRect{0.0f, 0.0f, 1.0f, 1.0f};
    mFullSize.Set(10.0f, 10.0f);
    SetSize(mFullSize, false);
}

// Sets the UV rectangle used for drawing. When the base class reports no clipping, it is the full
// one.
bool TIcon::PerformClip() {
    if (!TControl::PerformClip()) {
        mClippedUV = TRectangle(mUVRect.mLeft, mUVRect.mRight, mUVRect.mTop, mUVRect.mBottom);
        return false;
    }
    if (!HasTexture()) return false;
    TRectangle r = TransformedBox(ClipRegion().Rect(), WorldTrans());
    const TRectangle& w = WorldClipRegion().Rect();
    mClippedUV = TRectangle(mUVRect.mLeft, mUVRect.mRight, mUVRect.mTop, mUVRect.mBottom);
    float du = mUVRect.mRight - mUVRect.mLeft, dx = r.XMax - r.XMin;
    float dv = mUVRect.mBottom - mUVRect.mTop, dy = r.YMax - r.YMin;
    // Each side of the UV rectangle moves in by the same share as the box loses there. For a box
    // from 0 to 100 clipped at 25 with U from 0 to 1, the left U becomes 0.25. A flat box is
    // skipped, as its extent is the divisor.
    if (dx > 0.0f) {
        if (r.XMin < w.XMin) mClippedUV.XMin += (w.XMin - r.XMin) * du / dx;
        if (r.XMax > w.XMax) mClippedUV.XMax -= (r.XMax - w.XMax) * du / dx;
    }
    if (dy > 0.0f) {
        if (r.YMin < w.YMin) mClippedUV.YMin += (w.YMin - r.YMin) * dv / dy;
        if (r.YMax > w.YMax) mClippedUV.YMax -= (r.YMax - w.YMax) * dv / dy;
    }
    return true;
}

void TIcon::RenderControl(const TLightingBase*, const T2DWorld* world, TSpriteFactory* factory) {
    if (!CheckFlag(CF_Visible) || WorldClipRegion().Rect().IsEmpty() || !HasTexture() || !factory) return;
    // The blend colour is shared by all controls, so it is multiplied for this quad only and put
    // back after the draw.
    TPackColour saved = ms_CurrentBlendColour;
    if (BlendColour() != 0xFFFFFFFFu) ms_CurrentBlendColour = MulColour(BlendColour(), ms_CurrentBlendColour);
    TSpriteVertex quad[4];
    const TRectangle& local = ClipRegion().Rect();
    float w = world ? world->GetSpriteW() : 1.0f;
    for (int i = 0; i < 4; ++i) {
        TVector2 corner = local.GetCorner(i);
        TVector3 p(corner.x, corner.y, 0.0f);
        p.Mul(WorldTrans());
        TVector2 uv = mClippedUV.GetCorner(i);
        // Corners snap down to whole units and then shift by half a unit: 10.7 becomes 9.5.
        quad[i] = TSpriteVertex{
            std::floor(p.x) - 0.5f, std::floor(p.y) - 0.5f, 0.0f, w, ms_CurrentBlendColour.GetWord(), 0u, uv.x, uv.y};
    }
    if (mOverrideRenderState) factory->GetCurrentSprite()->SetRenderState(mOverrideRenderState);
    factory->IssueQuad(Texture(), quad);
    ms_CurrentBlendColour = saved;
    if (mOverrideRenderState) SendSelf(TGuiMessage::RestoreRenderState);
}

// The base class tests the rectangle first; then the point is taken back through the inverse
// transform to find the texel under it. If the icon reports a texture but none can be fetched, the
// rectangle test alone decides.
TControl* TIcon::PointOver(const TVector2& point) {
    if (TControl::PointOver(point) != this || !HasTexture()) return nullptr;
    TTexture* texture = Texture();
    if (!texture) return this;
    TMatrix4 inverse;
    inverse.SetInv(WorldTrans());
    TVector3 local(point.x, point.y, 0.0f);
    local.Mul(inverse);
    TVector2 size = Size();
    if (size.x <= 0.0f || size.y <= 0.0f) return nullptr;
    // The unclipped UV rectangle is used because the local point is measured across the whole
    // size. At x 25 of 100 with U from 0.5 to 1, u is 0.625, which is column 40 in a texture 64
    // wide.
    float u = mUVRect.mLeft + local.x / size.x * (mUVRect.mRight - mUVRect.mLeft);
    float v = mUVRect.mTop + local.y / size.y * (mUVRect.mBottom - mUVRect.mTop);
    if (!mHitTestMap) mHitTestMap = ms_hitTestMaps.Find(texture);
    if (u < 0.0f || u > 1.0f || v < 0.0f || v > 1.0f) return nullptr;
    if (!mHitTestMap->HasBits()) return this;
    // u or v of exactly 1 reads the last column or row.
    int column =
        std::min(static_cast<int>(std::floor(u * static_cast<float>(mHitTestMap->mWidth))), mHitTestMap->mWidth - 1);
    int row =
        std::min(static_cast<int>(std::floor(v * static_cast<float>(mHitTestMap->mHeight))), mHitTestMap->mHeight - 1);
    return mHitTestMap->Bit(row * mHitTestMap->mWidth + column) ? this : nullptr;
}

void TIcon::Terminate() {
    Show(false);
    if (mImageSet) mImageSet->ReleaseRef(nullptr);
    // Cleared so that the destructor does not release the same reference again.
    mImageSet = nullptr;
    TControl::Terminate();
}

// Reveal icon ------------------------------------------------------------------

TRevealIcon::~TRevealIcon() = default;

void TRevealIcon::ApplySettings(const TSettings& settings) {
    TIcon::ApplySettings(settings);
    settings.Value("Proportion", mProportion);
    unsigned long axis;
    if (settings.Value("RevealAxis", axis)) mRevealAxis = static_cast<uint32_t>(axis);
    RepositionSelf();
}

bool TRevealIcon::EventHandler(TGuiMessage* message) {
    if (message->GetMessageID() == TGuiMessage::SizeChanged && message->GetFrom() == this) {
        // The size and UV rectangle at this moment become the full ones, from which RepositionSelf
        // works out each partial view.
        mFullSize = Size();
        mFullUVRect = UVRect();
        RepositionSelf();
    }
    return TIcon::EventHandler(message);
}

void TRevealIcon::SetProportion(float proportion) {
    if (mFullSize.x > 0.0f) proportion = std::floor(mFullSize.x * proportion) / mFullSize.x;
    // A change of 0.0001 or less is ignored, so setting the same proportion each frame costs no
    // new layout.
    if (std::fabs(mProportion - proportion) > 0.0001f) {
        mProportion = proportion;
        RepositionSelf();
    }
}

void TRevealIcon::RepositionSelf() {
    if (!HasTexture()) return;
    int axis = mRevealAxis == 1 ? 1 : 0;
    // With nothing to reveal along the axis the icon stays as it is.
    if (mFullSize[axis] <= 0.0f) return;
    TVector2 size = mFullSize;
    size[axis] = mProportion * mFullSize[axis];
    SetSize(size, true);
    // SetUVRect narrows what is already there, so the full rectangle is restored first; otherwise
    // each call would cut the previous cut again.
    UVRect() = mFullUVRect;
    float r = size[axis] / mFullSize[axis];
    float p = PivotPoint()[axis];
    // The part that stays visible is placed around the pivot. With a proportion of 0.4, a pivot of
    // 0.5 shows 0.3 to 0.7 of the image, and a pivot of 0 shows 0 to 0.4.
    float start = p - p * r, end = p + r * (1.0f - p);
    if (axis == 1)
        SetUVRect(0.0f, start, 1.0f, end);
    else
        SetUVRect(start, 0.0f, end, 1.0f);
    // Drawing reads the clipped UV rectangle, which still reflects the old cut until this call.
    PerformClip();
}

} // namespace tngui

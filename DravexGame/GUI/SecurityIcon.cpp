#include "DravexGame/GUI/SecurityIcon.h"

#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/GUI/Dialogs/MiniMap.h"
#include "DravexGame/GUI/SecurityIDState.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Visuals/Core/LevelEffectResources.h"
#include "DravexGame/World/SecurityNetworks.h"
#include "Middleware/TarnGraphics/Camera.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/Texture.h"
#include "Middleware/TarnGraphics/UVAnimator.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnBase/Resources/TypedResource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace {

constexpr float kHeight = 3.5f;
constexpr float kWidth = 2.0f;
constexpr float kTall = 0.8f;

std::vector<TSecurityIcon*>& Register() {
    static std::vector<TSecurityIcon*> icons;
    return icons;
}

std::vector<TSecurityIcon*>& Shown() {
    static std::vector<TSecurityIcon*> icons;
    return icons;
}

std::map<const TEntObject*, TSecurityIcon*>& OwnIcons() {
    static std::map<const TEntObject*, TSecurityIcon*> icons;
    return icons;
}

// The alpha-blending state with the depth test at less-or-equal (4) and a
// small bias towards the viewer, so that icons are not cut by the model
// they float over. Refreshed by each new icon.
TRenderState& SharedRenderState() {
    static TRenderState state("SecurityIcon", 1);
    return state;
}

void RefreshRenderState() {
    TRenderState& state = SharedRenderState();
    if (AlphaRenderStateP) state.AssignFrom(*AlphaRenderStateP);
    state.mAlphaBlend = true;
    state.mZWrite = false;
}

TImageSet* LoadIconImages() { return GetResourceAs<TImageSet>("SecurityID.is"); }

// Takes the icon off whichever holder owns its first reference; false when
// none does.
bool TakeOffHolder(TSecurityIcon* icon) {
    std::vector<TSecurityIcon*>& shown = Shown();
    auto at = std::find(shown.begin(), shown.end(), icon);
    if (at != shown.end()) {
        shown.erase(at);
        return true;
    }
    for (auto own = OwnIcons().begin(); own != OwnIcons().end(); ++own)
        if (own->second == icon) {
            OwnIcons().erase(own);
            return true;
        }
    return false;
}

} // namespace

// --- The icon ---

std::string TSecurityIcon::GetLabelOfNetwork(int32_t network) {
    if (network == 0) return "Indicator_SecurityLink_X";
    char label[40];
    std::snprintf(label, sizeof label, "Indicator_SecurityLink_%02d", int(network));
    return label;
}

uint8_t TSecurityIcon::GetPulseAlpha(int32_t network, int64_t microSeconds) {
    if (network != 0) return 255;
    const double pulse = (std::sin(double(microSeconds) * 2.0e-6) + 1.0) * 64.0;
    return uint8_t(std::min(255, 128 + int(pulse)));
}

const std::vector<TSecurityIcon*>& TSecurityIcon::GetRegister() { return Register(); }

TSecurityIcon::TSecurityIcon(TEntObject* object) : mObject(object), mScreenRect(0.0f, 0.0f, 0.0f, 0.0f) {
    mObject->AddRef();
    RefreshRenderState();
    Register().push_back(this);
    mNetwork = mObject->GetSecurityID();
    ChoosePicture();
    SetSize(TVector2(kWidth, kTall));
    SetRenderState(&SharedRenderState());
    Place();
    AddToWorld(EffectSpriteLayer);
}

TSecurityIcon::~TSecurityIcon() {
    if (TSecurityIDState* state = &GetSecurityIDState(); state->GetIcon() == this) state->SetIcon(nullptr);
    mObject->Release();
    std::vector<TSecurityIcon*>& icons = Register();
    icons.erase(std::remove(icons.begin(), icons.end(), this), icons.end());
    RemoveFromWorld();
}

void TSecurityIcon::Release() {
    if (--mRefCount <= 0) delete this;
}

void TSecurityIcon::ChoosePicture() {
    mLabel.clear();
    TImageSet* images = LoadIconImages();
    if (!images) return;
    const std::string label = GetLabelOfNetwork(mNetwork);
    const int index = images->GetLabelID(label.c_str());
    if (index != TImageSet::NotFound) {
        mLabel = label;
        GetTextureStage().SetBankEntry(TTexBank::GetTex(images->GetImageRecord(index).mTextureID));
        mUV = GetImageUVRect(*images, index);
    }
    images->ReleaseRef();
}

void TSecurityIcon::Place() {
    TVector3 centre = mObject->GetPosition();
    if (const TEntityElementClump* clump = mObject->GetClump()) {
        const TVector3 &low = clump->GetBoundsMin(), &high = clump->GetBoundsMax();
        centre = TVector3((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f);
        centre.Mul(clump->GetWorldTrans());
    }
    centre.z = kHeight;
    SetWorldPosition(centre);
    FindScreenRect();
}

// The rectangle the billboard covers on the screen, in fractions of the
// screen: its centre and its half sizes along the camera's right and up.
void TSecurityIcon::FindScreenRect() {
    mScreenRectValid = false;
    TCamera* camera = GetWorldGrid().GetSceneCamera();
    const TVector2 size = TScreen::m_vScreenSize;
    if (!camera || size.x <= 0.0f || size.y <= 0.0f) return;
    const TMatrix4& placement = camera->GetTransform();
    const TVector3 right(placement[0][0], placement[0][1], placement[0][2]);
    const TVector3 up = camera->GetUpDir();
    TVector3 sidePoint, topPoint;
    sidePoint.SetAddMul(mPosition, right, kWidth * 0.5f);
    topPoint.SetAddMul(mPosition, up, kTall * 0.5f);
    TVector2 centre, side, top;
    if (!TScreen::TransformFastV3ToScreenV2(*camera, mPosition, centre) ||
        !TScreen::TransformFastV3ToScreenV2(*camera, sidePoint, side) ||
        !TScreen::TransformFastV3ToScreenV2(*camera, topPoint, top))
        return;
    const float halfX = std::fabs(side.x - centre.x) / size.x, halfY = std::fabs(top.y - centre.y) / size.y;
    const float x = centre.x / size.x, y = centre.y / size.y;
    mScreenRect = TRectangle(x - halfX, x + halfX, y - halfY, y + halfY);
    mScreenRectValid = true;
}

void TSecurityIcon::Update() {
    if (!mObject->IsActive()) {
        // The holder's reference is the one let go, and the holder forgets
        // the icon first.
        TakeOffHolder(this);
        Release();
        return;
    }
    MiniMapAddBlip(kMiniMapBlipSecurityLink + mNetwork, mPosition);
    if (mObject->GetSecurityID() != mNetwork) {
        mNetwork = mObject->GetSecurityID();
        ChoosePicture();
    }
    Place();
    const uint32_t alpha = GetPulseAlpha(mNetwork, GetGameTimer().GetFrameTime().GetInt64MicroSeconds());
    const uint32_t colour = (alpha << 24) | 0x00FFFFFFu;
    SetColours(colour, colour);
}

void TSecurityIcon::Render() {
    // The update may let go of the icon: nothing of it is touched after.
    AddRef();
    Update();
    const bool alive = mRefCount > 1;
    Release();
    if (alive) TSprite::Render();
}

bool TSecurityIcon::OpensSecurityID() const { return IsSecurityCameraOrTannoyType(mObject->GetDescription()); }

void TSecurityIcon::OnClick() {
    if (!OpensSecurityID()) return;
    TWorldGuiController* controller = GetGameGuiController();
    // A click while the strip is open replaces it: the open one leaves (and
    // forgets its icon) before this icon is given to the state, so that the
    // strip comes back with this icon's network.
    if (controller && controller->GetUIState(-1) == &GetSecurityIDState()) controller->PopUIState();
    GetSecurityIDState().SetIcon(this);
    if (controller) controller->PushUIState(&GetSecurityIDState(), -1);
}

bool TSecurityIcon::HitTest(const TVector2& point) const {
    if (!mScreenRectValid) return false;
    return point.x > mScreenRect.XMin && point.x < mScreenRect.XMax && point.y > mScreenRect.YMin &&
           point.y < mScreenRect.YMax;
}

// --- The lists ---

void ShowSecurityIcons() {
    TEntObject::GetObjectTable().ForEach([](TEntObject* object) {
        if (object->GetSecurityID() != -1) Shown().push_back(new TSecurityIcon(object));
    });
}

void HideSecurityIcons() {
    std::vector<TSecurityIcon*> icons;
    icons.swap(Shown());
    for (TSecurityIcon* icon : icons) icon->Release();
}

const std::vector<TSecurityIcon*>& GetShownSecurityIcons() { return Shown(); }

TSecurityIcon* FindSecurityIconAt(const TVector2& point) {
    for (TSecurityIcon* icon : Register())
        if (icon->HitTest(point)) return icon;
    return nullptr;
}

void UpdateOwnSecurityIcon(TEntObject* object, int32_t oldNetwork, int32_t newNetwork) {
    if (!object || oldNetwork == newNetwork) return;
    auto& own = OwnIcons();
    // Without the effects' 2D world nothing would draw or update the icon.
    if (newNetwork == 0 && own.find(object) == own.end()) {
        if (EffectSpriteLayer) own[object] = new TSecurityIcon(object);
    } else if (oldNetwork == 0 && newNetwork != 0) {
        auto at = own.find(object);
        if (at == own.end()) return;
        TSecurityIcon* icon = at->second;
        own.erase(at);
        icon->Release();
    }
}

void DropSecurityIcons() {
    HideSecurityIcons();
    // Released from a copy: an icon's release may reach the list again.
    std::vector<TSecurityIcon*> own;
    for (auto& entry : OwnIcons()) own.push_back(entry.second);
    OwnIcons().clear();
    for (TSecurityIcon* icon : own) icon->Release();
}

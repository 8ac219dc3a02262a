/*
 * Holds a control's placement and flags and derives its world transform and world clip from them.
 * Most setters store a value, call UpdateControlTrans, which ends in PerformClip, and then send a
 * message to the control itself. EventHandler lets the behaviours hear each message, acts on those
 * it knows and passes the rest to the parent. Both derived values read the parent's, so a parent
 * has to be brought up to date before its children.
 */
#include "TarnGUI/tngui/Control.h"

#include <cmath>

#include "Middleware/TarnGraphics/Device.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnGUI/tngui/Behaviour.h"
#include "TarnGUI/tngui/ControlManager.h"
#include "TarnGUI/tngui/Settings.h"

namespace tngui {

// White leaves a colour unchanged when multiplied, so it is the starting value outside any tinted
// container.
TPackColour TControl::ms_CurrentBlendColour(0xFFFFFFFFu);

namespace {

constexpr float kDegreesToRadians = 0.00555555569f; // 1/180

// Type of the creator that makes plain controls.
TControlCreator<TControl> sControlCreator("Control");

} // namespace

// The cast to int drops the fraction: 10.3 becomes 10547.2, then 10547, then about 10.2998. The
// value has to stay within about two million either way to fit the int.
float TClipRegion::Snap(float value) { return static_cast<float>(static_cast<int>(value * 1024.0f)) * 0.0009765625f; }

// TRectangle takes both x bounds before both y bounds. Only this constructor snaps; the one taking
// a rectangle stores it as given.
TClipRegion::TClipRegion(const TVector2& minimum, const TVector2& maximum)
    : mRect(Snap(minimum.x), Snap(maximum.x), Snap(minimum.y), Snap(maximum.y)) {}

TPackColour PackColour(float red, float green, float blue) {
    // 1.0 gives 255.499 and rounds to 255, and 0.5 gives 127.75 and rounds to 128. Nothing is
    // clamped, so the fractions should lie within 0 to 1.
    auto byte = [](float f) { return static_cast<int>(std::lrintf(f * 255.499f)); };
    return TPackColour(byte(red), byte(green), byte(blue), 255);
}

TPackColour MulColour(TPackColour a, TPackColour b) {
    a.Mul(b);
    return a;
}

TControl::TControl() { mWorldTrans.MakeI(); }

TControl::~TControl() = default;

// A null name keeps the present one. The parent is stored before the message is sent, because the
// message climbs through it and the container checks it before adding the child.
void TControl::Initialise(const char* name, TControl* parent) {
    if (name) mName = name;
    mParent = parent;
    mWorldTrans.MakeI();
    SendSelf(TGuiMessage::Initialised);
    UpdateControlTrans();
}

// The message goes out while the behaviours are still attached, so they hear it as well. All of
// them are terminated before the first is deleted, and clearing the list keeps a second call from
// freeing them again.
void TControl::Terminate() {
    SendSelf(TGuiMessage::Terminating);
    for (TControlBehaviour* behaviour : mBehaviours) behaviour->Terminate();
    for (TControlBehaviour* behaviour : mBehaviours) delete behaviour;
    mBehaviours.clear();
}

bool TControl::SendSelf(TGuiMessage::GuiMessageID code) {
    // The message lives on the stack, so a handler must not keep its address.
    TGuiMessage message(code, this);
    return EventHandler(&message);
}

void TControl::ApplySettings(const TSettings& settings) {
    // Stored as read, without the flooring that SetPosition applies.
    settings.Value("Position", mPosition);
    TVector2 size;
    if (settings.Value("Size", size)) SetSize(size.x, size.y, false);
    settings.Value("Scale", mScale);
    settings.Value("OriginInParent", mOrigin);
    settings.Value("PivotPoint", mPivot);
    settings.Value("Name", mName);
    if (settings.Value("BlendColour", mBlendColour)) SendSelf(TGuiMessage::BlendColourChanged);
    float degrees;
    // 90 degrees gives 90 * Pi / 180, about 1.5708. No RotationChanged is sent on this path.
    if (settings.Value("RotationInDegrees", degrees)) mRotation = degrees * Pi * kDegreesToRadians;
    bool flag;
    if (settings.Value("Hidden", flag)) SetFlag(CF_Hidden, flag);
    // The setting is the opposite of the flag: NotClipped true clears CF_Clipped.
    if (settings.Value("NotClipped", flag)) SetFlag(CF_Clipped, !flag);
    if (settings.Value("NoFocus", flag)) SetFlag(CF_NoFocus, flag);
    if (settings.Value("AutoCreate", flag)) SetFlag(CF_AutoCreated, flag);
    settings.Value("ToolTip", mToolTip);
    // SetSize above ran before scale, origin, pivot and rotation were read, so the transform is
    // built again from the full set.
    UpdateControlTrans();
}

void TControl::RenderControl(const TLightingBase*, const T2DWorld*, TSpriteFactory*) {}

void TControl::Update() {
    for (TControlBehaviour* behaviour : mBehaviours) behaviour->Update();
}

// Builds the transform from the inside out: move the pivot to zero, rotate, scale, add the
// position, then enter the parent's space. With size 100 by 40, pivot 0.5, scale 2, position (200,
// 100), no rotation and no parent, the corner (0, 0) goes to (-50, -20), (-100, -40) and finally
// (100, 60).
void TControl::UpdateControlTrans() {
    TVector2 size = Size();
    TMatrix4 m, step;
    m.MakeTranslate(TVector3(-size.x * mPivot.x, -size.y * mPivot.y, 0.0f));
    step.MakeRotateZ(mRotation);
    m.Mul(step);
    step.MakeI();
    step.PreScale(TVector3(mScale.x, mScale.y, 1.0f));
    // Translating after the scale keeps the position itself unscaled.
    step.PostTranslate(mPosition);
    m.Mul(step);
    if (mParent) {
        TVector2 parentSize = mParent->Size();
        // The origin is a fraction of the parent's size, so 0.5 in both axes places the control
        // relative to the parent's centre.
        step.MakeTranslate(TVector3(parentSize.x * mOrigin.x, parentSize.y * mOrigin.y, 0.0f));
        m.Mul(step);
        m.Mul(mParent->WorldTrans());
    }
    SetWorldTrans(m);
    // Clipping reads the new world transform, so it has to come last.
    PerformClip();
}

// For a rotated control the box is larger than the shape: a square of side 100 turned by 45
// degrees needs a box about 141 wide.
TRectangle TControl::TransformedClip() const {
    const TRectangle& local = mClip.Rect();
    TRectangle box = TRectangle::MinRect;
    for (int i = 0; i < 4; ++i) {
        TVector2 corner = local.GetCorner(i);
        TVector3 p(corner.x, corner.y, 0.0f);
        p.Mul(mWorldTrans);
        box.XMin = std::fmin(box.XMin, p.x);
        box.YMin = std::fmin(box.YMin, p.y);
        box.XMax = std::fmax(box.XMax, p.x);
        box.YMax = std::fmax(box.YMax, p.y);
    }
    return TRectangle(std::floor(box.XMin), std::floor(box.XMax), std::floor(box.YMin), std::floor(box.YMax));
}

namespace {

// A point lying exactly on an edge does not count as inside.
bool StrictlyInside(const TRectangle& r, const TVector2& p) {
    return r.XMin < p.x && p.x < r.XMax && r.YMin < p.y && p.y < r.YMax;
}

int CornersInside(const TRectangle& outer, const TRectangle& inner) {
    int n = 0;
    for (int i = 0; i < 4; ++i)
        if (StrictlyInside(outer, inner.GetCorner(i))) ++n;
    return n;
}

} // namespace

// Cuts the world box to the parent's world clip and tells whether clipping took effect. The uncut
// box is stored first, so the early returns leave a valid region behind.
bool TControl::PerformClip() {
    TRectangle region = TransformedClip();
    mWorldClip = TClipRegion(region);
    if (!CheckFlag(CF_Clipped) || !mParent) return false;
    const TRectangle& parent = mParent->WorldClipRegion().Rect();
    int inside = CornersInside(parent, region);
    if (inside == 4) return false;
    TRectangle cut(std::fmax(region.XMin, parent.XMin), std::fmin(region.XMax, parent.XMax),
                   std::fmax(region.YMin, parent.YMin), std::fmin(region.YMax, parent.YMax));
    // Boxes that do not meet give crossed bounds: x from 120 to 150 against a parent ending at 100
    // gives a minimum of 120 and a maximum of 100.
    if (cut.XMin > cut.XMax || cut.YMin > cut.YMax) cut = TRectangle::Null;
    bool changed = !(cut == region);
    mWorldClip = TClipRegion(cut);
    if (inside > 0 || CornersInside(region, parent) > 0) return true;
    // Catches boxes that cross without either holding a corner of the other, such as a wide, low
    // control running over both sides of its parent.
    return changed;
}

TControl* TControl::PointOver(const TVector2& point) {
    // CheckFlag is true if any bit of the mask is set, so either flag alone rules the control out.
    if (!CheckFlag(CF_Visible) || CheckFlag(CF_DeletePending | CF_NoFocus)) return nullptr;
    return mWorldClip.Rect().Inside(point) ? this : nullptr;
}

bool TControl::EventHandler(TGuiMessage* message) {
    for (TControlBehaviour* behaviour : mBehaviours) behaviour->EventHandler(message);
    switch (message->GetMessageID()) {
    case TGuiMessage::MayFocusMove:
    case TGuiMessage::FocusLost:
    case TGuiMessage::FocusGained:
    case TGuiMessage::BlendColourChanged:
    case 35:
    case TGuiMessage::SizeChanged:
    case TGuiMessage::RotationChanged: return true;
    case TGuiMessage::SetFlag: {
        auto* flag = static_cast<old::TGuiFlagMessage*>(message);
        // Showing is refused under an invisible parent or while hidden, yet the message counts as
        // handled. Clearing the flag is not refused here.
        if (flag->SettingThisFlagP(CF_Visible) &&
            ((mParent && !mParent->CheckFlag(CF_Visible)) || CheckFlag(CF_Hidden)))
            return true;
        if (flag->SettingP())
            mFlags |= flag->Flag();
        else
            mFlags &= ~flag->Flag();
        old::TGuiFlagMessage changed(TGuiMessage::FlagChanged, this, flag->Flag(), flag->SettingP());
        // Goes through the virtual handler so that a container can pass a visibility change on to
        // its children. It is sent even if the flag already had that value.
        EventHandler(&changed);
        return true;
    }
    case TGuiMessage::FlagChanged: {
        auto* flag = static_cast<old::TGuiFlagMessage*>(message);
        // Hiding also clears visibility, and unhiding restores it only under a visible parent. The
        // nested request does not come back here, since a change of CF_Visible matches neither
        // branch.
        if (flag->SettingThisFlagP(CF_Hidden) && CheckFlag(CF_Visible))
            SetFlag(CF_Visible, false);
        else if (flag->ClearingThisFlagP(CF_Hidden) && (!mParent || mParent->CheckFlag(CF_Visible)))
            SetFlag(CF_Visible, true);
        if (flag->ChangingThisFlagP(CF_Clipped)) PerformClip();
        return true;
    }
    default: return mParent ? mParent->EventHandler(message) : true;
    }
}

void TControl::OnMouseDrag(int, const TVector2&) {}
void TControl::OnMouseEndDrag(int) {}

void TControl::SetPosition(float x, float y) { SetPosition(x, y, mPosition.z); }

void TControl::SetPosition(float x, float y, float z) {
    // Whole units only: 10.7 becomes 10 and -0.5 becomes -1, while z is kept as given.
    mPosition.Set(std::floor(x), std::floor(y), z);
    UpdateControlTrans();
}

void TControl::SetScale(float x, float y) {
    mScale.Set(x, y);
    UpdateControlTrans();
}

void TControl::SetOriginInParent(float x, float y) {
    mOrigin.Set(x, y);
    UpdateControlTrans();
}

// The transform is updated before the message, so a SizeChanged handler already sees the new
// placement.
void TControl::SetSize(float width, float height, bool quiet) {
    mClip = TClipRegion(TVector2(0.0f, 0.0f), TVector2(width, height));
    UpdateControlTrans();
    if (!quiet) SendSelf(TGuiMessage::SizeChanged);
}

void TControl::SetPivotPoint(float x, float y) {
    mPivot.Set(x, y);
    // The local clip stays anchored at zero with the same size; the pivot takes effect only in the
    // transform.
    mClip = TClipRegion(TVector2(0.0f, 0.0f), mClip.Size());
    UpdateControlTrans();
    SendSelf(TGuiMessage::SizeChanged);
}

void TControl::SetRotation(float radians) {
    mRotation = radians;
    UpdateControlTrans();
    SendSelf(TGuiMessage::RotationChanged);
}

void TControl::SetBlendColour(TPackColour colour) {
    mBlendColour = colour;
    SendSelf(TGuiMessage::BlendColourChanged);
}

// This is a request; a caller that depends on the result has to read it back with CheckFlag.
void TControl::SetFlag(TControlFlags flag, bool on) {
    old::TGuiFlagMessage message(TGuiMessage::SetFlag, this, flag, on);
    EventHandler(&message);
}

// The pointer is followed on every message and update, so it must not be null; Terminate frees it.
void TControl::AddBehaviour(TControlBehaviour* behaviour) { mBehaviours.push_back(behaviour); }

bool TControl::IsDescendantOf(const TControl* ancestor) const {
    for (const TControl* p = mParent; p; p = p->mParent)
        if (p == ancestor) return true;
    return false;
}

void TControl::ApplySettingsFromCSBFile(const char* fileName) {
    TResource* resource = GetResourceManager().GetResource(fileName, 0);
    if (!resource) return;
    // Only a settings file is applied, whatever else the name maps to.
    if (resource->GetFactory() == &TSettingsFile::mFactory) {
        TSettings* top = static_cast<TSettingsFile*>(resource)->TopLevelSettings();
        if (top) ApplySettings(*top);
    }
    // Released only after the block has been applied, and also when the resource is of another
    // kind.
    resource->ReleaseRef(nullptr);
}

// Outlines the clip left after the parent's cut, not the control's full box.
void TControl::Debug_DrawControlBounds() {
    if (!CheckFlag(CF_Visible)) return;
    const TRectangle& r = mWorldClip.Rect();
    float l = std::trunc(r.XMin), t = std::trunc(r.YMin), rt = std::trunc(r.XMax), b = std::trunc(r.YMax);
    const uint32_t colour = 0x80FF0000u;
    THWLine::DrawLineScaled(TVector3(l, t, 0), TVector3(rt, t, 0), colour);
    THWLine::DrawLineScaled(TVector3(rt, t, 0), TVector3(rt, b, 0), colour);
    THWLine::DrawLineScaled(TVector3(rt, b, 0), TVector3(l, b, 0), colour);
    THWLine::DrawLineScaled(TVector3(l, b, 0), TVector3(l, t, 0), colour);
}

} // namespace tngui

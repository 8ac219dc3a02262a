#pragma once
// tngui::TControl: the base of every tngui control: name, flags, placement
// (position, scale, pivot, origin in the parent, rotation), size as a local
// clip region, the world transform and world clip region derived from them,
// blend colour, tool tip, attached behaviours and the creator that made it.
// Every change of state goes through EventHandler; what a control does not
// consume travels up to its parent.
#include <cstdint>

#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Maths/ColourPack.h"
#include "TarnBase/Maths/Matrix4.h"
#include "TarnBase/Maths/Rectangle.h"
#include "TarnBase/Maths/Vector.h"
#include "TarnGUI/tngui/Messages.h"

class TLightingBase;
class T2DWorld;
class TSpriteFactory;

namespace tngui {

class TSettings;
class TControlBehaviour;
class TControlFactory_I;
typedef TString TText;

enum : TControlFlags {
    CF_Visible = 0x01,
    CF_Clipped = 0x02,
    CF_Hidden = 0x04,
    CF_DeletePending = 0x10,
    CF_NoFocus = 0x20,
    CF_AutoCreated = 0x40,
};

// An axis-aligned rectangle; set from two corners, every coordinate is
// snapped down (toward zero) to a multiple of 1/1024.
class TClipRegion {
public:
    TClipRegion() : mRect(TRectangle::Null) {}
    explicit TClipRegion(const TRectangle& rect) : mRect(rect) {}
    TClipRegion(const TVector2& minimum, const TVector2& maximum);

    const TRectangle& Rect() const { return mRect; }
    TRectangle& Rect() { return mRect; }
    TVector2 Size() const { return mRect.GetSize(); }
    float Width() const { return mRect.GetWidth(); }
    float Height() const { return mRect.GetHeight(); }
    bool IsEmpty() const { return mRect.XMax <= mRect.XMin || mRect.YMax <= mRect.YMin; }

    static float Snap(float value);

private:
    TRectangle mRect;
};

class TControl : public TBaseAllocator {
public:
    typedef old::TGuiMessage TGuiMessage;

    // The blend colour in force while a container draws its children.
    static TPackColour ms_CurrentBlendColour;
    // Radians of one degree, as the settings convert them.
    static constexpr float Pi = 3.14159274f;

    TControl();
    TControl(const TControl&) = default;
    TControl& operator=(const TControl&) = default;

    // Virtual operations, in slot order.
    virtual ~TControl();
    virtual void Initialise(const char* name, TControl* parent);
    virtual void Terminate();
    virtual void ApplySettings(const TSettings& settings);
    virtual void RenderControl(const TLightingBase* lighting, const T2DWorld* world, TSpriteFactory* factory);
    virtual void Update();
    virtual bool PerformClip();
    virtual TControl* PointOver(const TVector2& point);
    virtual void UpdateControlTrans();
    virtual bool EventHandler(TGuiMessage* message);
    virtual void OnMouseDrag(int button, const TVector2& point);
    virtual void OnMouseEndDrag(int button);
    virtual bool IsContainer() const { return false; }

    // Placement; each setter ends with UpdateControlTrans.
    void SetPosition(float x, float y);
    void SetPosition(const TVector2& p) { SetPosition(p.x, p.y); }
    void SetPosition(float x, float y, float z);
    void SetPosition(const TVector3& p) { SetPosition(p.x, p.y, p.z); }
    void SetScale(float x, float y);
    void SetScale(const TVector2& s) { SetScale(s.x, s.y); }
    void SetOriginInParent(float x, float y);
    void SetOriginInParent(const TVector2& o) { SetOriginInParent(o.x, o.y); }
    void SetSize(float width, float height, bool quiet);
    void SetSize(const TVector2& size, bool quiet) { SetSize(size.x, size.y, quiet); }
    void SetPivotPoint(float x, float y);
    void SetPivotPoint(const TVector2& p) { SetPivotPoint(p.x, p.y); }
    void SetRotation(float radians);
    void SetBlendColour(TPackColour colour);
    TPackColour BlendColour() const { return mBlendColour; }

    const TText& Name() const { return mName; }
    TControl* Parent() { return mParent; }
    const TControl* Parent() const { return mParent; }
    const TVector3& Position() const { return mPosition; }
    TVector2 Position2D() const { return TVector2(mPosition.x, mPosition.y); }
    const TVector2& Scale() const { return mScale; }
    TVector2 Size() const { return mClip.Size(); }
    const TClipRegion& ClipRegion() const { return mClip; }
    const TClipRegion& WorldClipRegion() const { return mWorldClip; }
    const TMatrix4& WorldTrans() const { return mWorldTrans; }
    const TVector2& OriginInParent() const { return mOrigin; }
    const TVector2& PivotPoint() const { return mPivot; }
    float Rotation() const { return mRotation; }

    // Flags: requests go through the handler, which may refuse them.
    void SetFlag(TControlFlags flag, bool on);
    void Show(bool show) { SetFlag(CF_Visible, show); }
    void SetHidden(bool hidden) { SetFlag(CF_Hidden, hidden); }
    bool CheckFlag(TControlFlags flag) const { return (mFlags & flag) != 0; }
    bool IsHidden() const { return CheckFlag(CF_Hidden); }
    TControlFlags Flags() const { return mFlags; }

    const TText& GetToolTip() const { return mToolTip; }
    void GetToolTip(TText& out) const { out = mToolTip; }
    void SetToolTip(const char* text) { mToolTip = text; }

    void SetFactory(const TControlFactory_I* factory) { mFactory = const_cast<TControlFactory_I*>(factory); }
    TControlFactory_I* Factory() const { return mFactory; }

    // The control owns the behaviour from now on.
    void AddBehaviour(TControlBehaviour* behaviour);
    const TLibVector<TControlBehaviour*>& Behaviours() const { return mBehaviours; }

    // A strict descendant: a control is not its own.
    bool IsDescendantOf(const TControl* ancestor) const;

    // Loads a tngui settings file by name and applies its top-level block.
    void ApplySettingsFromCSBFile(const char* fileName);

    // Sends a plain message of that code from this control to itself.
    bool SendSelf(TGuiMessage::GuiMessageID code);

protected:
    virtual void SetWorldTrans(const TMatrix4& matrix) { mWorldTrans = matrix; }
    // The clip region carried through the world transform: the bounding box
    // of its corners, each side floored.
    TRectangle TransformedClip() const;

private:
    void Debug_DrawControlBounds();

    TText mName;
    TControlFlags mFlags = CF_Clipped;
    TVector3 mPosition{0.0f, 0.0f, 0.0f};
    TVector2 mScale{1.0f, 1.0f};
    TVector2 mOrigin{0.0f, 0.0f};
    TVector2 mPivot{0.0f, 0.0f};
    TMatrix4 mWorldTrans;
    TControl* mParent = nullptr;
    TClipRegion mClip;
    TClipRegion mWorldClip;
    TPackColour mBlendColour{0xFFFFFFFFu};
    TText mToolTip;
    float mRotation = 0.0f;
    TLibVector<TControlBehaviour*> mBehaviours;
    TControlFactory_I* mFactory = nullptr;
};

// Packs a colour of fractions as the controls do: each channel times
// 255.499, rounded to the nearest, alpha 255.
TPackColour PackColour(float red, float green, float blue);
// Each channel of a times the same channel of b over 255, rounded.
TPackColour MulColour(TPackColour a, TPackColour b);

} // namespace tngui

#pragma once
// TControlGroup: a control that owns its children (deleted with it), draws
// them once after itself (the control's own drawing, with its blend colour)
// and hit-tests them front to back. TScrollRegion: a group
// whose children scroll inside it by whole pixels, the scroll position
// easing towards a target that the mouse wheel moves.
#include "TarnGUI/Framework/Control.h"

class TControlGroup : public TControl {
public:
    TControlGroup();
    ~TControlGroup() override;
    TControlGroup(const TControlGroup&) = delete;
    TControlGroup& operator=(const TControlGroup&) = delete;

    // Null while invisible or outside the clip rectangle (edges inside);
    // else the last child that answers, else the group.
    TControl* GetPointOver(TVector2& point) override;
    // The control's own settings, the size the record gives (if any), then
    // the children's records from the same one.
    void ApplySettings(TControlSettings* settings) override;
    using TControl::SetSize;
    void SetSize(const TVector2& size) override;
    virtual void DeleteChildren();
};

class TScrollRegion : public TControlGroup {
public:
    void Update() override;
    bool EventHandler(TGuiMessage* message) override;
    // Moves the control into the region, keeping where it is on screen.
    void AddControl(TControl* control) override;
    void SetHidden(bool hidden) override;
    void DeleteChildren() override;

    // x to the right, y upwards (the content moves down).
    void ScrollBy(float x, float y);
    void SnapToTarget();
    bool IsAtEnd() const { return mPosition.y >= mBottom; }
    void RecomputeLimits();
    void ApplyScroll(const TVector2& oldPosition);

    const TVector2& GetPosition() const { return mPosition; }
    const TVector2& GetTarget() const { return mTarget; }
    float GetTop() const { return mTop; }
    float GetBottom() const { return mBottom; }

private:
    void Clamp(TVector2& value) const;

    float mLeft = 0.0f, mTop = 0.0f, mRight = 0.0f, mBottom = 0.0f;
    TVector2 mPosition{0.0f, 0.0f};
    TVector2 mTarget{0.0f, 0.0f};
};

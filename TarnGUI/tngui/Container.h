#pragma once
// tngui::TContainer: a control with children in drawing order (first at the
// back). It builds children from settings through the control manager's
// creators, and passes settings, updates, drawing, transforms, hit tests
// and visibility, colour and rotation changes on to them. It owns only the
// children it created from settings (auto-created, flag 0x40).
#include "TarnGUI/tngui/Control.h"

namespace tngui {

class TContainer : public TControl {
public:
    TContainer() = default;
    TContainer(const TContainer&) = default;
    TContainer& operator=(const TContainer&) = default;
    ~TContainer() override;

    void Terminate() override;
    void ApplySettings(const TSettings& settings) override;
    void RenderControl(const TLightingBase* lighting, const T2DWorld* world, TSpriteFactory* factory) override;
    void Update() override;
    TControl* PointOver(const TVector2& point) override;
    void UpdateControlTrans() override;
    bool EventHandler(TGuiMessage* message) override;
    bool IsContainer() const override { return true; }

    virtual void AddControl(TControl* control);
    virtual void RemoveControl(TControl* control);
    virtual const TControl* FrontMostControl() const;

    unsigned long ChildCount() const { return static_cast<unsigned long>(mChildren.size()); }
    TControl* ChildControl(unsigned long index) { return mChildren[index]; }
    TControl* ChildControl(const char* name);
    bool Transparent() const { return mTransparent; }
    void SetTransparent(bool transparent) { mTransparent = transparent; }
    void InvalidateContainerIterator() { mChildrenChanged = true; }

protected:
    void BringToFront(TControl* child);
    void SendToBack(TControl* child);
    void MoveBehind(TControl* child, TControl* other, bool after = false);
    void MoveAhead(TControl* child, TControl* other) { MoveBehind(child, other, true); }

private:
    // Index of the child, or -1.
    int IndexOf(const TControl* child) const;

    TLibVector<TControl*> mChildren;
    bool mChildrenChanged = false;
    bool mTransparent = false;
};

} // namespace tngui

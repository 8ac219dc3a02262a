#pragma once
// tngui::TScrollBar: a passive gauge shaped as a scroll bar: a background
// icon, two square end icons and a nine-piece box whose place and length
// along the track show the range its owner gives. tngui::TScrollPane: a
// container whose children scroll when dragged with the left button; its
// extent is the size of the content.
#include "TarnGUI/tngui/Button.h"
#include "TarnGUI/tngui/Container.h"

namespace tngui {

class TScrollBar : public TControl {
public:
    TScrollBar() = default;
    TScrollBar(const TScrollBar&) = delete;
    TScrollBar& operator=(const TScrollBar&) = delete;
    ~TScrollBar() override;

    void Initialise(const char* name, TControl* parent) override;
    void Terminate() override;
    void ApplySettings(const TSettings& settings) override;
    void RenderControl(const TLightingBase* lighting, const T2DWorld* world, TSpriteFactory* factory) override;
    bool EventHandler(TGuiMessage* message) override;

    // Fractions of the track where the box begins and ends.
    void SetBoxProportion(float start, float end);

    TIcon* Background() const { return mBackground; }
    TIcon* Button(int i) const { return mButtons[i]; }
    TBorder* Box() const { return mBox; }

private:
    void RepositionButtons();
    void RepositionBox();
    // The bar's thickness, across its main axis.
    float Thickness() const;

    TIcon* mBackground = nullptr;
    TIcon* mButtons[2] = {nullptr, nullptr};
    TBorder* mBox = nullptr;
    bool mHorizontal = false;
    float mBoxStart = 0.0f;
    float mBoxEnd = 1.0f;
};

class TScrollPane : public TContainer {
public:
    TScrollPane() = default;
    ~TScrollPane() override;

    void ApplySettings(const TSettings& settings) override;
    bool EventHandler(TGuiMessage* message) override;
    void OnMouseDrag(int button, const TVector2& point) override;
    void OnMouseEndDrag(int button) override;

    const TVector2& Extent() const { return mExtent; }
    void SetExtent(const TVector2& extent) { mExtent = extent; }
    const TVector2& Scroll() const { return mScroll; }
    void ScrollTo(const TVector2& scroll);
    void ScrollToTop() { ScrollTo(TVector2(mScroll.x, 0.0f)); }
    void ScrollToBottom() { ScrollTo(TVector2(mScroll.x, mExtent.y - Size().y)); }

private:
    void SetScrollPivot();

    TVector2 mExtent{0.0f, 0.0f};
    TVector2 mScroll{0.0f, 0.0f};
    float mDragResistance = 0.0f;
    bool mDragging = false;
    TVector2 mDragStartPosition{0.0f, 0.0f};
    TVector2 mDragStartScroll{0.0f, 0.0f};
};

} // namespace tngui

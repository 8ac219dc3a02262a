#pragma once
// Scrolling: TScrollInfo is the scrolling state a scrolling control owns
// (the extent of its content, the visible size, the step of one arrow click,
// the element whose scroll offset it moves and at most one vertical and one
// horizontal bar). The target's scroll offset is the only copy of the
// position; SetScroll keeps it inside the extent and tells the bars.
//
// TScrollBar is a track, a thumb and two arrows; TVertScroll and
// THorizScroll lay them out along their axis. A bar scrolls the target
// itself, or, with the generate-messages flag, first offers each movement
// to its parent as a scroll-bar message.
#include "TarnGUI/Controls/Border.h"
#include "TarnGUI/Controls/Icon.h"

class THorizScroll;
class TVertScroll;

class TScrollInfo : public TBaseAllocator {
public:
    TScrollInfo() = default;
    TScrollInfo(const TScrollInfo&) = default;
    TScrollInfo& operator=(const TScrollInfo&) = default;

    void SetTarget(TControl* target) { mTarget = target; }
    TControl* GetTarget() const { return mTarget; }
    void SetVertScroll(TVertScroll* bar) { mVertBar = bar; }
    void SetHorizScroll(THorizScroll* bar) { mHorizBar = bar; }
    TVertScroll* GetVertScroll() const { return mVertBar; }
    THorizScroll* GetHorizScroll() const { return mHorizBar; }

    // Both re-clamp the target's offset; with notify the bars lay
    // themselves out again.
    void SetExtent(TVector2& lower, TVector2& upper, bool notify);
    void GetExtent(TVector2& lower, TVector2& upper) const;
    void SetSize(const TVector2& visible, bool notify);
    TVector2 GetSize() const { return mVisible; }
    // Clamps the offset in place to [lower, upper - visible], the lower
    // bound winning, and applies it; with notify the bars whose axis
    // changed re-place their thumbs.
    void SetScroll(TVector2& offset, bool notify);
    void ScrollRelative(TVector2& delta);
    // The visible window as fractions of the extent along one axis.
    void GetRatios(float* start, float* end, bool vertical) const;

    void SetStepsize(TVector2& step) { mStep = step; }
    TVector2& GetStepsize() { return mStep; }
    void SetHStep(float step) { mStep.x = step; }
    void SetVStep(float step) { mStep.y = step; }
    float GetHStep() const { return mStep.x; }
    float GetVStep() const { return mStep.y; }
    TVector2 GetVertScrollSize() const;
    TVector2 GetHorizScrollSize() const;

private:
    TVector2 Offset() const;
    void NotifyMake();

    TVector2 mLower{0.0f, 0.0f};
    TVector2 mUpper{0.0f, 0.0f};
    TVector2 mVisible{0.0f, 0.0f};
    TVector2 mStep{20.0f, 20.0f};
    THorizScroll* mHorizBar = nullptr;
    TVertScroll* mVertBar = nullptr;
    TControl* mTarget = nullptr;
};

class TScrollBar : public TControl {
public:
    // The bar's own bit of the element flags: offer movements to the parent
    // as messages first.
    static constexpr uint32_t FlagGenerateGuiMessages = 0x100;
    // Flags of the scroll-bar message.
    enum : int { MessageDown = 1, MessageUp = 2, MessageDrag = 4 };

    explicit TScrollBar(bool vertical);
    // The four parts are copied into the copy's own (which take the copy as
    // their parent); the scroll-info pointer is shared.
    TScrollBar(const TScrollBar& other);
    TScrollBar& operator=(const TScrollBar& other);
    ~TScrollBar() override = default;

    TElementType GetElementType() override { return eScrollBar; }
    void VirtualMouseDown(int button) override;
    bool EventHandler(TGuiMessage* message) override;
    void ApplySettings(TControlSettings* settings) override;
    using TControl::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    TVector2 GetSize() override;
    using TControl::SetSize;
    // Fixes the bar's size; its length no longer follows the visible size.
    void SetSize(const TVector2& size) override;
    // Lays out every part, sizes and places the thumb, places the thumb.
    virtual void Make() = 0;
    virtual void SetBarSize() = 0;
    virtual void SetBarPos() = 0;

    void SetScrollInfo(TScrollInfo* info) { mScrollInfo = info; }
    TScrollInfo* GetScrollInfo() const { return mScrollInfo; }
    bool IsVertical() const { return mVertical; }
    bool GeneratesGuiMessages() const { return IsFlag(FlagGenerateGuiMessages); }
    void SetGenerateGuiMessages(bool on) { SetFlag(FlagGenerateGuiMessages, on); }
    bool HasExplicitSize() const { return mExplicitSize; }

    TBorder& GetThumb() { return mThumb; }
    TBorder& GetTrack() { return mTrack; }
    TIcon& GetFirstArrow() { return mFirstArrow; }
    TIcon& GetSecondArrow() { return mSecondArrow; }

protected:
    // Along the bar (a) and across it (c): x and y for a horizontal bar, y
    // and x for a vertical one.
    float Along(const TVector2& v) const { return mVertical ? v.y : v.x; }
    float Across(const TVector2& v) const { return mVertical ? v.x : v.y; }
    TVector2 Make2(float along, float across) const {
        return mVertical ? TVector2(across, along) : TVector2(along, across);
    }
    // The bar's length: its own when its size was fixed, else the visible size.
    float Length();
    void LayOut();
    void SizeThumb();
    void PlaceThumb();

    TBorder mThumb;
    TBorder mTrack;
    TIcon mFirstArrow;
    TIcon mSecondArrow;
    TScrollInfo* mScrollInfo = nullptr;
    bool mVertical;
    bool mExplicitSize = false;

private:
    bool OfferToParent(int flags, float distance);
    void AdoptParts(const TScrollBar& other);
};

class TVertScroll : public TScrollBar {
public:
    TVertScroll() : TScrollBar(true) {}
    TCSType GetSettingsType() override { return eCSVertScroll; }
    void Make() override { LayOut(); }
    void SetBarSize() override { SizeThumb(); }
    void SetBarPos() override { PlaceThumb(); }
};

class THorizScroll : public TScrollBar {
public:
    THorizScroll() : TScrollBar(false) {}
    TCSType GetSettingsType() override { return eCSHorizScroll; }
    void Make() override { LayOut(); }
    void SetBarSize() override { SizeThumb(); }
    void SetBarPos() override { PlaceThumb(); }
};

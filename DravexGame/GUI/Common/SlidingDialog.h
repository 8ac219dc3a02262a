#pragma once
// SlidingDialog: the base of the in-game dialogs. It does not appear or
// vanish at once: it slides in from the screen edge nearest its anchor,
// rests, and slides back out, 300 ms each way on the real-time timer (so it
// moves while the game is paused). A slide can be reversed half-way; clicks
// pass through a dialog that is closing.
#include "TarnBase/General/Time.h"
#include "TarnGUI/Controls/Dialog.h"

class SlidingDialog : public TDialog {
public:
    enum : int32_t { SlideClosed = 0, SlideOpening = 1, SlideOpen = 2, SlideClosing = 3 };

    SlidingDialog();
    ~SlidingDialog() override = default;

    void Update() override;
    // No hit while closed or closing.
    TControl* GetPointOver(TVector2& point) override;
    // While moving, the slide offset (whole pixels) before the parent's.
    void SetWorldTrans(const TMatrix4& matrix) override;
    // At once, without a slide: hidden is closed, shown is open.
    void SetHidden(bool hidden) override;
    void SetSoundName(const TText& name) override;

    // false opens, true closes.
    virtual void Slide(bool hide);
    // Displacement as a fraction of the dialog's size out of its edge.
    virtual void SetSlideOffset(float fraction);
    virtual void OnSlideFinished();

    int32_t GetSlideState() const { return mSlideState; }
    const TVector2& GetSlideDirection() const { return mSlideDirection; }
    const TVector2& GetSlideOffset() const { return mSlideOffset; }
    TTime GetSlideStart() const { return mSlideStart; }
    TTime GetSlideEnd() const { return mSlideEnd; }

protected:
    static TTime Now();
    // Keeps the dialog where it is while the movement turns round.
    void Reverse(int32_t durationMs, TTime now);
    static void PlaySound(TSfxProperties* sound);

    TSfxProperties* mAppearEndSound = nullptr;
    TSfxProperties* mDisappearBeginSound = nullptr;
    int32_t mSlideState;
    TTime mSlideStart{0};
    TTime mSlideEnd{0};
    int32_t mOpenDuration = 300;
    int32_t mCloseDuration = 300;
    TVector2 mSlideDirection{0.0f, 0.0f};
    TVector2 mSlideOffset{0.0f, 0.0f};
};

#pragma once
// tngui::TButton: a push button showing one of four images (normal,
// pressed, highlighted, disabled) through a child icon, hit where its image
// is opaque, following the mouse while held; on release over it, it sends a
// button-click message and, when it has one, an action message.
// tngui::TBorder: a nine-piece frame cut from one image, whose corners keep
// their pixel size while the edges and the middle stretch.
#include "TarnGUI/tngui/Icon.h"

namespace tngui {

class TButton : public TControl {
public:
    enum TState : int32_t { Normal = 0, Pressed = 1, Highlighted = 2, Disabled = 3 };
    static constexpr int NumStates = 4;
    // Image name suffixes, by state.
    static const char texNameSuffices[NumStates + 1];

    TButton() = default;
    TButton(const TButton&) = delete;
    TButton& operator=(const TButton&) = delete;
    ~TButton() override;

    void Initialise(const char* name, TControl* parent) override;
    void Terminate() override;
    void ApplySettings(const TSettings& settings) override;
    void RenderControl(const TLightingBase* lighting, const T2DWorld* world, TSpriteFactory* factory) override;
    TControl* PointOver(const TVector2& point) override;
    void UpdateControlTrans() override;
    bool EventHandler(TGuiMessage* message) override;
    void OnMouseDrag(int button, const TVector2& point) override;
    void OnMouseEndDrag(int button) override;

    virtual void SetEnabled(bool enabled);
    virtual void SetImages(const TText& stem);
    // Buttons of this family play no sounds.
    virtual void SetSoundName(const TText&) {}

    void SetImageSet(TImageSet* set);
    void SetImageSet(const TText& name);
    void SetPressed(bool pressed);
    void SetVisibleState(TState state);
    bool IsPressed() const { return mState == Pressed; }
    bool IsEnabled() const { return mState != Disabled; }
    TState State() const { return mState; }
    TState VisibleState() const { return mVisibleState; }
    const TText& GetAction() const { return mAction; }
    void SetAction(const char* action) { mAction = action; }
    bool SizedToIcon() const { return mSizedToIcon; }
    void SetSizedToIcon(bool sized) { mSizedToIcon = sized; }
    TIcon* Icon() const { return mIcon; }

protected:
    virtual void UpdateIcon();

private:
    void SetBothStates(TState state);

    TState mState = Normal;
    TState mVisibleState = Normal;
    bool mSizedToIcon = true;
    bool mToggleButton = false;
    TIcon* mIcon = nullptr;
    TText mAction;
    int32_t mImageIndex[NumStates] = {0, 0, 0, 0};
};

class TBorder : public TControl {
public:
    static constexpr int NumPieces = 9;
    static const char* const PieceNames[NumPieces];

    TBorder() = default;
    TBorder(const TBorder&) = delete;
    TBorder& operator=(const TBorder&) = delete;
    ~TBorder() override;

    void Initialise(const char* name, TControl* parent) override;
    void Terminate() override;
    void ApplySettings(const TSettings& settings) override;
    void RenderControl(const TLightingBase* lighting, const T2DWorld* world, TSpriteFactory* factory) override;
    void UpdateControlTrans() override;
    bool EventHandler(TGuiMessage* message) override;

    void SetImageSet(TImageSet* set);
    void SetImageSet(const TText& name);
    void SetMiddleRect(const TRectangle& rect) { mInner = rect; }
    const TRectangle& MiddleRect() const { return mInner; }
    TIcon* MiddleIcon() const { return mPieces[4]; }
    TIcon* Piece(int index) const { return mPieces[index]; }
    void Create(const TText& imageName);

private:
    void LayOut();

    TImageSet* mImageSet = nullptr;
    TIcon* mPieces[NumPieces] = {};
    TRectangle mInner = TRectangle::Null;
    TVector2 mImageSize{0.0f, 0.0f};
};

} // namespace tngui

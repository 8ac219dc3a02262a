#pragma once
// TColourPicker: a colour swatch inside a bordered button; clicking it opens
// the system's colour dialog, and a colour chosen there becomes the
// picker's colour and is reported with a TGuiColourPickerMessage. All
// pickers share one table of 16 custom colours for the whole run.
#include <cstdint>

#include "TarnBase/Maths/Colour.h"
#include "TarnGUI/Controls/Border.h"

class TTexture;

class TColourPicker : public TControl {
public:
    static constexpr int kSwatchSize = 8;
    static constexpr int kNumCustomColours = 16;

    TColourPicker();
    TColourPicker(const TColourPicker&) = delete;
    TColourPicker& operator=(const TColourPicker&) = delete;
    ~TColourPicker() override;

    TElementType GetElementType() override { return eColourPicker; }
    TCSType GetSettingsType() override { return eCSColourPicker; }
    bool EventHandler(TGuiMessage* message) override;
    using TControl::Initialize;
    void Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) override;
    void ApplySettings(TControlSettings* settings) override;

    void SetColour(const TColour& colour);
    TColour GetColour() const { return mColour; }
    TBorder& GetFrame() { return mFrame; }
    TTexture* GetSwatch() const { return mSwatch; }
    static uint32_t* GetCustomColours();

private:
    void ShowColour();

    TBorder mFrame;
    TColour mColour{1.0f, 1.0f, 1.0f};
    TTexture* mSwatch = nullptr;
};

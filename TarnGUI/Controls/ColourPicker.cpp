/*
 * Keeps a colour, paints it into a small texture shown in the middle of a button frame, and lets
 * the user change it through the Windows colour dialog. SetColour and an accepted dialog both go
 * through ShowColour, which refills the same texture. Only a choice made in the dialog is reported
 * to the parent.
 */
#include "TarnGUI/Controls/ColourPicker.h"

#include "Middleware/TarnGraphics/Texture.h"
#include "Platform/Win32/windows.h"
#include "TarnGUI/Controls/Static.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "TarnGUI/Framework/Settings/ValueControlSettings.h"

uint32_t* TColourPicker::GetCustomColours() {
    // The table is static because the dialog writes the user's custom colours back into it, and
    // they must outlast the call.
    static uint32_t colours[kNumCustomColours] = {};
    return colours;
}

TColourPicker::TColourPicker() : mSwatch(TTextureUtils::CreateBlank(kSwatchSize, kSwatchSize)) {
    TTextureUtils::Clear(mSwatch, TPackColour(0, 0, 0, 255));
}

TColourPicker::~TColourPicker() {
    if (mSwatch) mSwatch->ReleaseRef();
}

void TColourPicker::Initialize(TGuiElement* parent, TGuiController* controller, const TText& name, bool addToParent) {
    TControl::Initialize(parent, controller, name, addToParent);
    mFrame.Initialize(this, controller, "Button", true);
}

void TColourPicker::ApplySettings(TControlSettings* settings) {
    TControl::ApplySettings(settings);
    ApplyChildSettings(settings);
    if (auto* picker = dynamic_cast<TCSColourPicker*>(settings)) SetColour(picker->mColour);
}

void TColourPicker::SetColour(const TColour& colour) {
    mColour = colour;
    ShowColour();
}

void TColourPicker::ShowColour() {
    TTextureUtils::Clear(mSwatch, TStatic::OpaqueColour(mColour));
    mFrame.GetMiddle().Create(mSwatch, TVector2(0, 0), TVector2(0, 0), TVector2(0, 0), TVector2(1, 1));
}

bool TColourPicker::EventHandler(TGuiMessage* message) {
    if (message->GetMessageID() != TGuiMouseClickMessage::Type ||
        !static_cast<TGuiMouseClickMessage*>(message)->IsVia(&mFrame))
        return true;
    CHOOSECOLORA choice{};
    choice.lStructSize = 36;
    // The cast cuts the fraction off, so 0.5 becomes 127 and would come back as about 0.498. RGB
    // keeps one byte per channel, so components belong in the range 0 to 1.
    choice.rgbResult = RGB(static_cast<int>(mColour.r * 255.0f), static_cast<int>(mColour.g * 255.0f),
                           static_cast<int>(mColour.b * 255.0f));
    choice.lpCustColors = reinterpret_cast<COLORREF*>(GetCustomColours());
    choice.Flags = CC_RGBINIT | CC_FULLOPEN | CC_SOLIDCOLOR;
    // Cancelling returns zero, which leaves the colour as it was and sends no message.
    if (ChooseColorA(&choice)) {
        const float scale = 1.0f / 255.0f;
        mColour = TColour(GetRValue(choice.rgbResult) * scale, GetGValue(choice.rgbResult) * scale,
                          GetBValue(choice.rgbResult) * scale);
        ShowColour();
        TGuiColourPickerMessage chosen(this);
        if (mParent) mParent->EventHandler(&chosen);
    }
    return false;
}

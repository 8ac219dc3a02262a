#pragma once
// Settings of dialogs (TCSDialog: frame flags, size, extent, focus names,
// title bar and background) and of the dialog manager, which keeps the
// dialog fields but reads only the common section.
#include <cstdint>

#include "TarnBase/Maths/Vector.h"
#include "TarnGUI/Framework/Settings/ControlSettings.h"

class TCSDialog : public TControlSettings {
public:
    // The bits of the dialog flag word.
    enum : uint32_t {
        eTitleBar = 0x1,
        eCloseBox = 0x2,
        eLowerIcon = 0x4,
        eTitle = 0x8,
        eResizable = 0x10,
        eVertScroll = 0x20,
        eHorizScroll = 0x40,
        eCoolTitle = 0x80,
        eMinimizer = 0x100,
        eBackground = 0x200,
        eDefaultFlags = 0x30F,
    };

    TCSDialog() = default;
    TCSDialog(const TCSDialog&) = default;
    TCSDialog& operator=(const TCSDialog&) = default;

    ~TCSDialog() override = default;
    bool Read(TAsciiInFilter& in) override;
    bool Write(TAsciiOutFilter& out) override;
    TCSType GetType() const override { return eCSDialog; }
    void SetupDefaults(TCSType parentType) override;
    void CSCopy(const TControlSettings* source) override;

    // Flags = (flags without the mask bits) exclusive-or value.
    void SetFlags(uint32_t mask, uint32_t value) { mDialogFlags = (mDialogFlags & ~mask) ^ value; }

    static constexpr const char* kNoShortName = "NoShortName";

    // Fields start at the dialog defaults, so that a dialog manager, which
    // never sets them, still holds defined values.
    bool mCompressed = false;
    bool mCompressedGiven = false;
    bool mSizeGiven = false;
    bool mExtentGiven = false;
    bool mSizeFromBackground = false;
    TVector2 mSize{0.0f, 0.0f};
    float mExtent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t mDialogFlags = eDefaultFlags;
    TText mDefaultKeyFocus;
    TText mDefaultScrollFocus;
    TText mShortName{kNoShortName};
    bool mManaged = true;
    float mTitleBarHeight = 20.0f;
    float mTitleBarOffset = 0.0f;
    TText mImageSetName{"Everything.is"};
    bool mSuppressTitleBarFunctions = false;
    TText mBackground{"gamedialogbg"};

protected:
    // Copies the common record and the dialog fields of a dialog source.
    void CopyDialog(const TControlSettings* source);

private:
    void WriteFlagLines(TAsciiOutFilter& out) const;
};

// Reads only the common section; writes the dialog section too, which a
// later read skips.
class TCSDialogManager : public TCSDialog {
public:
    TCSDialogManager() = default;
    TCSDialogManager(const TCSDialogManager&) = default;
    TCSDialogManager& operator=(const TCSDialogManager&) = default;

    ~TCSDialogManager() override = default;
    bool Read(TAsciiInFilter& in) override { return TControlSettings::Read(in); }
    TCSType GetType() const override { return eCSDialogManager; }
    void SetupDefaults(TCSType parentType) override { TControlSettings::SetupDefaults(parentType); }
    void CSCopy(const TControlSettings* source) override { CopyDialog(source); }
};

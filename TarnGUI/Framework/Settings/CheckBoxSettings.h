/*
 * Declares the check box's record on top of the common one. Copying is memberwise, with the base
 * part going through TControlSettings::operator=, so a new field is copied without further code
 * but must be added to Read and Write by hand.
 */
#pragma once
// Settings of the check box: its two images, its state and its label.
#include "TarnGUI/Framework/Settings/ControlSettings.h"

class TCSCheckBox : public TControlSettings {
public:
    TCSCheckBox() = default;
    TCSCheckBox(const TCSCheckBox&) = default;
    TCSCheckBox& operator=(const TCSCheckBox&) = default;

    ~TCSCheckBox() override = default;
    bool Read(TAsciiInFilter& in) override;
    bool Write(TAsciiOutFilter& out) override;
    TCSType GetType() const override { return eCSCheckBox; }
    void SetupDefaults(TCSType parentType) override;
    void CSCopy(const TControlSettings* source) override;

    static constexpr const char* kUncheckedImage = "checkbox_O.tga";
    static constexpr const char* kCheckedImage = "checkbox_I.tga";

    TText mUncheckedImage;
    TText mCheckedImage;
    TText mLabel;
    int mState = 0;
};

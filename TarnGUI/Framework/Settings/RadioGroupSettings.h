#pragma once
// Settings of the radio group: how many boxes it has, which one is checked
// (-1 for none) and whether one always has to be.
#include "TarnGUI/Framework/Settings/ControlSettings.h"

class TCSRadioGroup : public TControlSettings {
public:
    TCSRadioGroup() = default;
    TCSRadioGroup(const TCSRadioGroup&) = default;
    TCSRadioGroup& operator=(const TCSRadioGroup&) = default;

    ~TCSRadioGroup() override = default;
    bool Read(TAsciiInFilter& in) override;
    bool Write(TAsciiOutFilter& out) override;
    TCSType GetType() const override { return eCSRadioGroup; }
    void SetupDefaults(TCSType parentType) override;
    void CSCopy(const TControlSettings* source) override;

    int mNumBoxes = 0;
    int mCurrentChecked = -1;
    bool mAlwaysOne = true;
};

#pragma once
// Settings of the track bars (plain and UV): the size, the needle's images
// and offset, the range of values and of needle positions, the value, and
// whether it is vertical or editable. A "UVTrackBar" block is read into
// these settings too, whose type is then "TrackBar".
#include "TarnBase/Maths/Vector.h"
#include "TarnGUI/Framework/Settings/ControlSettings.h"

class TCSTrackBar : public TControlSettings {
public:
    TCSTrackBar() = default;
    TCSTrackBar(const TCSTrackBar&) = default;
    TCSTrackBar& operator=(const TCSTrackBar&) = default;

    ~TCSTrackBar() override = default;
    bool Read(TAsciiInFilter& in) override;
    bool Write(TAsciiOutFilter& out) override;
    TCSType GetType() const override { return eCSTrackBar; }
    bool CheckType(TCSType type) const override { return type == eCSTrackBar || type == eCSControl; }
    void SetupDefaults(TCSType parentType) override;
    void CSCopy(const TControlSettings* source) override;

    TVector2 mSize{256.0f, 16.0f};
    TVector2 mNeedleOffset{8.0f, 8.0f};
    float mMinPos = 0.0f;
    float mMaxPos = 256.0f;
    TText mImageSetName;
    TText mNeedleButtonNameStem{"dragbox_"};
    TText mBackgroundIconName{"titlebar.tga"};
    int mVertical = 0;
    int mMin = 0;
    int mMax = 100;
    int mValue = 25;
    bool mEditable = false;
};

#pragma once
// Settings of the two icon controls: TCSSimpleIcon (a picture of an image
// set, or a texture, of a given size) and TCSIcon (a texture drawn in a
// rectangle from a UV rectangle).
#include "TarnBase/Maths/Vector.h"
#include "TarnGUI/Framework/Settings/ControlSettings.h"

class TCSSimpleIcon : public TControlSettings {
public:
    TCSSimpleIcon() = default;
    TCSSimpleIcon(const TCSSimpleIcon&) = default;
    TCSSimpleIcon& operator=(const TCSSimpleIcon&) = default;

    ~TCSSimpleIcon() override = default;
    bool Read(TAsciiInFilter& in) override;
    bool Write(TAsciiOutFilter& out) override;
    TCSType GetType() const override { return eCSSimpleIcon; }
    void SetupDefaults(TCSType parentType) override;
    void CSCopy(const TControlSettings* source) override;

    TVector2 mSize{0.0f, 0.0f};
    bool mSizeGiven = false;
    TText mImage;
    TText mImageSetName;
    bool mUseHitTestMap = true;
};

class TCSIcon : public TControlSettings {
public:
    TCSIcon() = default;
    TCSIcon(const TCSIcon&) = default;
    TCSIcon& operator=(const TCSIcon&) = default;

    ~TCSIcon() override = default;
    bool Read(TAsciiInFilter& in) override;
    bool Write(TAsciiOutFilter& out) override;
    TCSType GetType() const override { return eCSIcon; }
    void SetupDefaults(TCSType parentType) override;
    void CSCopy(const TControlSettings* source) override;

    // Both stored as x1, y1, x2, y2.
    float mRectangle[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float mUVRectangle[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    TText mImage;
};

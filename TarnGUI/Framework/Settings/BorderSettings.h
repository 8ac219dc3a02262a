/*
 * Both classes are plain records with public fields that controls can read directly. SetupDefaults
 * fills a record for a given parent type, Read lays the stored lines over it, Write puts it out
 * again, and CSCopy takes over a whole record of the same class. The boolean fields mostly say
 * which optional lines Write produces.
 */
#pragma once
// Settings of the two frame controls: TCSBorder (a nine-piece panel from
// one texture, or a pane and a separate border texture) and TCSBorderRegion
// (an eight-piece frame around a pane).
#include "TarnBase/Maths/Rectangle.h"
#include "TarnBase/Maths/Vector.h"
#include "TarnGUI/Framework/Settings/ControlSettings.h"

class TCSBorder : public TControlSettings {
public:
    TCSBorder() = default;
    TCSBorder(const TCSBorder&) = default;
    TCSBorder& operator=(const TCSBorder&) = default;

    ~TCSBorder() override = default;
    bool Read(TAsciiInFilter& in) override;
    bool Write(TAsciiOutFilter& out) override;
    TCSType GetType() const override { return eCSBorder; }
    void SetupDefaults(TCSType parentType) override;
    void CSCopy(const TControlSettings* source) override;

    // Makes Write put out the "Image=" line and the flag's own line. It does not rule out a
    // separate border image: the colour picker defaults set both flags.
    bool mSingleTextureBorder = true;
    // Decides whether mBorderImage is written; the name can be filled in while this is false.
    bool mBorderImageGiven = false;
    bool mRectangleGiven = false;
    bool mTilePane = false;
    // x1, y1, x2, y2.
    float mInnerRect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    TRectangle mRectangle{0.0f, 0.0f, 0.0f, 0.0f};
    TText mImage;
    TText mBorderImage;
    TVector2 mSize{0.0f, 0.0f};
    TVector2 mBorderWidth{0.0f, 0.0f};
};

class TCSBorderRegion : public TControlSettings {
public:
    TCSBorderRegion() = default;
    TCSBorderRegion(const TCSBorderRegion&) = default;
    TCSBorderRegion& operator=(const TCSBorderRegion&) = default;

    ~TCSBorderRegion() override = default;
    bool Read(TAsciiInFilter& in) override;
    bool Write(TAsciiOutFilter& out) override;
    TCSType GetType() const override { return eCSBorderRegion; }
    void SetupDefaults(TCSType parentType) override;
    void CSCopy(const TControlSettings* source) override;

    bool mImageGiven = true;
    bool mRectangleGiven = false;
    bool mTilePane = false;
    // Zero until SetupDefaults puts in the default frame; Write compares with that frame, not with
    // zero.
    TRectangle mInnerRect{0.0f, 0.0f, 0.0f, 0.0f};
    TRectangle mRectangle{0.0f, 0.0f, 0.0f, 0.0f};
    TText mImage;
    TVector2 mSize{0.0f, 0.0f};
    float mBorderWidth = 0.0f;
};

/*
 * Declares plain records that carry the settings of four value controls between a settings text
 * and the controls. Each builds on TControlSettings, which handles the common part, and adds
 * public fields with their own Read and Write. Through the base class a caller can set up, load,
 * save or copy a record without naming its type. The initial values of the fields repeat what
 * SetupDefaults assigns, where a class has its own.
 */
#pragma once
// Settings of the value controls: file selectors, colour pickers, number
// fields and line graphs.
#include "TarnBase/Maths/Colour.h"
#include "TarnBase/Maths/Vector.h"
#include "TarnGUI/Framework/Settings/ControlSettings.h"

class TCSFileSelector : public TControlSettings {
public:
    TCSFileSelector() = default;
    TCSFileSelector(const TCSFileSelector&) = default;
    // CSCopy relies on this memberwise assignment, so a field added to the class is copied without
    // further code.
    TCSFileSelector& operator=(const TCSFileSelector&) = default;

    ~TCSFileSelector() override = default;
    bool Read(TAsciiInFilter& in) override;
    bool Write(TAsciiOutFilter& out) override;
    TCSType GetType() const override { return eCSFileSelector; }
    void SetupDefaults(TCSType parentType) override;
    void CSCopy(const TControlSettings* source) override;

    TText mPattern;
    TText mTitle;
    bool mSaver = false;
    bool mFullPath = false;
};

class TCSColourPicker : public TControlSettings {
public:
    TCSColourPicker() = default;
    TCSColourPicker(const TCSColourPicker&) = default;
    TCSColourPicker& operator=(const TCSColourPicker&) = default;

    ~TCSColourPicker() override = default;
    bool Read(TAsciiInFilter& in) override;
    bool Write(TAsciiOutFilter& out) override;
    TCSType GetType() const override { return eCSColourPicker; }
    void SetupDefaults(TCSType parentType) override;
    void CSCopy(const TControlSettings* source) override;

    TColour mColour{1.0f, 0.0f, 0.0f};
};

class TCSNumberField : public TControlSettings {
public:
    // Bounds mStepSizes as well as the reading and writing of "Stepsizes"; changing it calls for
    // as many defaults in both lists.
    static constexpr int kNumStepSizes = 5;
    static constexpr int kDefaultSigDigits = 5;

    TCSNumberField() = default;
    TCSNumberField(const TCSNumberField&) = default;
    TCSNumberField& operator=(const TCSNumberField&) = default;

    ~TCSNumberField() override = default;
    bool Read(TAsciiInFilter& in) override;
    bool Write(TAsciiOutFilter& out) override;
    TCSType GetType() const override { return eCSNumberField; }
    void SetupDefaults(TCSType parentType) override;
    void CSCopy(const TControlSettings* source) override;

    bool mUseInts = false;
    float mMin = 0.0f;
    float mMax = 255.0f;
    // The same numbers as kDefaultStepSizes in the source file; the two lists have to stay equal,
    // since Write leaves out steps that match that one.
    float mStepSizes[kNumStepSizes] = {1.0f, 2.0f, 5.0f, 10.0f, 100.0f};
    float mValue = 0.0f;
    int mSigDigits = kDefaultSigDigits;
};

// Its defaults are the common ones: the size is (0, 0) until a "Size" key
// sets it.
class TCSLineGraph : public TControlSettings {
public:
    TCSLineGraph() = default;
    TCSLineGraph(const TCSLineGraph&) = default;
    TCSLineGraph& operator=(const TCSLineGraph&) = default;

    ~TCSLineGraph() override = default;
    bool Read(TAsciiInFilter& in) override;
    bool Write(TAsciiOutFilter& out) override;
    TCSType GetType() const override { return eCSLineGraph; }
    // There is no SetupDefaults of its own here, so calling it sets up the common part and does
    // not reset mSize.
    void CSCopy(const TControlSettings* source) override;

    TVector2 mSize{0.0f, 0.0f};
};

#pragma once
// Settings of the collapsers: TCSCollapser (a check box that shows and
// hides a list of named controls) and TCSAutoCollapser (which also resizes
// its dialog, against one control when expanded and one when collapsed).
//
// Both write their own sections after the check box's, so that a saved bank
// reads back the controls, icons and resize information it held.
#include "TarnBase/General/LibContainers.h"
#include "TarnGUI/Framework/Settings/CheckBoxSettings.h"

class TCSCollapser : public TCSCheckBox {
public:
    typedef TLibVector<TText> TNameList;

    TCSCollapser() = default;
    TCSCollapser(const TCSCollapser&) = default;
    TCSCollapser& operator=(const TCSCollapser&) = default;

    ~TCSCollapser() override = default;
    bool Read(TAsciiInFilter& in) override;
    bool Write(TAsciiOutFilter& out) override;
    TCSType GetType() const override { return eCSCollapser; }
    void SetupDefaults(TCSType parentType) override;
    void CSCopy(const TControlSettings* source) override;

    int GetNumSetControls() const { return static_cast<int>(mSetControls.size()); }
    const TNameList& GetSetControls() const { return mSetControls; }
    void SetSetControls(const TNameList& names) { mSetControls = names; }

    bool mStandardIcons = false;

protected:
    // Writes this class's section (after the check box's).
    void WriteCollapserSection(TAsciiOutFilter& out) const;

private:
    // The names of the controls shown and hidden; each settings object keeps
    // its own list, copies included.
    TNameList mSetControls;
};

// Where the dialog ends in one state: against the named control, moved by
// an offset, with the resize flags of the control's relative resizing.
struct TCSAutoCollapseInfo {
    TCSCollapser::TText mControlName;
    float mOffsetX = 0.0f;
    float mOffsetY = 0.0f;
    int mResizeFlags = 0;

    bool operator==(const TCSAutoCollapseInfo& other) const = default;
};

class TCSAutoCollapser : public TCSCollapser {
public:
    TCSAutoCollapser() = default;
    TCSAutoCollapser(const TCSAutoCollapser&) = default;
    TCSAutoCollapser& operator=(const TCSAutoCollapser&) = default;

    ~TCSAutoCollapser() override = default;
    bool Read(TAsciiInFilter& in) override;
    bool Write(TAsciiOutFilter& out) override;
    TCSType GetType() const override { return eCSAutoCollapser; }
    void CSCopy(const TControlSettings* source) override;

    // "name,x,y,flags": the name is the first comma-separated field, the
    // numbers are read from just past it; missing numbers keep their values.
    static void ReadInfo(const TText& value, TCSAutoCollapseInfo& info);

    TCSAutoCollapseInfo mExpandInfo;
    TCSAutoCollapseInfo mCollapseInfo;
};

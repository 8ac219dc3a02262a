#pragma once
// Settings of the scroll bars: one flag, whether the bar offers its
// movements to its parent as GUI messages first. TCSScrollBar is abstract;
// the two kinds differ only in their type.
//
// The bar writes its own section, so that a saved bank reads the flag back.
#include "TarnGUI/Framework/Settings/ControlSettings.h"

class TCSScrollBar : public TControlSettings {
public:
    TCSScrollBar() = default;
    TCSScrollBar(const TCSScrollBar&) = default;
    TCSScrollBar& operator=(const TCSScrollBar&) = default;

    ~TCSScrollBar() override = default;
    bool Read(TAsciiInFilter& in) override;
    bool Write(TAsciiOutFilter& out) override;
    TCSType GetType() const override = 0;
    void SetupDefaults(TCSType parentType) override;
    void CSCopy(const TControlSettings* source) override;

    bool mGenerateGuiMessages = false;
};

class TCSVertScroll : public TCSScrollBar {
public:
    TCSType GetType() const override { return eCSVertScroll; }
};

class TCSHorizScroll : public TCSScrollBar {
public:
    TCSType GetType() const override { return eCSHorizScroll; }
};

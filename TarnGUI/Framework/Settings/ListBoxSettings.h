#pragma once
// Settings of the list box (columns, headers, pictures of its back, border
// and selection, scrolling and selection flags, fonts, rows given in the
// text) and of the combo box, which keeps nothing of its own.
//
// Header names, column widths and rows are held by value: a copy of the
// settings holds copies of them.
#include <cstdint>

#include "TarnBase/General/LibContainers.h"
#include "TarnBase/Maths/Colour.h"
#include "TarnBase/Maths/Vector.h"
#include "TarnGUI/Framework/Settings/ControlSettings.h"

class TCSListBox : public TControlSettings {
public:
    typedef TLibVector<TText> TRow;

    enum : uint32_t {
        eVertScroll = 0x1,
        eHorizScroll = 0x2,
        eScrollOnLeft = 0x4,
        eSelectRow = 0x8,
        eSelectEntry = 0x10,
        eHeaders = 0x20,
        eBackImage = 0x40,
        eHeaderAbove = 0x200,
        eScrollToBottomOnAdd = 0x400,
        eCentreScrollbarOnBorderEdge = 0x800,
    };
    static constexpr float kDefaultBorderWidth = 5.0f;
    // A "Columns" value outside 0 to this leaves the count as it was.
    static constexpr int kMaxColumns = 256;

    TCSListBox() = default;
    TCSListBox(const TCSListBox&) = default;
    TCSListBox& operator=(const TCSListBox&) = default;

    ~TCSListBox() override = default;
    bool Read(TAsciiInFilter& in) override;
    bool Write(TAsciiOutFilter& out) override;
    TCSType GetType() const override { return eCSListBox; }
    void SetupDefaults(TCSType parentType) override;
    void CSCopy(const TControlSettings* source) override;

    TText mBackImage;
    TText mBorderImage;
    TText mSelectionBoxImage;
    float mBackRect[4] = {0.0625f, 0.0625f, 0.9375f, 0.9375f};
    bool mBackImageGiven = true;
    bool mBorderImageGiven = true;
    bool mBackRectGiven = true;
    float mBorderWidth = kDefaultBorderWidth;
    bool mSelectionBoxGiven = true;
    bool mRowToSelectGiven = false;
    int mRowToSelect = 0;
    uint32_t mListFlags = 0;
    // Column-count names, once "Headers" was read.
    TRow mHeaders;
    TText mFontName;
    TText mHeaderFontName;
    TColour mTextColour{0.0f, 0.0f, 0.0f};
    int mColumns = 1;
    // Column-count widths, once "ColumnWidths" was read; empty before.
    TLibVector<float> mColumnWidths;
    bool mSizeGiven = true;
    TVector2 mSize{200.0f, 120.0f};
    // Each row holds column-count texts.
    TLibVector<TRow> mEntries;
    float mRowSpacing = 0.0f;

private:
    // Column-count comma-separated fields of the text after the first "=";
    // missing ones are empty.
    TRow ReadFields(const TText& line) const;
    void WriteFlagLines(TAsciiOutFilter& out) const;
};

class TCSComboBox : public TControlSettings {
public:
    TCSComboBox() = default;
    TCSComboBox(const TCSComboBox&) = default;
    TCSComboBox& operator=(const TCSComboBox&) = default;

    ~TCSComboBox() override = default;
    bool Write(TAsciiOutFilter& out) override;
    TCSType GetType() const override { return eCSComboBox; }
};

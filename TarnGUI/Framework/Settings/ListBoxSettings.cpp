/*
 * Provides the defaults, text reading and text writing of list box records, and the writer for
 * combo boxes. The column count steers the reading: headers, column widths and entries are cut to
 * the count known when their line arrives, so "Columns" has to come before them, and Write puts it
 * first. On and off options are bits of one flag word, while the given flags decide whether
 * images, rectangle, size and selected row are written. Font names carry their ".fnt" ending in
 * memory but not in the text.
 */
#include "TarnGUI/Framework/Settings/ListBoxSettings.h"

#include <algorithm>

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnGUI/Framework/Settings/SettingsReader.h"
#include "TarnGUI/Framework/Settings/SettingsValues.h"
#include "TarnGUI/Framework/Settings/TextSettings.h"

namespace {

// The keys that set or clear one list flag, in the order the flags are
// written.
struct TFlagKey {
    const char* key;
    uint32_t bit;
};

// Used for writing only; Read handles the same keys in its numbered cases, so a new flag needs
// both. Headers, BackImage and HeaderAbove are absent because Write puts out their lines itself.
constexpr TFlagKey kWrittenFlags[] = {
    {"VertScroll", TCSListBox::eVertScroll},
    {"HorizScroll", TCSListBox::eHorizScroll},
    {"ScrollOnLeft", TCSListBox::eScrollOnLeft},
    {"SelectRow", TCSListBox::eSelectRow},
    {"SelectEntry", TCSListBox::eSelectEntry},
    {"ScrollToBottomOnAdd", TCSListBox::eScrollToBottomOnAdd},
    {"CentreScrollbarOnBorderEdge", TCSListBox::eCentreScrollbarOnBorderEdge},
};

const float kDefaultBackRect[4] = {0.0625f, 0.0625f, 0.9375f, 0.9375f};

// The text holds the bare name: "HeaderFont=small" is kept as "small.fnt", and Write cuts the
// ending off again.
TSettingsText WithFontEnding(const TSettingsText& line) { return line.ReadValue().Plus(".fnt"); }

// The separator goes only between texts, so one text gets none and an empty row leaves just the
// key on its line.
void WriteJoined(TAsciiOutFilter& out, const char* key, const TCSListBox::TRow& texts, const char* separator) {
    out << key;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i) out << separator;
        out << texts[i];
    }
    out << "\n";
}

} // namespace

void TCSListBox::SetupDefaults(TCSType parentType) {
    TControlSettings::SetupDefaults(parentType);
    mListFlags = 0;
    mColumns = 1;
    mSize = TVector2(200.0f, 120.0f);
    mSizeGiven = true;
    mBackImage = "panewhite.tga";
    mBorderImage = "borderinv.tga";
    std::copy(kDefaultBackRect, kDefaultBackRect + 4, mBackRect);
    mBorderWidth = kDefaultBorderWidth;
    mSelectionBoxImage = "green.tga";
    // A fresh list box counts these as given, so its default images and rectangle are written out
    // even if no line ever set them. The selected row has no default and stays out until a
    // RowToSelect line is read.
    mBackImageGiven = mBorderImageGiven = mBackRectGiven = mSelectionBoxGiven = true;
    mRowToSelectGiven = false;
    mRowSpacing = 0.0f;
    mFontName = GetDefaultFontName();
    mTextColour = GetDefaultFontColour();
    // The list of a combo box or a menu drops down below it, closed.
    if (parentType == eCSComboBox || parentType == eCSMenu) {
        mPosition = TVector3(0.0f, 30.0f, 0.0f);
        mHidden = true;
    }
}

// The source is of this class: the common record and every field of ours.
void TCSListBox::CSCopy(const TControlSettings* source) {
    if (source && source != this) *this = *static_cast<const TCSListBox*>(source);
}

// The row has exactly mColumns fields, whatever the line holds. With "Columns=2" in effect,
// "Entry=a,b" gives a row of two texts. The limit at 0 matters because a negative count turned
// into size_t would ask for an enormous row.
TCSListBox::TRow TCSListBox::ReadFields(const TText& line) const {
    TRow fields(static_cast<size_t>(std::max(mColumns, 0)));
    TText rest = line.ReadValue();
    for (int i = 0; i < mColumns; ++i) rest.ReadCSV(&fields[static_cast<size_t>(i)], i, 0);
    return fields;
}

// Returns true only at the closing "---"; if the keys run out first it returns false and the
// record keeps what was read up to then.
bool TCSListBox::Read(TAsciiInFilter& in) {
    if (!TControlSettings::Read(in)) return false;
    char buffer[kSettingsLineSize];
    for (;;) {
        // The case numbers below are positions in this list, counted from 0 at "---". A new key
        // belongs at the end, since one put in the middle would shift the cases after it.
        int key = SeekSettingsKey(in, buffer, {"---",           "VertScroll",  "HorizScroll",
                                               "ScrollOnLeft",  "SelectRow",   "SelectEntry",
                                               "Headers",       "BackImage",   "HeaderAbove",
                                               "HeaderFont",    "TextColour",  "Columns",
                                               "ColumnWidths",  "Entry",       "Size",
                                               "BackBorderImg", "BackRect",    "SelectionBox",
                                               "RowToSelect",   "Font",        "ScrollToBottomOnAdd",
                                               "NoBorder",      "BorderWidth", "CentreScrollbarOnBorderEdge",
                                               "RowSpacing"});
        TText line(buffer);
        switch (key) {
        case -1: return false;
        case 0: return true;
        case 1: SetFlag(line, eVertScroll, mListFlags); break;
        case 2: SetFlag(line, eHorizScroll, mListFlags); break;
        case 3: SetFlag(line, eScrollOnLeft, mListFlags); break;
        case 4: SetFlag(line, eSelectRow, mListFlags); break;
        case 5: SetFlag(line, eSelectEntry, mListFlags); break;
        case 6:
            // A Headers line replaces the earlier headers as a whole, whereas Entry lines add up.
            mListFlags |= eHeaders;
            mHeaders = ReadFields(line);
            break;
        case 7:
            mListFlags |= eBackImage;
            mBackImage = line.ReadValue();
            mBackImageGiven = true;
            break;
        case 8: SetFlag(line, eHeaderAbove, mListFlags); break;
        case 9: mHeaderFontName = WithFontEnding(line); break;
        case 10: ReadSettingsColour(line, mTextColour); break;
        case 11: {
            // A count no list can have would only allocate without end.
            int columns = mColumns;
            // Reads into a copy, so a number outside 0 to kMaxColumns leaves the earlier count in
            // force. Zero is accepted and makes the rows that follow empty. Rows already read are
            // not cut again.
            if (ReadSettingsInteger(line, columns) && columns >= 0 && columns <= kMaxColumns) mColumns = columns;
            break;
        }
        case 12: {
            // Builds a new list with one width for each column, starting at 0, so old widths do
            // not linger behind a shorter line. With no columns there is nothing to fill, and the
            // old widths are simply dropped.
            TLibVector<float> widths(static_cast<size_t>(std::max(mColumns, 0)), 0.0f);
            if (!widths.empty()) ReadSettingsNumbers(line, widths.data(), mColumns);
            mColumnWidths = widths;
            break;
        }
        // Adds a row after those already there, including rows that came with a copied record, so
        // the order of the lines is the order of the list.
        case 13: mEntries.push_back(ReadFields(line)); break;
        case 14:
            ReadSettingsPair(line, mSize);
            mSizeGiven = true;
            break;
        case 15:
            mBorderImage = line.ReadValue();
            mBorderImageGiven = true;
            break;
        case 16:
            ReadSettingsNumbers(line, mBackRect, 4);
            mBackRectGiven = true;
            break;
        case 17:
            mSelectionBoxImage = line.ReadValue();
            mSelectionBoxGiven = true;
            break;
        case 18:
            ReadSettingsInteger(line, mRowToSelect);
            mRowToSelectGiven = true;
            break;
        case 19: mFontName = WithFontEnding(line); break;
        case 20: SetFlag(line, eScrollToBottomOnAdd, mListFlags); break;
        // Lowers only the given flags: the image names and rectangle stay in the record but are
        // not written. A BackImage, BackBorderImg or BackRect line further down raises its own
        // flag again, so the order of the lines counts.
        case 21: mBackImageGiven = mBorderImageGiven = mBackRectGiven = false; break;
        case 22: ReadSettingsNumbers(line, &mBorderWidth, 1); break;
        case 23: SetFlag(line, eCentreScrollbarOnBorderEdge, mListFlags); break;
        case 24: ReadSettingsNumbers(line, &mRowSpacing, 1); break;
        }
    }
}

void TCSListBox::WriteFlagLines(TAsciiOutFilter& out) const {
    for (const TFlagKey& flag : kWrittenFlags)
        if (mListFlags & flag.bit) out << flag.key << "\n";
}

bool TCSListBox::Write(TAsciiOutFilter& out) {
    if (!TControlSettings::Write(out)) return false;
    // Has to come before Headers, ColumnWidths and Entry, because Read sizes those by the count it
    // has at that moment. Written after them, a list of three columns would be read back with the
    // count the record had before.
    out << "Columns=" << mColumns << "\n";
    WriteFlagLines(out);
    if (mListFlags & eHeaders) WriteJoined(out, "Headers=", mHeaders, ", ");
    if (mBackImageGiven) out << "BackImage=" << mBackImage << "\n";
    if (mListFlags & eHeaderAbove) out << "HeaderAbove\n";
    WriteSettingsFont(out, mFontName);
    if (!mHeaderFontName.IsEmpty()) {
        // Takes off the four characters of ".fnt" that Read adds: "small.fnt" has 9, so the first
        // 5 are written. A name of four characters or fewer gives an empty value instead of a
        // negative length.
        int length = static_cast<int>(mHeaderFontName.GetLength());
        out << "HeaderFont=" << mHeaderFontName.Left(length > 4 ? length - 4 : 0) << "\n";
    }
    if (mTextColour != GetDefaultFontColour()) WriteSettingsColour(out, "TextColour=", mTextColour);
    if (!mColumnWidths.empty()) {
        out << "ColumnWidths=";
        WriteSettingsNumbers(out, mColumnWidths.data(), static_cast<int>(mColumnWidths.size()));
        out << "\n";
    }
    // One line for each row, in list order, so that reading them back rebuilds the same order.
    for (const TRow& row : mEntries) WriteJoined(out, "Entry=", row, ",");
    if (mSizeGiven) out << "Size=" << mSize.x << "," << mSize.y << "\n";
    if (mBorderImageGiven) out << "BackBorderImg=" << mBorderImage << "\n";
    if (mBackRectGiven) {
        out << "BackRect=";
        WriteSettingsNumbers(out, mBackRect, 4);
        out << "\n";
    }
    // Left out at the default, which a reader starting from SetupDefaults already has.
    if (mBorderWidth != kDefaultBorderWidth) out << "BorderWidth=" << mBorderWidth << "\n";
    if (mSelectionBoxGiven) out << "SelectionBox=" << mSelectionBoxImage << "\n";
    if (mRowToSelectGiven) out << "RowToSelect=" << mRowToSelect << "\n";
    if (mRowSpacing != 0.0f) out << "RowSpacing=" << mRowSpacing << "\n";
    out << "---\n\n";
    return true;
}

// --- TCSComboBox ---

bool TCSComboBox::Write(TAsciiOutFilter& out) {
    // Adds no lines of its own after the common part, only the "---" that closes the block.
    if (!TControlSettings::Write(out)) return false;
    out << "---\n\n";
    return true;
}

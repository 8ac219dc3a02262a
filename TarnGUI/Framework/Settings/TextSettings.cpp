/*
 * Holds the defaults, the reading and the writing of the settings of static texts and text edits.
 * SetupDefaults fills a record for the control it belongs to, Read then overwrites the fields
 * whose keys stand in the section, and Write produces a section that Read understands. Write
 * leaves out many values that equal their defaults, so SetupDefaults has to run before Read for
 * such a section to come back as it was. Flags such as mSizeGiven and mPaneDimensionsGiven
 * remember that a value was set explicitly, and decide whether it is written.
 */
#include "TarnGUI/Framework/Settings/TextSettings.h"

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/General/ConfigInfo.h"
#include "TarnGUI/Framework/Settings/SettingsReader.h"
#include "TarnGUI/Framework/Settings/SettingsValues.h"

namespace {

// Four numbers of the line into the slots named by order, in that order.
void ReadPermuted(const TSettingsText& line, float* values, const int (&order)[4]) {
    // The present values are picked up through the same order in which they are stored back, so a
    // short line writes the untouched slots back onto themselves. With kBackplateOrder, "1,2,3,4"
    // ends up as {1, 4, 3, 2}; with kPaneOrder it ends up as {1, 3, 2, 4}.
    float v[4] = {values[order[0]], values[order[1]], values[order[2]], values[order[3]]};
    ReadSettingsNumbers(line, v, 4);
    for (int i = 0; i < 4; ++i) values[order[i]] = v[i];
}

void WritePermuted(TAsciiOutFilter& out, const char* key, const float* values, const int (&order)[4]) {
    // Picks the slots in the order ReadPermuted stores them, so both calls for a key must be given
    // the same order or the numbers change places on each save and load.
    const float v[4] = {values[order[0]], values[order[1]], values[order[2]], values[order[3]]};
    out << key;
    WriteSettingsNumbers(out, v, 4);
    out << "\n";
}

// "BackplatePosition" fills the first, fourth, third and second value.
constexpr int kBackplateOrder[4] = {0, 3, 2, 1};
// "TextPaneDimensions" fills the first, third, second and fourth.
constexpr int kPaneOrder[4] = {0, 2, 1, 3};

} // namespace

TColour GetDefaultFontColour() {
    // A configuration may exist without a font colour, hence the second test. The pointer must
    // lead to at least three floats: red, green and blue.
    if (TConfigInfo::Config && TConfigInfo::Config->m_pDefaultFontColour) {
        const float* c = TConfigInfo::Config->m_pDefaultFontColour;
        return TColour(c[0], c[1], c[2]);
    }
    return TColour(0.25f, 0.125f, 0.0f);
}

// --- TCSStatic ---

void TCSStatic::SetupDefaults(TCSType parentType) {
    // The common defaults come first, so that what is set below, such as the position of a check
    // box label, has the last word.
    TControlSettings::SetupDefaults(parentType);
    mCaption = "Empty";
    mFontName = GetDefaultFontName();
    for (float& v : mBackplatePosition) v = 0.0f;
    mTextPosition = TVector2(0.0f, 0.0f);
    mTextColour = GetDefaultFontColour();
    mVerticalJustification = 0;
    mBackplateAlpha = kDefaultBackplateAlpha;
    mSize = TVector2(16.0f, 16.0f);
    // The size above is only a fallback: while this flag is false, Write leaves the "Size" line
    // out.
    mSizeGiven = false;
    mJustification = 0;
    mTextStyle = ePlain;
    mShadowOffset = TVector2(-3.0f, -3.0f);
    mShadowColour = TPackColour(0xFF000000u);
    // The label of a check box sits beside its box.
    if (parentType == eCSCheckBox) mPosition = TVector3(25.0f, -5.0f, 0.0f);
}

// The source is of this class: the common record and every field of ours.
void TCSStatic::CSCopy(const TControlSettings* source) {
    // The cast is not checked at run time, so the caller answers for the type. A null source
    // leaves the record unchanged.
    if (source && source != this) *this = *static_cast<const TCSStatic*>(source);
}

bool TCSStatic::Read(TAsciiInFilter& in) {
    if (!TControlSettings::Read(in)) return false;
    char buffer[kSettingsLineSize];
    for (;;) {
        // The result is the index of the key in this list, and the cases below rely on it: a key
        // added in the middle shifts the cases after it. Only "---" ends the section with success;
        // on -1 Read fails, and the fields read so far keep their new values.
        int key = SeekSettingsKey(in, buffer,
                                  {"---", "Caption", "Font", "BackplatePosition", "TextPosition", "TextColour",
                                   "VerticalJustification", "BackplateAlpha", "Size", "Justification", "Style",
                                   "ShadowOffset", "ShadowColour"});
        TText line(buffer);
        switch (key) {
        case -1: return false;
        case 0: return true;
        case 1: mCaption = line.ReadValue(); break;
        // The text holds the bare name, so the ending that WriteSettingsFont cut off is put back:
        // "Book20" becomes "Book20.fnt".
        case 2: mFontName = line.ReadValue().Plus(".fnt"); break;
        case 3: ReadPermuted(line, mBackplatePosition, kBackplateOrder); break;
        case 4: ReadSettingsPair(line, mTextPosition); break;
        case 5: ReadSettingsColour(line, mTextColour); break;
        case 6: ReadSettingsInteger(line, mVerticalJustification); break;
        case 7: ReadSettingsInteger(line, mBackplateAlpha); break;
        case 8:
            ReadSettingsPair(line, mSize);
            // Records that the key was present, whatever its numbers: "Size=16,16" equals the
            // default and is still written again by Write.
            mSizeGiven = true;
            break;
        case 9: ReadSettingsInteger(line, mJustification); break;
        // "Shadowed" counts in upper or lower case; any other word gives plain text.
        case 10: mTextStyle = line.ReadValue().Compare("Shadowed", false) == 0 ? eShadowed : ePlain; break;
        case 11: ReadSettingsPair(line, mShadowOffset); break;
        case 12: {
            // Missing components become 1 here instead of keeping the present colour, because the
            // stored form is a packed word: "ShadowColour=0,0,0" gives opaque black.
            float rgba[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            ReadSettingsNumbers(line, rgba, 4);
            mShadowColour.SetPack(TColourAlpha(rgba[0], rgba[1], rgba[2], rgba[3]));
            break;
        }
        }
    }
}

bool TCSStatic::Write(TAsciiOutFilter& out) {
    if (!TControlSettings::Write(out)) return false;
    WriteSettingsFont(out, mFontName);
    out << "Caption=" << mCaption << "\n";
    const float* b = mBackplatePosition;
    // One value other than zero is enough to write all four; four zeros are the default and need
    // no line.
    if (b[0] != 0.0f || b[1] != 0.0f || b[2] != 0.0f || b[3] != 0.0f)
        WritePermuted(out, "BackplatePosition=", mBackplatePosition, kBackplateOrder);
    if (mTextPosition.x != 0.0f || mTextPosition.y != 0.0f)
        out << "TextPosition=" << mTextPosition.x << "," << mTextPosition.y << "\n";
    // Compared with the default configured at the time of saving. A colour left out takes whatever
    // default is set up when the section is loaded.
    if (mTextColour != GetDefaultFontColour()) WriteSettingsColour(out, "TextColour=", mTextColour);
    if (mJustification != 0) out << "Justification=" << mJustification << "\n";
    if (mVerticalJustification != 0) out << "VerticalJustification=" << mVerticalJustification << "\n";
    if (mBackplateAlpha != kDefaultBackplateAlpha) out << "BackplateAlpha=" << mBackplateAlpha << "\n";
    if (mSizeGiven) out << "Size=" << mSize.x << "," << mSize.y << "\n";
    // The offset and colour of the shadow are written only along with the style, so a plain text
    // does not save them.
    if (mTextStyle == eShadowed) WriteShadow(out);
    // Read returns true only on this mark, so each section has to end with it.
    out << "---\n\n";
    return true;
}

// Each component is its packed byte over 255.
void TCSStatic::WriteShadow(TAsciiOutFilter& out) const {
    out << "Style=Shadowed\n";
    out << "ShadowOffset=" << mShadowOffset.x << "," << mShadowOffset.y << "\n";
    uint32_t word = mShadowColour.GetWord();
    // The word holds alpha in its top byte, then red, green and blue, while the text wants red,
    // green, blue, alpha. The word 0xFF804020 gives 128/255, 64/255, 32/255 and 255/255, about
    // 0.502, 0.251, 0.125 and 1.
    const float rgba[4] = {static_cast<float>((word >> 16) & 0xFF) / 255.0f,
                           static_cast<float>((word >> 8) & 0xFF) / 255.0f, static_cast<float>(word & 0xFF) / 255.0f,
                           static_cast<float>((word >> 24) & 0xFF) / 255.0f};
    out << "ShadowColour=";
    WriteSettingsNumbers(out, rgba, 4);
    out << "\n";
}

// --- TCSTextEdit ---

void TCSTextEdit::SetupDefaults(TCSType parentType) {
    TControlSettings::SetupDefaults(parentType);
    mFontName = GetDefaultFontName();
    mTextColour = GetDefaultFontColour();
    mHasBorder = true;
    mBackImage = "panewhite.tga";
    mBackBorderImage = "borderinv.tga";
    mBorderRect = TRectangle(0.0625f, 0.9375f, 0.0625f, 0.9375f);
    mCursorTexture = kCursorTexture;
    mReadOnly = false;
    mMaxCharacters = kMaxCharacters;
    // Clears only the flag; mMaxLines itself is not reset, and Write looks at it only when the
    // flag is set.
    mMaxLinesGiven = false;
    mInitialString = "";
    mBorderWidth = 3.0f;
    // A text edit built into another control is a one-line field.
    auto field = [this](float width, bool readOnly) {
        mSize = TVector2(width, 25.0f);
        mSingleLineOnly = true;
        mReadOnly = readOnly;
        // Marks the pane as explicit, so that FitPaneToBorder does not replace these narrow
        // margins when a "Size" or "BorderWidth" key is read. It also makes Write save them: the
        // slots {3, 1, 3, 1} go out through kPaneOrder as 3, 3, 1, 1.
        mPaneDimensionsGiven = true;
        const float pane[4] = {3.0f, 1.0f, 3.0f, 1.0f};
        for (int i = 0; i < 4; ++i) mTextPaneDimensions[i] = pane[i];
    };
    switch (parentType) {
    case eCSFileSelector: field(150.0f, false); break;
    case eCSNumberField: field(80.0f, false); break;
    case eCSComboBox: field(95.0f, true); break;
    default:
        mSize = TVector2(200.0f, 200.0f);
        mSingleLineOnly = false;
        mPaneDimensionsGiven = false;
        // Twice the default border width of 3, the same result FitPaneToBorder would give.
        for (float& d : mTextPaneDimensions) d = 6.0f;
        break;
    }
}

// The source is of this class: the common record and every field of ours.
void TCSTextEdit::CSCopy(const TControlSettings* source) {
    if (source && source != this) *this = *static_cast<const TCSTextEdit*>(source);
}

void TCSTextEdit::FitPaneToBorder() {
    // Explicit dimensions win whichever key comes first. "BorderWidth=4" alone gives 8 in all four
    // slots; after a "TextPaneDimensions" line it changes the border and leaves the pane alone.
    if (mPaneDimensionsGiven) return;
    for (float& d : mTextPaneDimensions) d = 2.0f * mBorderWidth;
}

bool TCSTextEdit::Read(TAsciiInFilter& in) {
    if (!TControlSettings::Read(in)) return false;
    char buffer[kSettingsLineSize];
    for (;;) {
        int key = SeekSettingsKey(in, buffer,
                                  {"---", "Size", "Font", "TextColour", "BackImg", "BackBorder", "CursorTexture",
                                   "SingleLineOnly", "MaxCharacters", "MaxLines", "BorderWidth", "TextPaneDimensions",
                                   "ReadOnly", "NoBorder", "BorderRect", "InitialString"});
        TText line(buffer);
        switch (key) {
        case -1: return false;
        case 0: return true;
        case 1:
            ReadSettingsPair(line, mSize);
            FitPaneToBorder();
            break;
        case 2: mFontName = line.ReadValue().Plus(".fnt"); break;
        case 3: ReadSettingsColour(line, mTextColour); break;
        case 4: mBackImage = line.ReadValue(); break;
        case 5: mBackBorderImage = line.ReadValue(); break;
        case 6: mCursorTexture = line.ReadValue(); break;
        // A key without a value: its presence switches the flag on, and no key switches it off. A
        // field that SetupDefaults made single-line therefore stays so. "ReadOnly" works the same
        // way, and "NoBorder" can only remove the border.
        case 7: mSingleLineOnly = true; break;
        case 8: ReadSettingsInteger(line, mMaxCharacters); break;
        case 9:
            ReadSettingsInteger(line, mMaxLines);
            mMaxLinesGiven = true;
            break;
        case 10:
            ReadSettingsNumbers(line, &mBorderWidth, 1);
            FitPaneToBorder();
            break;
        case 11:
            // Numbers missing here keep what the slots hold, which may come from the border:
            // "BorderWidth=4" followed by "TextPaneDimensions=5" gives {5, 8, 8, 8}.
            ReadPermuted(line, mTextPaneDimensions, kPaneOrder);
            mPaneDimensionsGiven = true;
            break;
        case 12: mReadOnly = true; break;
        case 13: mHasBorder = false; break;
        case 14: {
            // The numbers stand as left, right, then the two vertical limits, the order in which
            // Write puts them out.
            float v[4] = {mBorderRect.XMin, mBorderRect.XMax, mBorderRect.YMin, mBorderRect.YMax};
            ReadSettingsNumbers(line, v, 4);
            mBorderRect = TRectangle(v[0], v[1], v[2], v[3]);
            break;
        }
        case 15: mInitialString = line.ReadValue(); break;
        }
    }
}

// The cursor texture and the two limits are written when they differ from
// their defaults, so that a saved bank reads back what it held.
bool TCSTextEdit::Write(TAsciiOutFilter& out) {
    if (!TControlSettings::Write(out)) return false;
    WriteSettingsFont(out, mFontName);
    if (mTextColour != GetDefaultFontColour()) WriteSettingsColour(out, "TextColour=", mTextColour);
    // A pane that follows the border is left out, as the reader works it out again from the border
    // width.
    if (mPaneDimensionsGiven) WritePermuted(out, "TextPaneDimensions=", mTextPaneDimensions, kPaneOrder);
    const float rect[4] = {mBorderRect.XMin, mBorderRect.XMax, mBorderRect.YMin, mBorderRect.YMax};
    out << "BorderRect=";
    WriteSettingsNumbers(out, rect, 4);
    out << "\n";
    if (mReadOnly) out << "ReadOnly\n";
    if (mSingleLineOnly) out << "SingleLineOnly\n";
    out << "Size=" << mSize.x << "," << mSize.y << "\n";
    WriteFrame(out);
    if (!mInitialString.IsEmpty()) out << "InitialString=" << mInitialString << "\n";
    if (mCursorTexture.Compare(kCursorTexture) != 0) out << "CursorTexture=" << mCursorTexture << "\n";
    if (mMaxCharacters != kMaxCharacters) out << "MaxCharacters=" << mMaxCharacters << "\n";
    if (mMaxLinesGiven) out << "MaxLines=" << mMaxLines << "\n";
    out << "---\n\n";
    return true;
}

void TCSTextEdit::WriteFrame(TAsciiOutFilter& out) const {
    // A borderless edit writes this one key in place of the images and the width, so on loading
    // those keep the values set up beforehand.
    if (!mHasBorder) {
        out << "NoBorder\n";
        return;
    }
    out << "BackImg=" << mBackImage << "\n";
    out << "BackBorder=" << mBackBorderImage << "\n";
    out << "BorderWidth=" << mBorderWidth << "\n";
}

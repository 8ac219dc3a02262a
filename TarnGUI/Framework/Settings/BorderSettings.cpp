/*
 * Loads, saves and copies the settings of two frame controls as lines of keyed text. SetupDefaults
 * has to run before Read, because Read changes just the fields whose keys turn up and Write leaves
 * out some values on the strength of those defaults. Read and Write both let TControlSettings deal
 * with its part first and then handle their own lines up to "---", so the two must keep the same
 * order. Flags raised by a matching key on reading decide whether optional lines are written back.
 */
#include "TarnGUI/Framework/Settings/BorderSettings.h"

#include <algorithm>

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnGUI/Framework/Settings/SettingsReader.h"
#include "TarnGUI/Framework/Settings/SettingsValues.h"

namespace {

// One sixteenth in from each edge of the unit square. The four values are exact in binary, so the
// plain equality test in TCSBorderRegion::Write recognises an untouched rectangle. Changing them
// also changes what a saved region without an "InnerRect=" line reads back as.
const float kFrameInnerRect[4] = {0.0625f, 0.0625f, 0.9375f, 0.9375f};

// Four numbers in stored order: x1, y1, x2, y2.
void ReadRectangle(const TSettingsText& line, TRectangle& rectangle) {
    // The current sides go in first, so a number that is not read from the line leaves its side as
    // it was.
    float v[4] = {rectangle.XMin, rectangle.YMin, rectangle.XMax, rectangle.YMax};
    ReadSettingsNumbers(line, v, 4);
    // Set by name, since the four-number TRectangle constructor takes both x values before both y
    // values.
    rectangle.XMin = v[0];
    rectangle.YMin = v[1];
    rectangle.XMax = v[2];
    rectangle.YMax = v[3];
}

void WriteRectangle(TAsciiOutFilter& out, const char* key, const float* v) {
    out << key;
    WriteSettingsNumbers(out, v, 4);
    out << "\n";
}

// Puts the sides into the x1, y1, x2, y2 order that ReadRectangle expects. TCSBorder's inner
// rectangle is already an array in that order and goes straight to the other overload.
void WriteRectangle(TAsciiOutFilter& out, const char* key, const TRectangle& rectangle) {
    const float v[4] = {rectangle.XMin, rectangle.YMin, rectangle.XMax, rectangle.YMax};
    WriteRectangle(out, key, v);
}

} // namespace

// --- TCSBorder ---

void TCSBorder::SetupDefaults(TCSType parentType) {
    TControlSettings::SetupDefaults(parentType);
    mSingleTextureBorder = true;
    mRectangleGiven = false;
    const float inner[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    std::copy(inner, inner + 4, mInnerRect);
    mRectangle = TRectangle(0.0f, 0.0f, 0.0f, 0.0f);
    // Inside a colour picker the border starts tiled, 24 by 24 with a width of 2, and uses
    // "black.tga" for both images. Under another parent it is 100 by 100 with a width of 5, and
    // "border.tga" is named but not switched on, as mBorderImageGiven is false.
    bool picker = parentType == eCSColourPicker;
    mBorderImageGiven = picker;
    mTilePane = picker;
    mImage = picker ? "black.tga" : "panebg.tga";
    mBorderImage = picker ? "black.tga" : "border.tga";
    mSize = picker ? TVector2(24.0f, 24.0f) : TVector2(100.0f, 100.0f);
    mBorderWidth = picker ? TVector2(2.0f, 2.0f) : TVector2(5.0f, 5.0f);
}

// The source is of this class: the common record and every field of ours.
void TCSBorder::CSCopy(const TControlSettings* source) {
    // Null or the object itself leaves the record alone. The cast is unchecked, so the caller must
    // match the classes first.
    if (source && source != this) *this = *static_cast<const TCSBorder*>(source);
}

// On false the fields whose lines were already read keep their new values; nothing is rolled back.
bool TCSBorder::Read(TAsciiInFilter& in) {
    if (!TControlSettings::Read(in)) return false;
    char buffer[kSettingsLineSize];
    for (;;) {
        // The result is the key's position in this list, so the list and the case numbers must
        // change together: "Size" is 1 and "SingleTextureBorder" is 8.
        int key = SeekSettingsKey(in, buffer,
                                  {"---", "Size", "BorderWidth", "Image", "InnerRect", "Rectangle", "TilePane",
                                   "BorderImg", "SingleTextureBorder"});
        TText line(buffer);
        switch (key) {
        case -1: return false;
        case 0: return true;
        case 1: ReadSettingsPair(line, mSize); break;
        case 2: {
            float xy[2] = {mBorderWidth.x, mBorderWidth.y};
            // One number serves both directions: "4" gives (4, 4), while "4,2" gives (4, 2).
            if (ReadSettingsNumbers(line, xy, 2) == 1) xy[1] = xy[0];
            mBorderWidth = TVector2(xy[0], xy[1]);
            break;
        }
        case 3:
            mImage = line.ReadValue();
            mSingleTextureBorder = true;
            break;
        case 4: ReadSettingsNumbers(line, mInnerRect, 4); break;
        case 5:
            ReadRectangle(line, mRectangle);
            mRectangleGiven = true;
            break;
        case 6: mTilePane = true; break;
        case 7:
            mBorderImage = line.ReadValue();
            mBorderImageGiven = true;
            break;
        case 8:
            // Switches off an image named by an earlier "BorderImg" line; the name itself stays in
            // mBorderImage.
            mBorderImageGiven = false;
            mSingleTextureBorder = true;
            break;
        }
    }
}

// "SingleTextureBorder" clears the border image when read, so it goes
// before the "BorderImg=" line that sets it again. The inner rectangle is
// always written: any value left out would read back as (0, 0, 1, 1).
bool TCSBorder::Write(TAsciiOutFilter& out) {
    if (!TControlSettings::Write(out)) return false;
    out << "Size=" << mSize.x << "," << mSize.y << "\n";
    if (mSingleTextureBorder) out << "Image=" << mImage << "\n";
    if (mSingleTextureBorder) out << "SingleTextureBorder\n";
    if (mBorderImageGiven) out << "BorderImg=" << mBorderImage << "\n";
    out << "BorderWidth=" << mBorderWidth.x << "," << mBorderWidth.y << "\n";
    if (mTilePane) out << "TilePane\n";
    WriteRectangle(out, "InnerRect=", mInnerRect);
    if (mRectangleGiven) WriteRectangle(out, "Rectangle=", mRectangle);
    out << "---\n\n";
    return true;
}

// --- TCSBorderRegion ---

void TCSBorderRegion::SetupDefaults(TCSType parentType) {
    // The parent matters to the base class alone; the region's own fields start the same under any
    // parent.
    TControlSettings::SetupDefaults(parentType);
    mSize = TVector2(100.0f, 100.0f);
    mBorderWidth = 5.0f;
    mImage = "panebg.tga";
    mImageGiven = true;
    mInnerRect.XMin = kFrameInnerRect[0];
    mInnerRect.YMin = kFrameInnerRect[1];
    mInnerRect.XMax = kFrameInnerRect[2];
    mInnerRect.YMax = kFrameInnerRect[3];
    mRectangleGiven = false;
    mTilePane = false;
}

// The source is of this class: the common record and every field of ours.
void TCSBorderRegion::CSCopy(const TControlSettings* source) {
    if (source && source != this) *this = *static_cast<const TCSBorderRegion*>(source);
}

bool TCSBorderRegion::Read(TAsciiInFilter& in) {
    if (!TControlSettings::Read(in)) return false;
    char buffer[kSettingsLineSize];
    for (;;) {
        int key =
            SeekSettingsKey(in, buffer, {"---", "Size", "BorderWidth", "Image", "InnerRect", "Rectangle", "TilePane"});
        TText line(buffer);
        switch (key) {
        case -1: return false;
        case 0: return true;
        case 1: ReadSettingsPair(line, mSize); break;
        case 2: ReadSettingsNumbers(line, &mBorderWidth, 1); break;
        case 3:
            mImage = line.ReadValue();
            mImageGiven = true;
            break;
        case 4: ReadRectangle(line, mInnerRect); break;
        case 5:
            ReadRectangle(line, mRectangle);
            mRectangleGiven = true;
            break;
        case 6: mTilePane = true; break;
        }
    }
}

bool TCSBorderRegion::Write(TAsciiOutFilter& out) {
    if (!TControlSettings::Write(out)) return false;
    out << "Size=" << mSize.x << "," << mSize.y << "\n";
    if (mImageGiven) out << "Image=" << mImage << "\n";
    out << "BorderWidth=" << mBorderWidth << "\n";
    if (mTilePane) out << "TilePane\n";
    const float inner[4] = {mInnerRect.XMin, mInnerRect.YMin, mInnerRect.XMax, mInnerRect.YMax};
    // Left out while it equals the default, which SetupDefaults puts back before the next Read. A
    // region that skipped SetupDefaults would keep its initial zeros instead.
    if (!std::equal(inner, inner + 4, kFrameInnerRect)) WriteRectangle(out, "InnerRect=", mInnerRect);
    if (mRectangleGiven) WriteRectangle(out, "Rectangle=", mRectangle);
    out << "---\n\n";
    return true;
}

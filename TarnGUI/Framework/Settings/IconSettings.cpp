/*
 * Holds the defaults, text reading and text writing of the two icon records. Both classes pass the
 * common part to the base record first and then handle their own keys until "---". Unlike the
 * dialog and list box readers, these also accept a section that ends without that line. The
 * writers leave out some values that are empty, not given or at their default, so a reader should
 * start from SetupDefaults or a copied record.
 */
#include "TarnGUI/Framework/Settings/IconSettings.h"

#include <algorithm>

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnGUI/Framework/Settings/SettingsReader.h"
#include "TarnGUI/Framework/Settings/SettingsValues.h"

// --- TCSSimpleIcon ---

void TCSSimpleIcon::SetupDefaults(TCSType parentType) {
    TControlSettings::SetupDefaults(parentType);
    mSize = TVector2(10.0f, 10.0f);
    // The 10 by 10 size is only a fallback: with this flag down, Write does not put it in the
    // text.
    mSizeGiven = false;
    mImage = "";
    mUseHitTestMap = true;
}

// The source is of this class: the common record and every field of ours.
void TCSSimpleIcon::CSCopy(const TControlSettings* source) {
    if (source && source != this) *this = *static_cast<const TCSSimpleIcon*>(source);
}

bool TCSSimpleIcon::Read(TAsciiInFilter& in) {
    if (!TControlSettings::Read(in)) return false;
    // Only a Size line in this section raises the flag again. A size that was in the record before
    // the read, say from a copied style, stays in mSize but is not written back.
    mSizeGiven = false;
    char buffer[kSettingsLineSize];
    for (;;) {
        int key = SeekSettingsKey(in, buffer, {"---", "ImageSetName", "Image", "Size", "DontUseHitTestMap"});
        TText line(buffer);
        switch (key) {
        // Running out of keys counts as a normal end here, so a last block without "---" still
        // loads.
        case -1: return true;
        case 0: return true;
        case 1: mImageSetName = line.ReadValue(); break;
        case 2: mImage = line.ReadValue(); break;
        case 3: {
            float xy[2] = {mSize.x, mSize.y};
            ReadSettingsNumbers(line, xy, 2);
            mSize = TVector2(xy[0], xy[1]);
            mSizeGiven = true;
            break;
        }
        // The key can only turn the hit test map off; leaving it out keeps the value the record
        // had before the read.
        case 4: mUseHitTestMap = false; break;
        }
    }
}

bool TCSSimpleIcon::Write(TAsciiOutFilter& out) {
    if (!TControlSettings::Write(out)) return false;
    if (!mImageSetName.IsEmpty()) out << "ImageSetName=" << mImageSetName << "\n";
    if (!mImage.IsEmpty()) out << "Image=" << mImage << "\n";
    if (mSizeGiven) out << "Size=" << mSize.x << "," << mSize.y << "\n";
    if (!mUseHitTestMap) out << "DontUseHitTestMap\n";
    out << "---\n\n";
    return true;
}

// --- TCSIcon ---

void TCSIcon::SetupDefaults(TCSType parentType) {
    TControlSettings::SetupDefaults(parentType);
    // An icon inside a check box starts with another picture and half the side: its rectangle is
    // 0, 0, 16, 16 instead of 0, 0, 32, 32.
    bool inCheckBox = parentType == eCSCheckBox;
    mImage = inCheckBox ? "checkbox_o.tga" : "BlankIcon.tga";
    const float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    std::copy(uv, uv + 4, mUVRectangle);
    float side = inCheckBox ? 16.0f : 32.0f;
    const float rectangle[4] = {0.0f, 0.0f, side, side};
    std::copy(rectangle, rectangle + 4, mRectangle);
}

// The source is of this class: the common record and every field of ours.
void TCSIcon::CSCopy(const TControlSettings* source) {
    if (source && source != this) *this = *static_cast<const TCSIcon*>(source);
}

bool TCSIcon::Read(TAsciiInFilter& in) {
    if (!TControlSettings::Read(in)) return false;
    char buffer[kSettingsLineSize];
    for (;;) {
        int key = SeekSettingsKey(in, buffer, {"---", "Image", "UV", "Rectangle"});
        TText line(buffer);
        switch (key) {
        // As in TCSSimpleIcon, a missing "---" is not an error.
        case -1: return true;
        case 0: return true;
        case 1: mImage = line.ReadValue(); break;
        case 2: ReadSettingsNumbers(line, mUVRectangle, 4); break;
        case 3: ReadSettingsNumbers(line, mRectangle, 4); break;
        }
    }
}

bool TCSIcon::Write(TAsciiOutFilter& out) {
    if (!TControlSettings::Write(out)) return false;
    out << "Image=" << mImage << "\n";
    // One number other than zero is enough to write all four, so the default 0, 0, 32, 32 is
    // written out.
    if (std::any_of(mRectangle, mRectangle + 4, [](float v) { return v != 0.0f; })) {
        out << "Rectangle=";
        WriteSettingsNumbers(out, mRectangle, 4);
        out << "\n";
    }
    // This is the UV rectangle SetupDefaults gives, so leaving it out loses nothing when the
    // reader starts from there. A rectangle such as 0, 0, 0.5, 1 differs in one number and is
    // written.
    const float fullUV[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    if (!std::equal(mUVRectangle, mUVRectangle + 4, fullUV)) {
        out << "UV=";
        WriteSettingsNumbers(out, mUVRectangle, 4);
        out << "\n";
    }
    out << "---\n\n";
    return true;
}

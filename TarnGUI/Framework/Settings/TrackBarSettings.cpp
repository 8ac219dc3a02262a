/*
 * Sets up, reads and writes the settings of a track bar. SetupDefaults gives a horizontal bar that
 * cannot be edited, Read replaces the values whose keys occur, and Write puts out the sizes, names
 * and ranges even when they equal the defaults. Only the two switches, "Editable" and "Vertical",
 * are left out when off, so they rely on SetupDefaults having cleared them before Read.
 */
#include "TarnGUI/Framework/Settings/TrackBarSettings.h"

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnGUI/Framework/Settings/SettingsReader.h"
#include "TarnGUI/Framework/Settings/SettingsValues.h"

void TCSTrackBar::SetupDefaults(TCSType parentType) {
    TControlSettings::SetupDefaults(parentType);
    mSize = TVector2(256.0f, 16.0f);
    mNeedleOffset = TVector2(8.0f, 8.0f);
    mImageSetName = "";
    mBackgroundIconName = "titlebar.tga";
    mNeedleButtonNameStem = "dragbox_";
    mMinPos = 0.0f;
    // Taken from the width, so mSize must be set first; this gives 256. Reading another "Size"
    // later leaves mMaxPos alone.
    mMaxPos = mSize.x;
    mValue = 25;
    mMin = 0;
    mMax = 100;
    mEditable = false;
    mVertical = 0;
}

// The source is of this class: the common record and every field of ours.
void TCSTrackBar::CSCopy(const TControlSettings* source) {
    if (source && source != this) *this = *static_cast<const TCSTrackBar*>(source);
}

bool TCSTrackBar::Read(TAsciiInFilter& in) {
    if (!TControlSettings::Read(in)) return false;
    char buffer[kSettingsLineSize];
    for (;;) {
        // The cases below go by position in this list, so both must be changed together.
        int key = SeekSettingsKey(in, buffer,
                                  {"---", "Size", "NeedleOffset", "ImageSetName", "BackgroundIconName",
                                   "NeedleButtonNameStem", "MinPos", "MaxPos", "Value", "Min", "Max", "Editable",
                                   "Vertical"});
        TText line(buffer);
        switch (key) {
        case -1: return false;
        case 0: return true;
        case 1: ReadSettingsPair(line, mSize); break;
        case 2: ReadSettingsPair(line, mNeedleOffset); break;
        case 3: mImageSetName = line.ReadValue(); break;
        case 4: mBackgroundIconName = line.ReadValue(); break;
        case 5: mNeedleButtonNameStem = line.ReadValue(); break;
        case 6: ReadSettingsNumbers(line, &mMinPos, 1); break;
        case 7: ReadSettingsNumbers(line, &mMaxPos, 1); break;
        // Value, Min and Max are stored as they come, in whatever order the keys stand; the value
        // is not fitted to the range here.
        case 8: ReadSettingsInteger(line, mValue); break;
        case 9: ReadSettingsInteger(line, mMin); break;
        case 10: ReadSettingsInteger(line, mMax); break;
        // The bare key is enough; a text after it, even "false", is not looked at.
        case 11: mEditable = true; break;
        case 12: mVertical = 1; break;
        }
    }
}

bool TCSTrackBar::Write(TAsciiOutFilter& out) {
    if (!TControlSettings::Write(out)) return false;
    out << "Size=" << mSize.x << "," << mSize.y << "\n";
    out << "NeedleOffset=" << mNeedleOffset.x << "," << mNeedleOffset.y << "\n";
    out << "ImageSetName=" << mImageSetName << "\n";
    out << "BackgroundIconName=" << mBackgroundIconName << "\n";
    out << "NeedleButtonNameStem=" << mNeedleButtonNameStem << "\n";
    out << "Min=" << mMin << "\n";
    out << "Max=" << mMax << "\n";
    out << "Value=" << mValue << "\n";
    out << "MinPos=" << mMinPos << "\n";
    out << "MaxPos=" << mMaxPos << "\n";
    if (mEditable) out << "Editable\n";
    // mVertical is a number, and only exactly 1 is written as vertical, the value Read stores for
    // the key.
    if (mVertical == 1) out << "Vertical\n";
    out << "---\n\n";
    return true;
}

/*
 * Reads and writes the check box's own section, which follows the common section in a settings
 * block. Both directions call the base class first, since that consumes or produces the text up to
 * the first "---". Reading changes just the fields whose keys appear, so SetupDefaults has to run
 * before it.
 */
#include "TarnGUI/Framework/Settings/CheckBoxSettings.h"

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnGUI/Framework/Settings/SettingsReader.h"
#include "TarnGUI/Framework/Settings/SettingsValues.h"

void TCSCheckBox::SetupDefaults(TCSType parentType) {
    TControlSettings::SetupDefaults(parentType);
    mUncheckedImage = kUncheckedImage;
    mCheckedImage = kCheckedImage;
    mState = 0;
}

// The source is of this class: the common record and every field of ours.
void TCSCheckBox::CSCopy(const TControlSettings* source) {
    // The cast is not checked at run time; CopyFromForeign compares the dynamic types before it
    // calls this.
    if (source && source != this) *this = *static_cast<const TCSCheckBox*>(source);
}

bool TCSCheckBox::Read(TAsciiInFilter& in) {
    if (!TControlSettings::Read(in)) return false;
    char buffer[kSettingsLineSize];
    for (;;) {
        int key = SeekSettingsKey(in, buffer, {"---", "UncheckedImage", "CheckedImage", "State", "Label"});
        TText line(buffer);
        switch (key) {
        case -1: return false;
        case 0: return true;
        case 1: mUncheckedImage = line.ReadValue(); break;
        case 2: mCheckedImage = line.ReadValue(); break;
        case 3: ReadSettingsInteger(line, mState); break;
        case 4: mLabel = line.ReadValue(); break;
        }
    }
}

bool TCSCheckBox::Write(TAsciiOutFilter& out) {
    if (!TControlSettings::Write(out)) return false;
    // A standard image name is left out, and SetupDefaults puts it back before the next read.
    if (mUncheckedImage.Compare(kUncheckedImage, false) != 0) out << "UncheckedImage=" << mUncheckedImage << "\n";
    if (mCheckedImage.Compare(kCheckedImage, false) != 0) out << "CheckedImage=" << mCheckedImage << "\n";
    out << "State=" << mState << "\n";
    out << "Label=" << mLabel << "\n";
    out << "---\n\n";
    return true;
}

/*
 * Gives the radio group its starting values, copies it, and reads and writes its three keys after
 * the common record, up to the "---" line. Keys missing from the text leave their fields as they
 * were.
 */
#include "TarnGUI/Framework/Settings/RadioGroupSettings.h"

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnGUI/Framework/Settings/SettingsReader.h"
#include "TarnGUI/Framework/Settings/SettingsValues.h"

void TCSRadioGroup::SetupDefaults(TCSType parentType) {
    TControlSettings::SetupDefaults(parentType);
    mNumBoxes = 0;
    mCurrentChecked = -1;
    mAlwaysOne = true;
}

// The source is of this class: the common record and every field of ours.
void TCSRadioGroup::CSCopy(const TControlSettings* source) {
    if (source && source != this) *this = *static_cast<const TCSRadioGroup*>(source);
}

bool TCSRadioGroup::Read(TAsciiInFilter& in) {
    if (!TControlSettings::Read(in)) return false;
    char buffer[kSettingsLineSize];
    for (;;) {
        int key = SeekSettingsKey(in, buffer, {"---", "NumBoxes", "CurrentChecked", "AlwaysOne"});
        TText line(buffer);
        switch (key) {
        case -1: return false;
        case 0: return true;
        case 1: ReadSettingsInteger(line, mNumBoxes); break;
        case 2: ReadSettingsInteger(line, mCurrentChecked); break;
        // Only "true" turns the flag on; another value, such as "1" or an empty one, turns it off.
        case 3: mAlwaysOne = line.ReadValue().Compare("true", false) == 0; break;
        }
    }
}

bool TCSRadioGroup::Write(TAsciiOutFilter& out) {
    if (!TControlSettings::Write(out)) return false;
    out << "NumBoxes=" << mNumBoxes << "\n";
    out << "CurrentChecked=" << mCurrentChecked << "\n";
    // Written in both states: the default is true, so leaving the line out could not stand for
    // false.
    out << (mAlwaysOne ? "AlwaysOne=true\n" : "AlwaysOne=false\n");
    out << "---\n\n";
    return true;
}

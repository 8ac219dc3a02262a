/*
 * Sets up, reads and writes the settings of file selectors, colour pickers, number fields and line
 * graphs. The four classes follow one pattern: the common record is handled first, then Read loops
 * over the keys of its own section until "---", and Write puts out a section with the same keys
 * and that end mark. Fields whose keys do not occur keep the values they had before Read, so
 * defaults have to be set up beforehand.
 */
#include "TarnGUI/Framework/Settings/ValueControlSettings.h"

#include <algorithm>

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnGUI/Framework/Settings/SettingsReader.h"
#include "TarnGUI/Framework/Settings/SettingsValues.h"

namespace {

// Only "true", in upper or lower case, counts; "yes", "1" or a missing value reads as false.
// TrueFalse writes the words this test expects.
bool IsTrue(const TSettingsText& line) { return line.ReadValue().Compare("true", false) == 0; }

const char* TrueFalse(bool value) { return value ? "true" : "false"; }

// Used both to fill a new record and to decide whether Write needs a "Stepsizes" line. Changing a
// number here also changes what a saved section without that line means.
constexpr float kDefaultStepSizes[TCSNumberField::kNumStepSizes] = {1.0f, 2.0f, 5.0f, 10.0f, 100.0f};

} // namespace

// --- TCSFileSelector ---

void TCSFileSelector::SetupDefaults(TCSType parentType) {
    TControlSettings::SetupDefaults(parentType);
    mPattern = "*";
    mTitle = "Please select a file";
    mSaver = false;
    mFullPath = false;
}

// The source is of this class: the common record and every field of ours.
void TCSFileSelector::CSCopy(const TControlSettings* source) {
    if (source && source != this) *this = *static_cast<const TCSFileSelector*>(source);
}

bool TCSFileSelector::Read(TAsciiInFilter& in) {
    // When the common part fails, the section is not touched and the fields of this class stay as
    // they were.
    if (!TControlSettings::Read(in)) return false;
    char buffer[kSettingsLineSize];
    for (;;) {
        // The index in this list selects the case below, so the order of the names matters.
        int key = SeekSettingsKey(in, buffer, {"---", "Pattern", "Title", "Saver", "FullPath"});
        TText line(buffer);
        switch (key) {
        case -1: return false;
        case 0: return true;
        case 1: mPattern = line.ReadValue(); break;
        case 2: mTitle = line.ReadValue(); break;
        // Unlike a bare switch such as "UseInts", this key carries a value, so a section can turn
        // the setting off as well as on.
        case 3: mSaver = IsTrue(line); break;
        case 4: mFullPath = IsTrue(line); break;
        }
    }
}

bool TCSFileSelector::Write(TAsciiOutFilter& out) {
    if (!TControlSettings::Write(out)) return false;
    out << "Pattern=" << mPattern << "\n";
    out << "Title=" << mTitle << "\n";
    // Written in both states, so the saved section does not depend on the default.
    out << "Saver=" << TrueFalse(mSaver) << "\n";
    out << "FullPath=" << TrueFalse(mFullPath) << "\n";
    out << "---\n\n";
    return true;
}

// --- TCSColourPicker ---

void TCSColourPicker::SetupDefaults(TCSType parentType) {
    TControlSettings::SetupDefaults(parentType);
    mColour = TColour(1.0f, 0.0f, 0.0f);
}

// The source is of this class: the common record and every field of ours.
void TCSColourPicker::CSCopy(const TControlSettings* source) {
    if (source && source != this) *this = *static_cast<const TCSColourPicker*>(source);
}

bool TCSColourPicker::Read(TAsciiInFilter& in) {
    if (!TControlSettings::Read(in)) return false;
    char buffer[kSettingsLineSize];
    for (;;) {
        int key = SeekSettingsKey(in, buffer, {"---", "Colour"});
        TText line(buffer);
        switch (key) {
        case -1: return false;
        case 0: return true;
        case 1: {
            // Starts from the present colour, so a short line changes only its first components:
            // "Colour=0,1" read onto the default red gives (0, 1, 0).
            float rgb[3] = {mColour.r, mColour.g, mColour.b};
            ReadSettingsNumbers(line, rgb, 3);
            mColour = TColour(rgb[0], rgb[1], rgb[2]);
            break;
        }
        }
    }
}

bool TCSColourPicker::Write(TAsciiOutFilter& out) {
    if (!TControlSettings::Write(out)) return false;
    out << "Colour=" << mColour.r << "," << mColour.g << "," << mColour.b << "\n";
    out << "---\n\n";
    return true;
}

// --- TCSNumberField ---

void TCSNumberField::SetupDefaults(TCSType parentType) {
    TControlSettings::SetupDefaults(parentType);
    mMin = 0.0f;
    mMax = 255.0f;
    // Both arrays have kNumStepSizes elements, so the copy fills mStepSizes exactly.
    std::copy(std::begin(kDefaultStepSizes), std::end(kDefaultStepSizes), mStepSizes);
    mUseInts = false;
    mValue = 0.0f;
    mSigDigits = kDefaultSigDigits;
}

// The source is of this class: the common record and every field of ours.
void TCSNumberField::CSCopy(const TControlSettings* source) {
    if (source && source != this) *this = *static_cast<const TCSNumberField*>(source);
}

bool TCSNumberField::Read(TAsciiInFilter& in) {
    if (!TControlSettings::Read(in)) return false;
    char buffer[kSettingsLineSize];
    for (;;) {
        int key = SeekSettingsKey(in, buffer, {"---", "Min", "Max", "Stepsizes", "UseInts", "Value", "SigDigits"});
        TText line(buffer);
        switch (key) {
        case -1: return false;
        case 0: return true;
        case 1: ReadSettingsNumbers(line, &mMin, 1); break;
        case 2: ReadSettingsNumbers(line, &mMax, 1); break;
        // Fills from the front and leaves the rest: "Stepsizes=1,5" read onto the defaults gives
        // {1, 5, 5, 10, 100}.
        case 3: ReadSettingsNumbers(line, mStepSizes, kNumStepSizes); break;
        // Presence alone switches whole numbers on; switching them off is left to SetupDefaults.
        case 4: mUseInts = true; break;
        case 5: ReadSettingsNumbers(line, &mValue, 1); break;
        case 6: ReadSettingsInteger(line, mSigDigits); break;
        }
    }
}

bool TCSNumberField::Write(TAsciiOutFilter& out) {
    if (!TControlSettings::Write(out)) return false;
    out << "Min=" << mMin << "\n";
    out << "Max=" << mMax << "\n";
    out << "Value=" << mValue << "\n";
    if (mUseInts) out << "UseInts\n";
    // An exact comparison: one step that differs is enough to write all five, since the reader
    // assigns them by position. Equal steps are left out and come back from SetupDefaults.
    if (!std::equal(std::begin(mStepSizes), std::end(mStepSizes), std::begin(kDefaultStepSizes))) {
        out << "Stepsizes=";
        WriteSettingsNumbers(out, mStepSizes, kNumStepSizes);
        out << "\n";
    }
    // Left out at its default of 5, so the reader has to start from that same default.
    if (mSigDigits != kDefaultSigDigits) out << "SigDigits=" << mSigDigits << "\n";
    out << "---\n\n";
    return true;
}

// --- TCSLineGraph ---

// The source is of this class: the common record and every field of ours.
void TCSLineGraph::CSCopy(const TControlSettings* source) {
    if (source && source != this) *this = *static_cast<const TCSLineGraph*>(source);
}

bool TCSLineGraph::Read(TAsciiInFilter& in) {
    if (!TControlSettings::Read(in)) return false;
    char buffer[kSettingsLineSize];
    for (;;) {
        int key = SeekSettingsKey(in, buffer, {"---", "Size"});
        TText line(buffer);
        switch (key) {
        case -1: return false;
        case 0: return true;
        case 1: {
            // Going through an array lets a line with one number change the width and keep the
            // height: "Size=300" on (0, 0) gives (300, 0).
            float xy[2] = {mSize.x, mSize.y};
            ReadSettingsNumbers(line, xy, 2);
            mSize = TVector2(xy[0], xy[1]);
            break;
        }
        }
    }
}

// The section the reader expects is written, so that a saved bank holding
// a line graph reads back.
bool TCSLineGraph::Write(TAsciiOutFilter& out) {
    if (!TControlSettings::Write(out)) return false;
    out << "Size=" << mSize.x << "," << mSize.y << "\n";
    // Needed even though the section has a single key, because Read reports success only when it
    // meets this mark.
    out << "---\n\n";
    return true;
}

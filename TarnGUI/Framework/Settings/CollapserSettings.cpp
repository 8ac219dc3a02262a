/*
 * Stores the collapsers' settings as further sections of a block: common, check box, collapser
 * and, for the auto collapser, one more, each ended by "---". Each Read and Write calls its direct
 * base first, so the sections nest in the same order both ways. A section is written even when it
 * has no keys, because the matching Read looks for its end line.
 */
#include "TarnGUI/Framework/Settings/CollapserSettings.h"

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/FileError.h"
#include "TarnGUI/Framework/Settings/SettingsReader.h"
#include "TarnGUI/Framework/Settings/SettingsValues.h"

// --- TCSCollapser ---

void TCSCollapser::SetupDefaults(TCSType parentType) {
    TCSCheckBox::SetupDefaults(parentType);
    mStandardIcons = false;
}

// The source is of this class: the common record and every field of ours.
void TCSCollapser::CSCopy(const TControlSettings* source) {
    if (source && source != this) *this = *static_cast<const TCSCollapser*>(source);
}

bool TCSCollapser::Read(TAsciiInFilter& in) {
    // The base call has consumed the check box's "---", so the next one found belongs to this
    // class.
    if (!TCSCheckBox::Read(in)) return false;
    char buffer[kSettingsLineSize];
    for (;;) {
        int lineNumber = 0;
        int key = SeekSettingsKey(in, buffer, {"---", "StandardIcons", "SetControls"}, &lineNumber);
        switch (key) {
        case -1: return false;
        case 0: return true;
        case 1: mStandardIcons = true; break;
        case 2: {
            // "n,name1,...,namen": the names are fields 1 to n of what follows
            // the number. A short list keeps the names it has, so that the
            // count never runs past them.
            TText value = TText(buffer).ReadValue();
            // For "2,A,B" the count is 2 and next is 1, which leaves ",A,B": field 0 is empty,
            // field 1 is A and field 2 is B.
            int count = 0, next = 0;
            // Without a leading number the line is ignored and the present list stays; this break
            // leaves the switch, not the loop.
            if (!value.ReadNextNumber(&count, &next, 0)) break;
            // A list replaces the earlier one, such as one copied from a style, instead of adding
            // to it.
            mSetControls.clear();
            TText rest = value.From(next);
            for (int i = 1; i <= count; ++i) {
                TText name;
                if (!rest.ReadCSV(&name, i, 0)) {
                    TText message;
                    message.SPrintf("\"SetControls\" of '%s' announces %d names but holds %d",
                                    GetControlName().GetData(), count, i - 1);
                    ReportFileError(in.GetFileName(), lineNumber, message);
                    return false;
                }
                mSetControls.push_back(name);
            }
            break;
        }
        }
    }
}

void TCSCollapser::WriteCollapserSection(TAsciiOutFilter& out) const {
    // Written when true; the key has no value, and its presence alone sets the flag in Read.
    if (mStandardIcons) out << "StandardIcons\n";
    if (!mSetControls.empty()) {
        // The count is taken from the list itself, so it agrees with the names that Read will look
        // for.
        out << "SetControls=" << GetNumSetControls();
        for (const TText& name : mSetControls) out << "," << name;
        out << "\n";
    }
    out << "---\n\n";
}

bool TCSCollapser::Write(TAsciiOutFilter& out) {
    if (!TCSCheckBox::Write(out)) return false;
    WriteCollapserSection(out);
    return true;
}

// --- TCSAutoCollapser ---

// The source is of this class: the common record and every field of ours.
void TCSAutoCollapser::CSCopy(const TControlSettings* source) {
    if (source && source != this) *this = *static_cast<const TCSAutoCollapser*>(source);
}

void TCSAutoCollapser::ReadInfo(const TText& value, TCSAutoCollapseInfo& info) {
    TText name;
    value.ReadCSV(&name, 0, 0);
    info.mControlName = name;
    // Starting at the name's length keeps digits inside the name from being read as an offset. For
    // "Box2,4,2,3" the search starts at index 4, and the offsets become 4 and 2 and the flags 3.
    // For "Box2,4" just the first offset changes.
    int next = static_cast<int>(name.GetLength());
    float number;
    if (!value.ReadNextNumber(&number, &next, next)) return;
    info.mOffsetX = number;
    if (!value.ReadNextNumber(&number, &next, next)) return;
    info.mOffsetY = number;
    int flags;
    if (value.ReadNextNumber(&flags, &next, next)) info.mResizeFlags = flags;
}

bool TCSAutoCollapser::Read(TAsciiInFilter& in) {
    if (!TCSCollapser::Read(in)) return false;
    char buffer[kSettingsLineSize];
    for (;;) {
        int key = SeekSettingsKey(in, buffer, {"---", "ExpandInf", "CollapseInf"});
        switch (key) {
        case -1: return false;
        case 0: return true;
        case 1: ReadInfo(TText(buffer).ReadValue(), mExpandInfo); break;
        case 2: ReadInfo(TText(buffer).ReadValue(), mCollapseInfo); break;
        }
    }
}

namespace {

void WriteInfo(TAsciiOutFilter& out, const char* key, const TCSAutoCollapseInfo& info) {
    // An untouched info gives no line. The comparison covers all four fields, so an offset without
    // a name is still written.
    if (info == TCSAutoCollapseInfo()) return;
    out << key << info.mControlName << "," << info.mOffsetX << "," << info.mOffsetY << "," << info.mResizeFlags << "\n";
}

} // namespace

bool TCSAutoCollapser::Write(TAsciiOutFilter& out) {
    if (!TCSCollapser::Write(out)) return false;
    WriteInfo(out, "ExpandInf=", mExpandInfo);
    WriteInfo(out, "CollapseInf=", mCollapseInfo);
    out << "---\n\n";
    return true;
}

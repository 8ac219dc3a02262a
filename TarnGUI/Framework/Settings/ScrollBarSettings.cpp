/*
 * Reads, writes and copies the single flag of the scroll bars, around the common record that
 * TControlSettings handles.
 */
#include "TarnGUI/Framework/Settings/ScrollBarSettings.h"

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnGUI/Framework/Settings/SettingsReader.h"

void TCSScrollBar::SetupDefaults(TCSType parentType) {
    TControlSettings::SetupDefaults(parentType);
    mGenerateGuiMessages = false;
}

// The common record, and the flag when the source is a scroll bar too.
void TCSScrollBar::CSCopy(const TControlSettings* source) {
    if (!source || source == this) return;
    TControlSettings::CSCopy(source);
    // The cast gives null for a source of another class, and the flag then keeps its value. A
    // vertical bar can take it from a horizontal one.
    if (auto bar = dynamic_cast<const TCSScrollBar*>(source)) mGenerateGuiMessages = bar->mGenerateGuiMessages;
}

bool TCSScrollBar::Read(TAsciiInFilter& in) {
    if (!TControlSettings::Read(in)) return false;
    char buffer[kSettingsLineSize];
    for (;;) {
        switch (SeekSettingsKey(in, buffer, {"---", "GenerateGuiMessages"})) {
        case -1: return false;
        case 0: return true;
        // The key has no value, so a missing line means off only after SetupDefaults.
        case 1: mGenerateGuiMessages = true; break;
        }
    }
}

bool TCSScrollBar::Write(TAsciiOutFilter& out) {
    if (!TControlSettings::Write(out)) return false;
    if (mGenerateGuiMessages) out << "GenerateGuiMessages\n";
    out << "---\n\n";
    return true;
}

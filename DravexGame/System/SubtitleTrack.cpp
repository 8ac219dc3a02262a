/*
 * Turns timing lines into a flat list of timed entries and steps through it as playback time
 * advances. Read refills the list and puts the cursor before the first entry; Update then moves
 * the cursor forwards only and shows the string ID it stands on, or 0. Going back in time
 * therefore needs a Rewind or a new Read.
 */
#include "DravexGame/System/SubtitleTrack.h"

#include <cstdlib>

#include "DravexGame/GUI/FloatingControls.h"
#include "TarnBase/General/Strings/QuotedSplitString.h"
#include "TarnBase/Resources/Resource.h"

namespace {

bool IsNumber(const std::string& text) {
    TString field(text.c_str());
    return field.IsFloat();
}

bool IsBlankLine(const std::string& line) { return line.find_first_not_of(" \t\r\n") == std::string::npos; }

} // namespace

std::vector<std::string> SplitSubtitleFields(const std::string& line) {
    std::vector<std::string> fields;
    if (IsBlankLine(line)) return fields;
    TQuotedSplitString split(TQuotedSplitString::SyntaxCSV, unsigned(line.size() + 1), 8);
    split.Split(line.c_str());
    // Blanks around a field are not part of it ("0.5, 2.0, NAME").
    for (unsigned i = 0; i < split.GetNumFields(); ++i) {
        std::string field = split.GetField(i);
        const size_t first = field.find_first_not_of(" \t"), last = field.find_last_not_of(" \t");
        fields.push_back(first == std::string::npos ? std::string() : field.substr(first, last - first + 1));
    }
    return fields;
}

int TSubtitleTrack::Read(const std::vector<std::string>& lines, int first) {
    mEntries.clear();
    mCurrent = -1;
    int count = int(lines.size());
    for (int i = first; i < count; ++i) {
        std::vector<std::string> fields = SplitSubtitleFields(lines[size_t(i)]);
        // A blank line has no fields, so it is passed over yet still counted; the header is not,
        // so first plus the result is its index.
        if (!fields.empty() && !IsNumber(fields[0])) return i - first;
        if (fields.size() > 2) {
            // "2.0, 4.5, NAME" becomes {2.0, ID of NAME} and {4.5, 0}.
            mEntries.push_back({float(atof(fields[0].c_str())), TResource::StrToID(fields[2].c_str())});
            mEntries.push_back({float(atof(fields[1].c_str())), 0});
        }
    }
    return count - first;
}

void TSubtitleTrack::Update(float time, bool enabled) {
    if (enabled) {
        // The signed count gives -1 for an empty list, so the loop never runs.
        int last = int(mEntries.size()) - 1;
        while (mCurrent < last && time >= mEntries[size_t(mCurrent + 1)].mTime) ++mCurrent;
    }
    uint32_t subtitle = (mCurrent == -1 || !enabled) ? 0 : mEntries[size_t(mCurrent)].mSubtitle;
    ShowSubtitle(subtitle);
}

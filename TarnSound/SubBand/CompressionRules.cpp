/*
 * Turns rule text into a list of name patterns and picks an encoder quality for a file name from
 * it. Text is cut into lines, each accepted line becomes one quality with ordered fragments, and a
 * lookup scores the rules in file order. One process-wide rule set, filled through the resource
 * manager, serves the lookups by file name.
 */
#include "TarnSound/SubBand/CompressionRules.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "TarnBase/Files/FileObj.h"
#include "TarnBase/Files/RealFile.h"
#include "TarnBase/Resources/ResourceBank_I.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnBase/Resources/ResourceStorage_I.h"

namespace {
constexpr const char* kRulesFile = "CompressionRules.ini";
constexpr const char* kTrimmed = " \t\r\n";

// The first occurrence of a fragment in the name, ignoring case; -1 when none.
int Find(const char* name, const char* fragment) {
    const size_t length = std::strlen(fragment);
    for (const char* at = name; *at; ++at)
        if (strncasecmp(at, fragment, length) == 0) return int(at - name);
    return -1;
}
} // namespace

void TCompressionRules::AddLine(const char* line) {
    TText text(line);
    // Stars become spaces, so one split separates the quality and the fragments alike.
    text.Replace('*', ' ');
    TLibVector<TText> fields = text.Split(" ");
    if (fields.empty() || fields[0].IsEmpty() || std::strncmp(fields[0], "//", 2) == 0) return;
    for (TText& field : fields) field.Trim(kTrimmed);
    if (fields.size() < 3) return;
    TRule rule;
    // Text that is no number reads as 0, and 12 is held to 10.
    rule.mQuality = std::clamp(float(std::atof(fields[0])), 0.0f, 10.0f);
    // Empty fields must not become fragments: Find places an empty one at 0, which would fail the
    // order test in Score after a real fragment.
    for (size_t i = 1; i < fields.size(); ++i)
        if (!fields[i].IsEmpty()) rule.mFragments.push_back(fields[i]);
    mRules.push_back(rule);
}

void TCompressionRules::AddText(const char* text) {
    const char* start = text;
    for (;;) {
        const char* end = std::strchr(start, '\n');
        TText line(start, end ? unsigned(end - start) : unsigned(std::strlen(start)));
        AddLine(line);
        if (!end) break;
        start = end + 1;
    }
}

int TCompressionRules::Score(const TRule& rule, const char* name) const {
    int score = 0, after = 0;
    for (const TText& fragment : rule.mFragments) {
        const int at = Find(name, fragment);
        // A miss is -1 and after starts at 0, so this test covers missing and misplaced fragments.
        // In "Music_Loop01", "music" at 0 sets after to 5, "loop" at 6 passes, and the score is 9.
        if (at < after) return 0;
        after = at + fragment.GetLength();
        score += fragment.GetLength();
    }
    return score;
}

float TCompressionRules::Quality(const char* name) const {
    // Starting below 0 lets the first rule win with a score of 0, so it is the default when no
    // rule matches.
    int best = -1;
    float quality = -1.0f;
    for (const TRule& rule : mRules) {
        const int score = Score(rule, name);
        if (score > best) {
            best = score;
            quality = rule.mQuality;
        }
    }
    return quality;
}

namespace {

struct TLibraryRules {
    TCompressionRules mRules;
    bool mLoaded = false;
};
TLibraryRules& LibraryRules() {
    static TLibraryRules rules;
    return rules;
}

// Reads the rules file as its bank's source file; false when there is none.
bool LoadRules(TCompressionRules& rules) {
    rules.Clear();
    TResourceBank_I* bank = nullptr;
    TResourceBankEntry_I* entry = GetResourceManager().FindBankEntry(TResource::StrToID(kRulesFile), &bank, 0);
    if (!entry || !bank || !bank->GetSourceStorage() || !entry->HasSourceFile()) return false;
    TResourceStorage_I* storage = bank->GetSourceStorage();
    TFileObj* file = storage->OpenFile(entry->GetSourcePath(nullptr),
                                       uint32_t(TFileObj::FlagReadable) | uint32_t(TRealFile::ModeWholeFile));
    if (!file) return false;
    const int length = file->Length();
    // The extra byte holds the terminator AddText needs; after a short read the text ends at what
    // was got.
    TLibVector<char> text(size_t(length > 0 ? length : 0) + 1, 0);
    const int got = length > 0 ? file->Read(text.data(), length) : 0;
    text[size_t(got > 0 ? got : 0)] = 0;
    storage->CloseFile(file);
    rules.AddText(text.data());
    return true;
}

} // namespace

float GetCompressionQuality(const char* fileName) {
    TLibraryRules& library = LibraryRules();
    if (!library.mLoaded) {
        library.mLoaded = true;
        LoadRules(library.mRules);
    }
    return library.mRules.Quality(fileName);
}

void ForgetCompressionRules() {
    LibraryRules().mRules.Clear();
    LibraryRules().mLoaded = false;
}

/*
 * Keeps lists of names in memory and puts together random character names from them. Nothing is
 * read until the first request, which loads all the lists at once; a reset empties them and makes
 * the next request load again. Four text files supply the first, last and team names, while a
 * visitor walks the resource banks and stores each ".nam" entry under its own name. Both routes
 * share one line reader, so the same trimming and skipping rules apply. An unreadable source
 * leaves its list without entries, and the drawing code works around empty lists.
 */
#include "DravexGame/Characters/CharacterNameLists.h"

#include "DravexGame/Characters/GameRandom.h"
#include "TarnBase/Files/FileObj.h"
#include "TarnBase/Resources/ResourceBank_I.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnBase/Resources/ResourceStorage_I.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

namespace {

constexpr uint32_t kReadMode = 0x20002;
constexpr size_t kMaxLine = 256;

// Appends the lines of the file; a line is read up to its line feed (at most
// 256 characters), its trailing line ends go and lines of one character or
// less are skipped. The keyword line is left alone: names may be drawn while
// a record is being read.
void AppendLines(TResourceStorage_I* source, const TResourceManager_I::TName& path, bool capitalise,
                 std::vector<TString>& list) {
    if (!source) return;
    TFileObj* file = source->OpenFile(path, kReadMode);
    if (!file) return;
    std::string text;
    if (file->IsOpen()) {
        char buffer[4096];
        // The whole file is joined before it is split, so a line that crosses a 4096-byte block
        // stays in one piece.
        for (int count; (count = file->Read(buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(count));
    }
    source->CloseFile(file);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // A line of 300 characters keeps its first 256; the other 44 are lost because start moves
        // past the line feed.
        std::string line = text.substr(start, std::min(end - start, kMaxLine));
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        if (line.size() <= 1) continue;
        if (capitalise) {
            // The cast is needed because tolower is undefined for negative char values. The whole
            // line gets one capital: "McKAY" becomes "Mckay".
            for (char& c : line) c = char(std::tolower(static_cast<unsigned char>(c)));
            line[0] = char(std::toupper(static_cast<unsigned char>(line[0])));
        }
        list.emplace_back(line.c_str());
    }
}

void ReadList(const char* name, bool capitalise, std::vector<TString>& list) {
    TResourceManager_I::TName path;
    // Starts as null so that AppendLines returns at once if no storage is filled in.
    TResourceStorage_I* source = nullptr;
    GetResourceManager().GetResourceFile(path, TResourceManager_I::TName(name), &source);
    AppendLines(source, path, capitalise, list);
}

class TNameListVisitor : public TResourceBankVisitor {
public:
    explicit TNameListVisitor(std::map<std::string, std::vector<TString>>& lists) : mLists(lists) {}
    bool Visit(TResourceBank_I* bank, TResourceBankEntry_I* entry, TResource*) override {
        const char* name = entry->GetName().GetData();
        size_t length = std::strlen(name);
        // The length test keeps the pointer from landing before the start of a short name.
        if (length < 4 || strcasecmp(name + length - 4, ".nam") != 0) return true;
        // Entries of the same name in several banks add to one list. The key keeps the entry's own
        // case, though the suffix test ignores it.
        std::vector<TString>& list = mLists[name];
        TResourceStorage_I* storage = nullptr;
        TResourceBank_I::TName path;
        // The answer says whether the file is the compiled one; either serves.
        bank->GetLoadFile(entry, storage, path);
        AppendLines(storage, path, false, list);
        return true;
    }

private:
    std::map<std::string, std::vector<TString>>& mLists;
};

// The list must not be empty; callers check first. With 20 entries, a limit of 5 draws from the
// first five, while 0 or 50 draws from all 20.
const TString& Pick(const std::vector<TString>& list, int limit) {
    int count = static_cast<int>(list.size());
    if (limit != 0 && limit < count) count = limit;
    return list[size_t(PickGameRandomIndex(count))];
}

} // namespace

// The files are appended to what the lists hold, so loading again without Reset would double the
// entries.
void TCharacterNameLists::LoadCharacterNameLists() {
    ReadList("lastnames.txt", true, mLast);
    ReadList("malefirst.txt", true, mMaleFirst);
    ReadList("femalefirst.txt", true, mFemaleFirst);
    ReadList("teamnames.txt", false, mTeams);
    TResourceManager_I& manager = GetResourceManager();
    TNameListVisitor visitor(mNamedLists);
    for (int index = 0; index < manager.GetNumBanks(); ++index)
        if (TResourceBank_I* bank = manager.GetBankByIndex(index)) bank->ForEachEntry(visitor);
    // Set even if a file was missing, so it isn't looked for again until Reset.
    mLoaded = true;
}

void TCharacterNameLists::Reset() {
    mLoaded = false;
    mFemaleFirst.clear();
    mMaleFirst.clear();
    mLast.clear();
    mTeams.clear();
    mNamedLists.clear();
}

TString TCharacterNameLists::GenerateName(int sex, int limit, int firstCount, int lastCount) {
    if (!mLoaded) LoadCharacterNameLists();
    if (sex == 1) {
        // The draw lies between 0 and 65535 and passes up to 6553, about one time in ten. It is
        // made even when there are no team names.
        uint32_t draw = GetGameRandom().iRand32() & 0xFFFFu;
        // A pick from an empty list is skipped.
        if (draw * 10 < 65536 && !mTeams.empty()) return Pick(mTeams, 0);
    }
    const std::vector<TString>& first = sex == 1 ? mMaleFirst : mFemaleFirst;
    TString name;
    // Each first name is followed by a space and last names are joined by hyphens: counts 1 and 2
    // give the form "Anna Holt-Reed".
    for (int i = 0; i < firstCount; ++i) {
        if (!first.empty()) name.Append(Pick(first, limit).GetData());
        name.Append(' ');
    }
    for (int i = 0; i < lastCount; ++i) {
        if (i > 0) name.Append('-');
        if (!mLast.empty()) name.Append(Pick(mLast, limit).GetData());
    }
    return name;
}

const std::vector<TString>& TCharacterNameLists::GetNamedList(const char* listName) {
    if (!mLoaded) LoadCharacterNameLists();
    // Static, so the returned reference stays valid after the call.
    static const std::vector<TString> kEmpty;
    auto found = mNamedLists.find(listName);
    return found == mNamedLists.end() ? kEmpty : found->second;
}

TString TCharacterNameLists::GetNameFromList(const char* listName) {
    const std::vector<TString>& list = GetNamedList(listName);
    if (!list.empty()) return Pick(list, 0);
    // This can also yield a team name, as any request for sex 1 can.
    return GenerateName(1, 0, 1, 1);
}

TCharacterNameLists& GetCharacterNameLists() {
    static TCharacterNameLists lists;
    return lists;
}

#pragma once
// TCharacterNameLists: the first, last and team names from which characters
// are named, and every ".nam" list of the resource banks by resource name.
#include "TarnBase/General/Strings/StringInt.h"

#include <map>
#include <string>
#include <vector>

class TCharacterNameLists {
public:
    // Reads the lists; every request calls it first while not loaded.
    void LoadCharacterNameLists();
    // sex 0 female, 1 male; limit 0 picks among all entries, else among the
    // first limit ones.
    TString GenerateName(int sex, int limit, int firstCount, int lastCount);
    TString GenerateCharacterName(int sex) { return GenerateName(sex, 0, 1, 1); }
    // A random line of the named list, or a generated male name.
    TString GetNameFromList(const char* listName);
    // Forgets every list (the next request reads them again).
    void Reset();

    const std::vector<TString>& GetNamedList(const char* listName);

private:
    bool mLoaded = false;
    std::vector<TString> mFemaleFirst, mMaleFirst, mLast, mTeams;
    std::map<std::string, std::vector<TString>> mNamedLists;
};

TCharacterNameLists& GetCharacterNameLists();

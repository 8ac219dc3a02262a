/*
 * Finds and reads files by name across the storages of the mounted banks. ForEachBankFile does the
 * walk, FindBankFile stops it at the first match, and ReadBankFileText opens that match through
 * UseStorageFile. ReadModelText puts a cache in front for the renderer; it lives in static data
 * without a lock, so calls must not overlap between threads.
 */
#include "DravexGame/Entities/BankFiles.h"

#include "Middleware/TarnGraphics/ElementClump.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/Files/FileObj.h"
#include "TarnBase/Resources/ResourceBank_I.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnBase/Resources/ResourceStorage_I.h"

#include <cctype>
#include <cstring>
#include <map>
#include <vector>

namespace {

constexpr uint32_t kReadWhole = 0x20002;

class TFileVisitor : public TResourceStorageVisitor {
public:
    explicit TFileVisitor(const std::function<bool(TResourceStorage_I*, const char*)>& visit) : mVisit(visit) {}
    bool Visit(TResourceStorage_I* storage, const char* path) override { return mVisit(storage, path); }

private:
    // Held by reference, so the visitor must not outlive the function it was given.
    const std::function<bool(TResourceStorage_I*, const char*)>& mVisit;
};

// The model files read for the renderer, by lower-case file name, with the
// banks they were found in: every tile of a level asks for its model, and
// finding a file walks the banks' folders, so each name is looked up once
// while the same banks are mounted (a name not found is remembered too).
struct TModelTexts {
    // Kept only to compare identities; the pointers are never followed, so a bank may be gone by
    // then.
    std::vector<const void*> mBanks;
    std::map<std::string, std::pair<bool, std::string>> mTexts;
};

// Whether the banks mounted are those listed, compared in place: every tile
// of a level asks.
bool AreMountedBanks(const std::vector<const void*>& banks) {
    TResourceManager_I& manager = GetResourceManager();
    // Equal counts keep the indexing below inside the list. The same banks in another order count
    // as a change, since order decides which file wins.
    if (size_t(manager.GetNumBanks()) != banks.size()) return false;
    for (int i = 0; i < manager.GetNumBanks(); ++i)
        if (manager.GetBankByIndex(i) != banks[size_t(i)]) return false;
    return true;
}

bool ReadModelText(const char* fileName, std::string& text) {
    static TModelTexts cache;
    if (!AreMountedBanks(cache.mBanks)) {
        TResourceManager_I& manager = GetResourceManager();
        cache.mBanks.clear();
        for (int i = 0; i < manager.GetNumBanks(); ++i) cache.mBanks.push_back(manager.GetBankByIndex(i));
        // A remembered text may come from a bank no longer mounted, and a remembered miss may now
        // be found.
        cache.mTexts.clear();
    }
    static std::string key; // kept: its room serves the next name
    key = BankFileName(fileName);
    // The cast matters because tolower is undefined for negative values. "Props\Crate.MDL" and
    // "crate.mdl" share the entry "crate.mdl".
    for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
    auto found = cache.mTexts.find(key);
    if (found == cache.mTexts.end()) {
        std::string read;
        bool ok = ReadBankFileText(fileName, read);
        found = cache.mTexts.emplace(key, std::make_pair(ok, ok ? std::move(read) : std::string())).first;
    }
    // On a miss the caller's text is left untouched.
    if (found->second.first) text = found->second.second;
    return found->second.first;
}

} // namespace

void ForEachBankFile(const std::function<bool(TResourceStorage_I*, const char*)>& visit) {
    TResourceManager_I& manager = GetResourceManager();
    TFileVisitor visitor(visit);
    for (int i = 0; i < manager.GetNumBanks(); ++i) {
        TResourceBank_I* bank = manager.GetBankByIndex(i);
        if (!bank) continue;
        TResourceStorage_I* storage = bank->GetSourceStorage();
        // The compiled storage is used only when the bank has no source storage.
        if (!storage) storage = bank->GetCompiledStorage();
        // A false result ends the walk over all banks, not just this one.
        if (storage && !storage->EnumerateFiles(visitor)) return;
    }
}

const char* BankFileName(const char* path) {
    if (!path) return "";
    // The result points into the argument and lives only as long as it. "a/b\c.txt" gives "c.txt",
    // and a path ending in a separator gives an empty name.
    const char* name = path;
    for (const char* c = path; *c; ++c)
        if (*c == '/' || *c == '\\') name = c + 1;
    return name;
}

bool FindBankFile(const char* fileName, TResourceStorage_I*& storage, std::string& path) {
    storage = nullptr;
    path.clear();
    if (!fileName) return false;
    const char* wanted = BankFileName(fileName);
    ForEachBankFile([&](TResourceStorage_I* found, const char* relative) {
        // True means go on to the next file.
        if (_stricmp(BankFileName(relative), wanted) != 0) return true;
        storage = found;
        path = relative;
        return false;
    });
    return storage != nullptr;
}

bool UseStorageFile(TResourceStorage_I* storage, const char* path, const std::function<void(TFileObj&)>& use) {
    if (!storage || !path) return false;
    TFileObj* file = storage->OpenFile(TResourceStorage_I::TPath(path), kReadWhole);
    if (!file) return false;
    bool opened = file->IsOpen() != 0;
    if (opened) use(*file);
    // Closed even when it did not open, since the storage handed out the object.
    storage->CloseFile(file);
    return opened;
}

bool ReadBankFileText(const char* fileName, std::string& text) {
    TResourceStorage_I* storage = nullptr;
    std::string path;
    if (!FindBankFile(fileName, storage, path)) return false;
    bool ok = false;
    bool opened = UseStorageFile(storage, path.c_str(), [&](TFileObj& file) {
        int length = file.Length();
        text.assign(size_t(length > 0 ? length : 0), '\0');
        // An empty file succeeds, but a short read fails with text already overwritten, so callers
        // must check the result.
        ok = length <= 0 || file.Read(text.data(), length) == length;
    });
    return opened && ok;
}

// The cached reader is installed, so asking again for a model does not walk the banks again.
void UseBankFilesForModels() { TElementClump::SetModelSource(ReadModelText); }

// The sound-effect manager's reading of its files: "audio.cfg", the banks
// that "spb_banknames.ini" names, the maps over the records they hold, and
// the archive positions of every sub-band wave.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Files/FileError.h"
#include "TarnBase/Files/IniFile.h"
#include "TarnBase/Resources/ResourceBank_I.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnSound/Managers/SfxManager.h"
#include "TarnSound/Managers/SfxPropsBank.h"
#include "TarnSound/SubBand/SoundLibrary.h"

namespace {
constexpr const char* kAudioConfig = "audio.cfg";
constexpr const char* kBankNames = "spb_banknames.ini";

// The named resource when it is an INI file; anything else under that name
// is released and not read.
TIniFile* FetchIni(const char* name) {
    // The resource comes back with a reference that the caller has to release. The factory
    // comparison proves the type before the cast below, and on a mismatch the reference is given
    // back here because the caller only sees null.
    TResource* resource = GetResourceManager().GetResource(name, 1);
    if (resource && resource->GetFactory() != &TIniFile::mFactory) {
        resource->ReleaseRef();
        return nullptr;
    }
    // A resource that was not found also arrives here, and the cast keeps it null, so callers need
    // a single null test for both cases.
    return static_cast<TIniFile*>(resource);
}

void ReportMissing(const char* name, const char* consequence) {
    char text[256];
    std::snprintf(text, sizeof(text), "Error in %s: the file is missing or not an INI file; %s\n", name, consequence);
    TracewellDebugOutput(text);
}

// The file's path on disk (the name itself when the resource manager has no
// better one) and its text, empty when it cannot be read.
std::string PathOf(const char* name) {
    TResourceManager_I::TName path;
    GetResourceManager().GetResourceFullPath(path, TResource::StrToID(name));
    return path.IsEmpty() ? std::string(name) : std::string(static_cast<const char*>(path));
}
std::string TextOf(const std::string& path) {
    // Binary mode keeps the bytes as they are on disk. A carriage return may then stay at the end
    // of a line, which does not disturb LineOfKey, since it looks only at the start of each line.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    if (in) text << in.rdbuf();
    return text.str();
}
// The file line of the key's line in the text; the line of the first section
// header when there is no such key.
int LineOfKey(const std::string& text, const char* key) {
    std::istringstream in(text);
    std::string line;
    int number = 0, header = 0;
    // The result is 0 when the text has neither the key nor a section header, as for a file that
    // could not be read.
    const size_t length = std::strlen(key);
    while (std::getline(in, line)) {
        ++number;
        if (!header && !line.empty() && line[0] == '[') header = number;
        // The '=' has to follow the key directly, which keeps longer keys apart: for "bank10" the
        // line "bank10=x" matches, but "bank100=x" has a '0' at index 6 and does not. The size
        // test comes first so that the index is inside the line.
        if (line.size() > length && line[length] == '=' && strncasecmp(line.c_str(), key, length) == 0) return number;
    }
    return header;
}

// Gathers only the identifiers of sub-band waves while a bank is walked. GenerateResourceLists
// looks up their positions after all banks have been visited.
class TWaveCollector : public TResourceBankVisitor {
public:
    bool Visit(TResourceBank_I*, TResourceBankEntry_I* entry, TResource*) override {
        if (strcasecmp(entry->GetType(), "TSubBandResource") == 0) mIDs.push_back(TResource::StrToID(entry->GetName()));
        return true;
    }
    TLibVector<uint32_t> mIDs;
};
} // namespace

void TSfxManager::ReadConfiguration() {
    TIniFile* file = FetchIni(kAudioConfig);
    if (!file) {
        ReportMissing(kAudioConfig, "the sound settings stay at zero");
        return;
    }
    for (const char* section = file->GetNextSection(); section; section = file->GetNextSection()) {
        // The comparison is case-sensitive, and a file with several [Audio] sections has each one
        // applied in file order.
        if (std::strcmp(section, "Audio") != 0) continue;
        mConfig.ReadSection(*file, section);
        UpdateDetailLevel();
    }
    file->ReleaseRef();
    // The sections are checked against the raw text, which is read again from disk because the
    // parsed file has already been released.
    const std::string path = PathOf(kAudioConfig);
    CheckAudioSections(path.c_str(), TextOf(path).c_str());
}

void TSfxManager::ReadBanks() {
    TIniFile* file = FetchIni(kBankNames);
    if (!file) {
        ReportMissing(kBankNames, "no sound-effect banks are loaded");
        return;
    }
    const std::string path = PathOf(kBankNames);
    // The parsed file supplies the values; this raw text serves only to find line numbers for the
    // error reports.
    const std::string text = TextOf(path);
    const char* first = file->GetNextSection();
    if (first && std::strcmp(first, "banks") == 0) {
        TString value;
        file->GetIniString(first, "count", "", value);
        const int count = std::atoi(value);
        // A literal "0" is accepted as a wish for no banks. Text such as "abc" also converts to 0
        // but is reported, and so is a negative count; in both cases the loop below does not run.
        if (count <= 0 && std::strcmp(value, "0") != 0)
            ReportFileError(path.c_str(), LineOfKey(text, "count"),
                            "\"count\" is missing or not a positive number; no banks are loaded");
        for (int i = 0; i < count; ++i) {
            char key[32];
            // The number has at least two digits: index 0 asks for "bank00", 12 for "bank12" and
            // 100 for "bank100".
            std::snprintf(key, sizeof(key), "bank%.2d", i);
            TString name;
            file->GetIniString(first, key, "", name);
            if (name.IsEmpty()) {
                char what[96];
                std::snprintf(what, sizeof(what), "\"%s\" is missing or empty", key);
                ReportFileError(path.c_str(), LineOfKey(text, key), what);
            }
            // A bank that fails is reported and the loop goes on, so one bad name does not keep
            // the following banks from loading.
            if (!ReadProperties(name)) {
                char what[320];
                std::snprintf(what, sizeof(what), "the bank \"%s\" of \"%s\" could not be loaded",
                              static_cast<const char*>(name), key);
                ReportFileError(path.c_str(), LineOfKey(text, key), what);
            }
        }
    } else {
        ReportFileError(path.c_str(), 1, "the first section is not [banks]; no banks are loaded");
    }
    file->ReleaseRef();
    // Shrinking may move the records, so pointers into mProperties taken earlier become invalid.
    // MakePropMaps has to run after this.
    mProperties.shrink_to_fit();
}

// Adds one element to mBankNames and one to mLoadedBanks on every call, null for a failed bank, so
// the same index in both lists means the same bank. The reference to a loaded bank is kept with
// its pointer.
bool TSfxManager::ReadProperties(const TString& name) {
    mBankNames.push_back(name);
    TResource* bank = name.IsEmpty() ? nullptr : GetResourceManager().GetResource(name, 0);
    if (bank && bank->GetFactory() != &TSfxPropsBank::mFactory) {
        // Another type under the bank's name adds no records.
        bank->ReleaseRef();
        bank = nullptr;
    }
    mLoadedBanks.push_back(bank);
    return bank != nullptr;
}

// The maps hold pointers into mProperties, not copies. They have to be rebuilt after anything that
// adds, removes or moves records.
void TSfxManager::MakePropMaps() {
    ClearPropMaps();
    // Later records replace earlier ones: the last bank loaded wins.
    for (const TSfxProperties& properties : mProperties) {
        mFullNameMap[properties.GetFullNameID()] = &properties;
        // The triplet identifier is the plain sum of the three name identifiers, so the same names
        // in another order share a key here, while the full-name identifier is made from the
        // joined text.
        mTripletMap[properties.GetTripletID()] = &properties;
    }
}

void TSfxManager::ClearPropMaps() {
    mFullNameMap.clear();
    mTripletMap.clear();
}

const TSfxProperties* TSfxManager::FindByFullNameID(uint32_t id) const {
    auto found = mFullNameMap.find(id);
    return found == mFullNameMap.end() ? nullptr : found->second;
}

const TSfxProperties* TSfxManager::FindByTripletID(uint32_t id) const {
    auto found = mTripletMap.find(id);
    return found == mTripletMap.end() ? nullptr : found->second;
}

// Works in two passes: the visitor collects wave identifiers from every bank, then each one is
// resolved to an archive position. Existing lists are not cleared first; a wave already listed has
// its entry overwritten.
void TSfxManager::GenerateResourceLists() {
    TracewellDebugOutput("Initialise resource lists..\n");
    TSoundStopWatch watch;
    TResourceManager_I& manager = GetResourceManager();
    TWaveCollector collector;
    for (int i = 0; i < manager.GetNumBanks(); ++i)
        if (TResourceBank_I* bank = manager.GetBankByIndex(i)) bank->ForEachEntry(collector);
    for (uint32_t id : collector.mIDs) AddWavResourceToResourceList(id);
    mArchiveNames.shrink_to_fit();
    char text[64];
    std::snprintf(text, sizeof(text), "Enumerate & Generate: %f seconds\n", double(watch.ElapsedMicroSeconds()) / 1e6);
    TracewellDebugOutput(text);
}

// Records where one wave's data lies. Waves in the same archive share one name string, owned by
// mArchiveNames, and their entries point to it.
void TSfxManager::AddWavResourceToResourceList(uint32_t waveID) {
    TResourceManager_I::TName path;
    uint64_t offset = 0;
    uint32_t size = 0;
    // Leaving before the map is touched means a wave without a known location gets no entry, and
    // FindErbResource returns null for it.
    if (!GetResourceManager().GetResourceDataLocation(waveID, path, offset, size)) return;
    TString* archive = nullptr;
    for (TString* name : mArchiveNames)
        if (name->Compare(path, false) == 0) archive = name;
    if (!archive) {
        // Each name is a separate heap object, so the pointers held by entries stay valid when the
        // mArchiveNames list grows or shrinks its storage.
        archive = new TString(static_cast<const char*>(path));
        mArchiveNames.push_back(archive);
    }
    TSfxErbEntry& entry = mArchiveEntries[waveID];
    entry.mArchiveName = archive;
    entry.mOffset = uint32_t(offset);
    entry.mLocation.mFile = *archive;
    entry.mLocation.mPosition = uint32_t(offset);
    entry.mLocation.mSize = size;
}

// The entries point to the strings deleted here, so both containers are emptied together. Pointers
// obtained from FindErbResource are invalid afterwards.
void TSfxManager::ClearResourceList() {
    for (TString* name : mArchiveNames) delete name;
    mArchiveNames.clear();
    mArchiveEntries.clear();
}

const TSfxErbEntry* TSfxManager::FindErbResource(uint32_t waveID) const {
    auto found = mArchiveEntries.find(waveID);
    return found == mArchiveEntries.end() ? nullptr : &found->second;
}

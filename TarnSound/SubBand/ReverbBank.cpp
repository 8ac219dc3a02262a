/*
 * Keeps the reverb sets in one vector: filled from the INI resource, searched by ID and written
 * back as text. ReadReverbs walks the section headers once, front to back, and hands each set's
 * header to TReverbParameters::Read together with the version found so far. The INI resource is
 * held by a reference only while it is read. The name lookups turn the name into an ID, and all
 * lookups end in the one const search at the bottom.
 */
#include "TarnSound/SubBand/ReverbBank.h"

#include <cstring>

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/FileError.h"
#include "TarnBase/Files/IniFile.h"
#include "TarnBase/Files/RealFile.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnSound/SubBand/ReverbIniReader.h"

namespace {

const char kReverbIni[] = "reverb.ini";
const char kReverbsSection[] = "Reverbs";
const char* const kReverbsKeys[] = {"version", "reverb_count", "revision"};

// On success the caller holds a reference to the resource and must release it, as ReadReverbs does
// at its end. A resource of another type is released here, so null leaves nothing to give back.
TIniFile* FetchReverbIni() {
    TResource* resource = GetResourceManager().GetResource(kReverbIni, 0);
    if (!resource) return nullptr;
    TIniFile* ini = dynamic_cast<TIniFile*>(resource);
    if (!ini) {
        ReportFileError(kReverbIni, 1, "the resource is not an INI file; no reverbs are read");
        resource->ReleaseRef();
    }
    return ini;
}

} // namespace

TReverbBank::TReverbBank() : mInitialised(false), mRevision(0) {}

TReverbBank::~TReverbBank() { mReverbs.clear(); }

TReverbBank::TReverbBank(const TReverbBank& other)
    : mReverbs(other.mReverbs), mInitialised(other.mInitialised), mRevision(other.mRevision) {}

TReverbBank& TReverbBank::operator=(const TReverbBank& other) {
    if (this != &other) {
        mReverbs = other.mReverbs;
        mInitialised = other.mInitialised;
        mRevision = other.mRevision;
    }
    return *this;
}

void TReverbBank::Init() {
    ReadReverbs();
    mInitialised = true;
}

void TReverbBank::Close() {
    if (!mInitialised) return;
    // The revision stays as it is; only the sets and the flag are reset. Sets loaded by calling
    // ReadReverbs without Init are not touched by Close, as the flag is still false.
    mReverbs.clear();
    mInitialised = false;
}

void TReverbBank::ReadReverbs() {
    mReverbs.clear();
    TIniFile* ini = FetchReverbIni();
    if (!ini) return;
    TReverbIniReader reader(*ini);
    // Stays 0 until the "Reverbs" section has been met. TReverbParameters::Read takes keys only
    // for versions 1 to 3, so a set placed before that section gets its name but keeps the default
    // values.
    int32_t version = 0;
    for (int header : reader.GetHeaders()) {
        TString name = reader.GetSectionName(header);
        if (std::strcmp(name, kReverbsSection) == 0) {
            version = reader.GetInt(header, "version", 0);
            mRevision = reader.GetInt(header, "revision", 0);
            reader.GetInt(header, "reverb_count", 0); // checked, not used: the sections count
            reader.CheckKeys(header, kReverbsKeys, 3);
            continue;
        }
        TReverbParameters set;
        // Read by header, not by name, so two sections of one name give two sets with their own
        // values. FindReverb then returns the earlier one.
        set.Read(name, reader, header, version);
        mReverbs.push_back(set);
    }
    ini->ReleaseRef();
    mReverbs.shrink_to_fit();
}

bool TReverbBank::WriteReverbs() {
    // Raised before anything is written, so the file carries the new number: a bank read at
    // revision 4 writes "revision=5".
    ++mRevision;
    TString path;
    GetResourceManager().GetResourceFullPath(path, TResource::StrToID(kReverbIni));
    if (path.IsEmpty()) return false;
    TRealFile file;
    if (!file.Open(TFileObj::TFileName(path.GetData()), TFileObj::FlagWriteable)) return false;
    TAsciiOutFilter out;
    if (!out.Open(&file)) {
        file.Close();
        return false;
    }
    out << "TReverbBank file\n"
        << "[Reverbs]\n";
    // The file is written as this version whatever version was read, so the constant has to stay
    // among those TReverbParameters::Read accepts.
    out << "version=" << int(WrittenVersion) << "\n";
    out << "reverb_count=" << GetReverbCount() << "\n";
    out << "revision=" << int(mRevision) << "\n";
    for (const TReverbParameters& set : mReverbs) {
        out << "\n";
        set.Write(out);
    }
    bool good = !out.IsBad();
    // The filter writes through the file, so it is closed first.
    out.CloseLayer();
    file.Close();
    return good;
}

TReverbParameters* TReverbBank::FindReverb(const TString& name) {
    return const_cast<TReverbParameters*>(static_cast<const TReverbBank*>(this)->FindReverb(name));
}

const TReverbParameters* TReverbBank::FindReverb(const TString& name) const {
    if (name.IsEmpty()) return nullptr;
    return FindReverb(TResource::StrToID(name));
}

TReverbParameters* TReverbBank::FindReverb(uint32_t id) {
    return const_cast<TReverbParameters*>(static_cast<const TReverbBank*>(this)->FindReverb(id));
}

// A linear search in file order. The pointer leads into the vector's storage, so it must not be
// kept across AddReverb, RemoveReverb or another ReadReverbs.
const TReverbParameters* TReverbBank::FindReverb(uint32_t id) const {
    for (const TReverbParameters& set : mReverbs)
        if (set.GetID() == id) return &set;
    return nullptr;
}

/*
 * Supplies mixer.ini from the resource manager. Fetch hands out a reference that Release gives
 * back, and GetPath asks for the file's full path.
 */
#include "TarnSound/Managers/MixerIniSource.h"

#include "TarnBase/Files/FileError.h"
#include "TarnBase/Resources/ResourceManager_I.h"

namespace {
const char kMixerIni[] = "mixer.ini";
} // namespace

TIniFile* TResourceMixerIniSource::Fetch() {
    TResource* resource = GetResourceManager().GetResource(kMixerIni, 0);
    if (!resource) return nullptr;
    TIniFile* ini = dynamic_cast<TIniFile*>(resource);
    if (!ini) {
        ReportFileError(kMixerIni, 1, "the resource is not an INI file; no snapshots are read");
        // The caller gets null and has nothing to release, so the reference is given back here.
        resource->ReleaseRef();
    }
    return ini;
}

void TResourceMixerIniSource::Release(TIniFile* ini) {
    if (ini) ini->ReleaseRef();
}

TString TResourceMixerIniSource::GetPath() {
    TString path;
    GetResourceManager().GetResourceFullPath(path, TResource::StrToID(kMixerIni));
    return path;
}

TMixerIniSource& TMixerIniSource::GetDefault() {
    // Built on the first call, so it exists whenever a mixer's constructor asks.
    static TResourceMixerIniSource source;
    return source;
}

// The sound library's INI files: speaker layouts ("Speakers.cfg"), reverb
// sets ("reverb.ini") and mixer snapshots ("mixer.ini"), each read from the
// same bytes.
#include "TarnBase/Files/IniFile.h"
#include "TarnSound/Managers/MixerIniSource.h"
#include "TarnSound/Managers/MixerSnapshots.h"
#include "TarnSound/SubBand/ReverbIniReader.h"
#include "TarnSound/SubBand/ReverbParameters.h"
#include "TarnSound/SubBand/SpeakerArray.h"
#include "fuzz/FuzzSupport.h"

#include <cstring>

namespace {
// Parses the input once as an INI file, then hands that one object to the speaker, reverb and
// mixer readers in turn; this class lends it to the mixer.
class TFuzzMixerSource : public TMixerIniSource {
public:
    explicit TFuzzMixerSource(TIniFile* ini) : mIni(ini) {}
    TIniFile* Fetch() override { return mIni; }
    // Nothing is freed here, as the TIniFile is a local of the entry function.
    void Release(TIniFile*) override {}
    TString GetPath() override { return TString(); }

private:
    TIniFile* mIni;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TInput input(data, size);
    TIniFile ini;
    // Input that fails to load as INI ends the run before any reader sees it.
    if (!ini.LoadAscii(input.Get())) return 0;

    for (const char* section : {"Stereo", "Quad", "5.1"}) {
        TSpeakerArray speakers;
        speakers.Read(section, ini);
        speakers.Prepare();
        float gains[TSpeakerArray::kMaxPanChannels] = {};
        speakers.GetPanResult(gains, TSpeakerArray::kMaxPanChannels, 45.0f, 0.5f);
    }

    TReverbIniReader reader(ini);
    for (int header : reader.GetHeaders()) {
        TString name = reader.GetSectionName(header);
        TReverbParameters set;
        set.Read(name, reader, header, 3);
    }

    // Declared before the mixer, so the source outlives it and the pointer given to SetSource
    // stays valid.
    TFuzzMixerSource source(&ini);
    TMixer mixer;
    mixer.SetSource(&source);
    mixer.ReadSnapshots();
    return 0;
}

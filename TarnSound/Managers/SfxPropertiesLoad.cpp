// The record readers of the property banks. A record is a fixed sequence of
// "name=value" lines whose make-up depends on the bank version; each value
// is taken from the next line holding "=", whatever its name, so entries are
// known by their position alone.
#include <cmath>
#include <string>

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/FileError.h"
#include "TarnBase/Files/IniFile.h"
#include "TarnBase/Resources/Resource.h"
#include "TarnSound/Managers/SfxProperties.h"
#include "TarnSound/Managers/SfxPropsHost.h"

namespace {

// Reads entries in order until the input runs out; from then on every read
// fails without touching the input, so a cut-off record ends quickly however
// large the counts it announced.
class TRecordReader {
public:
    explicit TRecordReader(TAsciiInFilter& in) : mIn(in) {}

    bool Ok() const { return mOk; }
    TAsciiInFilter& In() { return mIn; }

    bool Text(const char* key, TString& value) {
        mOk = mOk && bool(TIniFile::CheckNextIniString(TString(key), value, mIn));
        return mOk;
    }
    // The value's leading integer; unchanged when the input ran out.
    int Int(const char* key, int fallback = 0) {
        int value = fallback;
        mOk = mOk && bool(TIniFile::CheckNextIniInt(TString(key), value, mIn));
        return mOk ? value : fallback;
    }
    bool Flag(const char* key) { return Int(key) != 0; }
    // "nan" reads as 0, so no comparison downstream is left undecided.
    float Float(const char* key, float fallback) {
        float value = fallback;
        mOk = mOk && bool(TIniFile::CheckNextIniFloat(TString(key), value, mIn));
        if (!mOk) return fallback;
        return std::isnan(value) ? 0.0f : value;
    }
    // The line of the entry read last: the reader has passed its line feed.
    int LastLine() const {
        const int line = int(mIn.GetLineNumber()) - 1;
        return line < 1 ? 1 : line;
    }
    void Report(const std::string& what) { ReportFileError(mIn.GetFileName(), LastLine(), what.c_str()); }

private:
    TAsciiInFilter& mIn;
    bool mOk = true;
};

// Reads one bank block. The layer weight is kept within its range after every
// path; layers beyond the bank's 32 are read (to stay in step) and dropped.
TSfxLayerBank ReadLayerBank(TRecordReader& reader) {
    TSfxLayerBank bank;
    const int layerCount = reader.Int("Layers");
    bank.SetLayerMode(reader.Int("LayerMode"));
    bank.SetLayerWeight(reader.Float("LayerWeight", 0.0f));
    TSfxPropsHost& host = GetSfxPropsHost();
    for (int i = 0; i < layerCount && reader.Ok(); ++i) {
        TString path;
        if (!reader.Text("Path", path)) break;
        const TString name = path.ExtractFileName();
        const uint32_t id = TResource::StrToID(name);
        if (!bank.AddLayer(id))
            reader.Report("bank has more than 32 layers; \"" + std::string(path.GetData()) + "\" is not used");
        else if (!host.WaveExists(id))
            reader.Report("wave \"" + std::string(path.GetData()) + "\" not found");
        bank.CorrectLayerWeight();
    }
    return bank;
}

// Sets every level from a list of up to 32 numbers; bands it does not reach
// are silent.
void ReadEQLevels(const TString& list, TSfxProperties& record) {
    for (int band = 0; band < TSfxProperties::EQBandCount; ++band) record.SetEQLevel(band, 0);
    int start = 0;
    for (int band = 0; band < TSfxProperties::EQBandCount; ++band) {
        int value = 0;
        int next = start;
        if (!list.ReadNextNumber(&value, &next, start)) break;
        record.SetEQLevel(band, value & 0xFF);
        start = next;
    }
}
} // namespace

bool TSfxProperties::Load(TAsciiInFilter& in, int version) {
    if (version < OldestVersion || version > NewestVersion) return false;
    TRecordReader reader(in);
    TString scratch;
    if (version <= 12) reader.Text("Name", scratch);
    TString className, subclassName, categoryName;
    reader.Text("Class", className);
    reader.Text("Subclass", subclassName);
    reader.Text("Category", categoryName);
    if (reader.Ok()) SetNames(className, subclassName, categoryName);
    mVolume = reader.Float("Volume", mVolume);
    if (reader.Text("VChannel", scratch)) mVirtualChannelID = TResource::StrToID(scratch);
    if (version <= 7) reader.Float("Priority", 0.0f);
    const int bankCount = reader.Int("Banks");
    SetBankMode(reader.Int("BankMode", mBankMode));
    mModeWeight = reader.Float("ModeWeight", mModeWeight);
    for (int i = 0; i < bankCount && reader.Ok(); ++i) {
        const TSfxLayerBank bank = ReadLayerBank(reader);
        if (!reader.Ok() || bank.GetNumLayers() == 0) continue;
        if (!AddBank(bank)) reader.Report("record has more than 16 banks; the others are not used");
    }
    SetFlag(FlagLooped, reader.Flag("IsLooped"));
    SetFlag(FlagGUI, reader.Flag("IsGUI"));
    SetFlag(FlagJuggled, reader.Flag("IsJuggled"));
    mMinRadius = reader.Float("MinRadius", mMinRadius);
    mMaxRadius = reader.Float("MaxRadius", mMaxRadius);
    SetFalloffMode(reader.Int("FalloffMode", mFalloffMode));
    mFalloff = reader.Float("Falloff", mFalloff);
    mLength = reader.Float("Length", mLength);
    mPanScale = reader.Float("PanScale", mPanScale);
    if (version >= 7) mInstanceLimit = uint8_t(reader.Int("Instances", mInstanceLimit));
    if (version >= 9) mPeakGain = uint8_t(reader.Int("PeakGain", mPeakGain));
    if (version >= 10) SetFlag(FlagASR, reader.Flag("ASR"));
    if (version >= 11) {
        mFXSendLevel = reader.Float("FXSendLevel", mFXSendLevel);
        mHFRollOff = reader.Float("HFRollOff", mHFRollOff);
    }
    if (version >= 12 && reader.Text("EQLevels", scratch)) ReadEQLevels(scratch, *this);
    if (version >= 14) mVolumeVariance = reader.Float("VolumeVariance", mVolumeVariance);
    if (version >= 15) mBreakPoint = reader.Flag("BreakPoint");
    if (!reader.Ok()) return false;
    VerifyProperties();
    return true;
}

#pragma once
// The library's sound-effect manager on the null device over a scratch tree
// holding one bank, shared by the tests of playing and of controlling sounds.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Files/IniFile.h"
#include "TarnBase/General/CPU.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TestSupport/ScratchDir.h"
#include "TarnSound/Managers/SfxManager.h"
#include "TarnSound/Managers/SfxPropsBank.h"
#include "TarnSound/SubBand/MixerEngine.h"
#include "TarnSound/SubBand/OutputDevice.h"
#include "TarnSound/SubBand/SubBandResource.h"
#include "TarnSound/Tests/SubBandStreamTestSupport.h"

namespace sfxtest {
// Collects what the library reports while it lives.
class TDebugCapture : public TFormatDebugCopy {
public:
    TDebugCapture() { GetFormatDebugCopies().AddCopy(this); }
    ~TDebugCapture() override { GetFormatDebugCopies().RemoveCopy(this); }
    void OutputFDString(const char* text) override { mText += text; }
    std::string mText;
};

class TStillWorldClock : public TSoundWorldClock {
public:
    uint32_t GetFastTimeStamp() override { return mMilliseconds; }
    uint32_t mMilliseconds = 0;
};

typedef std::map<std::string, std::string> TFields;

inline uint32_t ID(const char* name) { return TResource::StrToID(name); }

// One record of a version 15 bank playing "a.sbw", with some fields replaced.
inline std::string BankRecord(const std::string& cls, const std::string& sub, const std::string& cat,
                              const TFields& changes = {}) {
    TFields fields = {{"Volume", "0.5"},   {"IsLooped", "0"},    {"IsGUI", "0"},     {"MinRadius", "1"},
                      {"MaxRadius", "10"}, {"FalloffMode", "0"}, {"Falloff", "1"},   {"Length", "1"},
                      {"Instances", "0"},  {"PeakGain", "100"},  {"HFRollOff", "1"}, {"PanScale", "1"}};
    for (const auto& [key, value] : changes) fields[key] = value;
    std::string text = "Class=" + cls + "\nSubclass=" + sub + "\nCategory=" + cat + "\nVolume=" + fields["Volume"] +
                       "\nVChannel=Effects\nBanks=1\nBankMode=0\nModeWeight=1.0\n"
                       "Layers=1\nLayerMode=0\nLayerWeight=1.0\nPath=a.sbw\n";
    // The reader takes the keys in this order.
    fields["IsJuggled"] = "0";
    fields["ASR"] = "0";
    fields["FXSendLevel"] = "0";
    fields["EQLevels"] = "0";
    fields["VolumeVariance"] = "0";
    fields["BreakPoint"] = "0";
    for (const char* key :
         {"IsLooped", "IsGUI", "IsJuggled", "MinRadius", "MaxRadius", "FalloffMode", "Falloff", "Length", "PanScale",
          "Instances", "PeakGain", "ASR", "FXSendLevel", "HFRollOff", "EQLevels", "VolumeVariance", "BreakPoint"})
        text += std::string(key) + "=" + fields[key] + "\n";
    return text;
}

inline std::string Bank(const std::vector<std::string>& records) {
    std::string text = "Sound effect properties\nVersion=15\nCount=" + std::to_string(records.size()) + "\n";
    for (const std::string& record : records) text += "\n" + record;
    return text;
}

// The library's manager on the null device over a scratch tree holding one
// bank. The sound thread runs, but its primary streams are left alone so that
// the streams the plays start stay as the plays left them.
class SfxManagerFixture : public testing::Test {
protected:
    void SetUp() override {
        mDir.WriteFile("rules.rre", "PATHRULE \"./<*.cfg>\" Tag=\"$1\" Type=\"TIniFile\"\n"
                                    "PATHRULE \"./<*.ini>\" Tag=\"$1\" Type=\"TIniFile\"\n"
                                    "PATHRULE \"./<*.spb>\" Tag=\"$1\" Type=\"TSfxPropsBank\"\n"
                                    "PATHRULE \"./<*.sbw>\" Tag=\"$1\" Type=\"TSubBandResource\"\n");
        mManager.Initialise();
        for (TResourceFactory* factory : Factories()) mManager.RegisterFactory(factory);
        mManager.SetUseSourceResources(true);
        mManager.SetStoreAutocompiledResources(false);
        mOutput.mOutputEnabled = false;
    }
    void TearDown() override {
        SfxManager.Close();
        SfxManager.GetSoundWorlds().SetClock(nullptr);
        SfxManager.SetPoolSize(0);
        SubBandManager.SetPrimaryStreamsState(true);
        SubBandManager.EnableOutput(true);
        mManager.Shutdown();
        for (TResourceFactory* factory : Factories()) mManager.UnregisterFactory(factory);
        if (mTimePaused) {
            GetGlobalTime().SetTime(mSavedTime);
            GetGlobalTime().Unpause();
        }
    }
    static std::vector<TResourceFactory*> Factories() {
        return {&TIniFile::mFactory, &TSfxPropsBank::mFactory, &TSubBandResource::mFactory};
    }

    void Open(const std::vector<std::string>& records, const std::string& audio = "") {
        mDir.WriteFile("src/a.sbw", "");
        mDir.WriteFile("src/audio.cfg", "[GenericX86]\nStreams=8\n[Audio]\n" + audio);
        mDir.WriteFile("src/spb_banknames.ini", "[banks]\ncount=1\nbank00=effects.spb\n");
        mDir.WriteFile("src/effects.spb", Bank(records));
        ASSERT_NE(mManager.AddBank(0, TString((mDir / "src").c_str()), TString((mDir / "rules.rre").c_str()), true,
                                   TString()),
                  nullptr);
        SfxManager.Init(mOutput);
        ASSERT_TRUE(SfxManager.IsInitialised());
        SubBandManager.SetPrimaryStreamsState(false);
        // The active world fades in when the manager opens: finish that fade.
        TSoundWorlds& worlds = SfxManager.GetSoundWorlds();
        worlds.SetClock(&mWorldClock);
        worlds.GetActiveWorld()->SetLevel(1.0f);
        mWorldClock.mMilliseconds = 2000;
        SfxManager.Poll();
        ASSERT_FLOAT_EQ(worlds.GetActiveWorld()->GetLevel(), 1.0f);
        // No "mixer.ini": every virtual channel at full level.
        for (int i = 0; i < TVirtualChannels::ChannelCount; ++i)
            SfxManager.GetMixer().GetVirtualChannels().OverrideLevel(i, 1.0f);
        SfxManager.GetSoundWorlds().SetListener(TVector3(0, 0, 0), TVector3(0, 1, 0), TVector3(0, 0, 1));
    }
    TSfxProperties* Find(const char* cls, const char* sub, const char* cat) {
        return SfxManager.GetBestProperties(ID(cls), ID(sub), ID(cat));
    }
    TSfxPlayRecord& Record(uint32_t tag) {
        TSfxPlayRecord* record = SfxManager.FindSfxFromTag(tag);
        EXPECT_NE(record, nullptr) << "tag " << tag;
        static TSfxPlayRecord none;
        return record ? *record : none;
    }
    // Holds the global clock at a time so that the manager's time base is known.
    void SetTime(double seconds) {
        if (!mTimePaused) {
            mSavedTime = GetGlobalTime().GetTime();
            GetGlobalTime().Pause();
        }
        mTimePaused = true;
        GetGlobalTime().SetTime(TTime::MakeSecondsFromFloat(seconds));
        SfxManager.Poll();
    }

    TScratchDir mDir;
    TResourceManager_I& mManager = GetResourceManager();
    TSfxManagerOutputConfiguration mOutput;
    TStillWorldClock mWorldClock;
    bool mTimePaused = false;
    TTime mSavedTime;
};

// A version 15 record whose banks hold the given wave files.
inline std::string LayeredRecord(const std::string& cls, const std::string& sub, const std::string& cat,
                                 const std::vector<std::vector<std::string>>& banks, int looped, int juggled, int asr,
                                 int layerMode = 0) {
    std::string text = "Class=" + cls + "\nSubclass=" + sub + "\nCategory=" + cat +
                       "\nVolume=1\nVChannel=Effects\nBanks=" + std::to_string(banks.size()) +
                       "\nBankMode=0\nModeWeight=1.0\n";
    for (const auto& layers : banks) {
        text += "Layers=" + std::to_string(layers.size()) + "\nLayerMode=" + std::to_string(layerMode) +
                "\nLayerWeight=1.0\n";
        for (const std::string& path : layers) text += "Path=" + path + "\n";
    }
    std::string eq = "255";
    for (int band = 1; band < 32; ++band) eq += ",255"; // every band at full gain
    text += "IsLooped=" + std::to_string(looped) + "\nIsGUI=1\nIsJuggled=" + std::to_string(juggled) +
            "\nMinRadius=1\nMaxRadius=10\nFalloffMode=0\nFalloff=1\nLength=1\nPanScale=1\nInstances=0\n"
            "PeakGain=100\nASR=" +
            std::to_string(asr) + "\nFXSendLevel=0\nHFRollOff=1\nEQLevels=" + eq + "\nVolumeVariance=0\nBreakPoint=0\n";
    return text;
}

// The manager over waves whose frame f carries peak f + 1, so a stream's
// frame level of 1 marks the first frame of a pass over a wave; the test
// thread runs the engine's mixing periods.
class SfxEngineFixture : public SfxManagerFixture {
protected:
    void TearDown() override {
        mWaves.reset();
        SfxManagerFixture::TearDown();
    }
    // Opens the manager over these records with waves of `frames` frames,
    // and takes the mixing periods over from the sound thread.
    void OpenWithWaves(const std::vector<std::string>& records, const std::vector<std::string>& waves, int frames = 2) {
        for (const std::string& wave : waves) mDir.WriteFile("src/" + wave, "");
        Open(records);
        // No "mixer.ini": no channel filters the sounds.
        for (int i = 0; i < TVirtualChannels::ChannelCount; ++i)
            SfxManager.GetMixer().GetVirtualChannels().OverrideFc(i, 1.0f);
        mWaves = std::make_unique<streamtest::TWaveFiles>();
        for (const std::string& wave : waves) mWaves->Add(ID(wave.c_str()), streamtest::WaveBody(frames));
        SubBandManager.GetOutputDevice()->Disable();
        while (SubBandManager.GetOutputDevice()->IsBusy()) TCPU::Pause();
        SubBandManager.SetPrimaryStreamsState(true);
    }
    void Period() {
        for (int i = 0; i < SubBandManager.GetCacheCount(); ++i)
            EXPECT_TRUE(streamtest::WaitForReads(SubBandManager.GetCaches()[i]));
        SubBandManager.Process();
    }
    // Runs periods, naming the wave of every pass that begins, until `count`
    // passes have begun or the stream has gone idle.
    std::vector<std::string> Passes(int channel, size_t count, const std::vector<std::string>& names) {
        std::vector<std::string> passes;
        TSubBandStream* stream = SubBandManager.GetStream(channel);
        for (int i = 0; i < 100 && passes.size() < count && stream->IsPlaying(); ++i) {
            Period();
            if (std::lround(stream->GetFrameLevel()) != 1) continue;
            std::string name = "?";
            for (const std::string& n : names)
                if (ID(n.c_str()) == stream->GetCurrentWave()) name = n;
            passes.push_back(name);
        }
        return passes;
    }

    std::unique_ptr<streamtest::TWaveFiles> mWaves;
};

} // namespace sfxtest

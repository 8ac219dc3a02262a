// Source waves of a bank compiled into sub-band waves by the resource
// system, then played by the mixer from the compiled file.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "TarnBase/Files/IniFile.h"
#include "TarnBase/Files/MemoryFile.h"
#include "TarnBase/Files/RealFile.h"
#include "TarnBase/General/CPU.h"
#include "TarnBase/Resources/ResourceBank.h"
#include "TarnSound/SubBand/AnalogueOutput.h"
#include "TarnSound/SubBand/CompressionRules.h"
#include "TarnSound/SubBand/MixerEngine.h"
#include "TarnSound/SubBand/OutputDevice.h"
#include "TarnSound/SubBand/SubBandStream.h"
#include "TarnSound/Tests/MixerTestSupport.h"
#include "TarnSound/Tests/SourceWaveTestSupport.h"
#include "TarnSound/Tests/SubBandStreamTestSupport.h"
#include "tools/WavGen/WavSynth.h"

namespace {

// Speakers at azimuths 330 and 30, so 30 degrees to either side of 0. The mono tone reaches both,
// and the mixer test reads only output plane 0.
const char* kStereoSpeakers = "[SpeakerArray]\nArrayName=Stereo\nArrayMode=2.0\nSpeakerCount=2\n"
                              "Speaker_00_ID=FL\nSpeaker_00_Azimuth=330\nSpeaker_01_ID=FR\nSpeaker_01_Azimuth=30\n";

// A bank of source waves (and its compression rules) compiled into its own
// folder, beside the audio configuration of the mixer tests.
class SubBandCompileTest : public mixertest::TAudioConfigTest {
protected:
    // The base fixture goes first because the manager and the scratch folder used below belong to
    // it.
    void SetUp() override {
        mixertest::TAudioConfigTest::SetUp();
        mManager.RegisterFactory(&TSubBandResource::mFactory);
        mManager.SetStoreAutocompiledResources(true);
        mManager.SetUsePrecompiledResources(true);
        mManager.SetCheckDependencies(2);
        // Remembered rules would carry over from one test to the next, and a wave without a rules
        // file must get the default quality of 4. They are therefore dropped both here and in
        // TearDown.
        ForgetCompressionRules();
        std::filesystem::create_directories(mDir + "/waves");
        std::filesystem::create_directories(mDir + "/bin");
        // The first rule tags a wave at any depth with its bare leaf name, so speech/line.wav is
        // requested as "line". The second keeps the extension of INI files, which is how
        // CompressionRules.ini becomes a resource.
        std::ofstream(mDir + "/waves.rre") << "PATHRULE \"./...<*>.wav\" Tag=\"$1\" Type=\"TSubBandResource\"\n"
                                              "PATHRULE \"./<*.ini>\" Tag=\"$1\" Type=\"TIniFile\"\n";
    }
    // The reverse of SetUp: the factory stays registered until the base fixture has finished its
    // own teardown.
    void TearDown() override {
        ForgetCompressionRules();
        mixertest::TAudioConfigTest::TearDown();
        mManager.UnregisterFactory(&TSubBandResource::mFactory);
    }
    // The leaf may name a subfolder, which is made on demand. Writing the same leaf again replaces
    // the whole file, and one test uses this to swap a good source for a broken one.
    void WriteSource(const std::string& leaf, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(mDir + "/waves/" + leaf).parent_path());
        std::ofstream(mDir + "/waves/" + leaf, std::ios::binary) << bytes;
    }
    // Returns null if the bank cannot be added, so callers assert on the result. The compiled
    // storage is opened on the bank after it is mounted, and the compiled files then appear under
    // bin.
    TResourceBank_I* MountWaves() {
        TResourceBank_I* bank =
            mManager.AddBank(0, TName((mDir + "/waves").c_str()), TName((mDir + "/waves.rre").c_str()), true, TName());
        if (bank) bank->OpenCompiledStorage(0, TName((mDir + "/bin").c_str()));
        return bank;
    }
    // Null if the tag is unknown or names a resource of another type. The caller owns a reference
    // to the result and gives it back with ReleaseRef.
    TSubBandResource* Wave(const char* name) { return dynamic_cast<TSubBandResource*>(mManager.GetResource(name, 0)); }
    // The manager is asked where the data lies, so the test need not build the path itself. Offset
    // 0 holds because each compiled wave is a file of its own.
    std::string CompiledPath(const char* name) {
        TName path;
        uint64_t offset = 0;
        uint32_t size = 0;
        EXPECT_TRUE(mManager.GetResourceDataLocation(TResource::StrToID(name), path, offset, size));
        EXPECT_EQ(offset, 0u);
        return std::string(static_cast<const char*>(path));
    }
    // A file that cannot be opened reads as an empty string, so a caller comparing contents must
    // first check that it got some.
    static std::string ReadAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

TEST_F(SubBandCompileTest, AWaveSourceIsCompiledAndTheMixerPlaysIt) {
    WriteSource("tone.wav", wavgen::WavBytes(wavgen::Tone(1000.0, 0.5, 0.5)));
    ASSERT_NE(MountWaves(), nullptr);
    TSubBandResource* wave = Wave("tone");
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->GetSync(), 7u);
    // 22050 / 1152 is 19.14, so a twentieth frame carries the remainder.
    EXPECT_EQ(wave->GetFrameCount(), 20u); // 22050 samples
    EXPECT_EQ(wave->GetChannelCount(), 1u);
    EXPECT_FLOAT_EQ(wave->GetQuality(), 4.0f); // no rules: the default
    // The tone's amplitude of 0.5 on a scale of 127 gives 63.5, which is truncated.
    EXPECT_EQ(wave->GetPeakGain(), 63u);
    EXPECT_EQ(wave->GetHeaderSize(), uint32_t(TSubBandStream::kRecordBytes));
    wave->ReleaseRef();

    // The compiled file is the resource record and the body; it loads back.
    const std::string compiled = CompiledPath("tone");
    ASSERT_TRUE(std::filesystem::exists(compiled)) << compiled;
    TRealFile file;
    ASSERT_TRUE(file.Open(TFileObj::TFileName(compiled.c_str()), 2));
    // LoadBinary expects the file to stand at the body, so the record in front of it is skipped
    // first.
    ASSERT_TRUE(file.Seek(TSubBandStream::kRecordBytes, TFileObj::SeekStart));
    TSubBandResource loaded;
    EXPECT_EQ(loaded.LoadBinary(&file).GetCode(), 0) << loaded.GetLastError();
    EXPECT_EQ(loaded.GetFrameCount(), 20u);
    file.Close();

    // The mixer plays it from there.
    std::ofstream(mDir + "/src/Speakers.cfg", std::ios::binary) << kStereoSpeakers;
    ServeAudioConfig("[Core]\nDiskStream=false\n");
    streamtest::TTestLocator locator;
    // The wave's ID is mapped to the whole compiled file, from offset 0 to its full size, so what
    // is played comes from the bytes just compiled.
    locator.Add(TResource::StrToID("tone"), compiled, 0, uint32_t(std::filesystem::file_size(compiled)));
    TWaveLocator* previous = TBitStreamCache::SetWaveLocator(&locator);
    TSubBandManager engine;
    engine.EnableOutput(false);
    ASSERT_TRUE(engine.Open());
    // The device is stopped and waited for until idle, so that the periods mixed are the ones the
    // loop below asks for.
    engine.GetOutputDevice()->Disable();
    while (engine.GetOutputDevice()->IsBusy()) TCPU::Pause();
    ASSERT_TRUE(bool(engine.PlayWavNext(0, TResource::StrToID("tone"), false, false)));
    TSubBandStream* stream = engine.GetStream(0);
    stream->SetLevel(1.0f);
    stream->SetRunning(true);
    double loudest = 0.0;
    int crossings = 0;
    for (int period = 0; period < 12; ++period) {
        // Without this wait a period could be mixed before its data has arrived, and the result
        // would depend on disk timing. Twelve periods take 13824 samples, fewer than the wave's
        // 22050, so the tone does not run out.
        ASSERT_TRUE(streamtest::WaitForReads(engine.GetCaches()[0]));
        engine.Process();
        const float* left = engine.GetAnalogueOutput()->GetFrameBuffer()->GetPlane(0);
        for (int i = 0; i < kSamplesPerFrame; ++i) loudest = std::max(loudest, double(std::fabs(left[i])));
        // Period 8 begins 9216 samples in, well clear of the onset. A crossing is a pair of
        // neighbouring samples of which just one is negative.
        if (period == 8)
            for (int i = 1; i < kSamplesPerFrame; ++i) crossings += (left[i - 1] < 0.0f) != (left[i] < 0.0f);
    }
    engine.Close();
    // The locator is a local object, so the previous one is put back before the test ends, and
    // only after the engine that reads through it has closed.
    TBitStreamCache::SetWaveLocator(previous);
    EXPECT_GT(loudest, 0.1);
    // 1152 samples of a 1 kHz tone cross zero about 52 times.
    EXPECT_NEAR(crossings, 52, 2);
}

TEST_F(SubBandCompileTest, CompressionRulesChooseTheQuality) {
    // The number is the quality and the pattern is matched against the path: "line" contains no
    // "speech", but its folder does.
    WriteSource("CompressionRules.ini", "// speech is coded low\n3 *speech*\n6 *music*\n");
    WriteSource("speech/line.wav", wavgen::WavBytes(wavgen::Tone(500.0, 0.1, 0.3)));
    WriteSource("effects/bang.wav", wavgen::WavBytes(wavgen::NoiseBurst(0.1, 0.3, 1)));
    ASSERT_NE(MountWaves(), nullptr);
    TSubBandResource* line = Wave("line");
    TSubBandResource* bang = Wave("bang");
    ASSERT_NE(line, nullptr);
    ASSERT_NE(bang, nullptr);
    EXPECT_FLOAT_EQ(line->GetQuality(), 3.0f);
    // With rules present, a wave that matches none takes the first rule's 3 and not the default of
    // 4.
    EXPECT_FLOAT_EQ(bang->GetQuality(), 3.0f); // no match: the first rule decides
    line->ReleaseRef();
    bang->ReleaseRef();
}

TEST_F(SubBandCompileTest, BrokenSourcesAreRefusedNamingTheFile) {
    sourcewave::TLayout pastTheEnd;
    // The chunk holds four bytes but claims 100000, which reaches far beyond the 3000 samples that
    // follow it.
    pastTheEnd.mBetween = {sourcewave::TChunk{"LIST", "abcd", 100000}};
    pastTheEnd.mSamples.assign(3000, 100);
    sourcewave::TLayout rateZero;
    rateZero.mRate = 0;
    rateZero.mSamples.assign(3000, 100);
    WriteSource("past.wav", sourcewave::Bytes(pastTheEnd));
    WriteSource("zero.wav", sourcewave::Bytes(rateZero));
    ASSERT_NE(MountWaves(), nullptr);
    for (const char* name : {"past", "zero"}) {
        TSubBandResource* wave = Wave(name);
        ASSERT_NE(wave, nullptr) << name;
        // A refused source still yields an object, so a null check does not detect the failure. It
        // shows in the sync word, 0 where a good wave has 7, and in the error text.
        EXPECT_EQ(wave->GetSync(), 0u) << name;
        const std::string leaf = std::string(name) + ".wav";
        EXPECT_NE(std::strstr(wave->GetLastError(), leaf.c_str()), nullptr) << wave->GetLastError();
        // A compiled file is named after its source leaf, followed by the type and ".bin". None
        // may be left behind, or a later load could take it for a good wave.
        EXPECT_FALSE(std::filesystem::exists(mDir + "/bin/" + leaf + ".TSubBandResource.bin")) << name;
        // Saving it reports the failure of resource operations.
        TManagedFileBuf out;
        ASSERT_TRUE(out.Open(0x4, 0));
        EXPECT_EQ(wave->SaveBinary(&out).GetCode(), 0x10000) << name;
        EXPECT_NE(std::strstr(wave->GetLastError(), leaf.c_str()), nullptr) << wave->GetLastError();
        wave->ReleaseRef();
    }
}

TEST_F(SubBandCompileTest, AnUnreadableSourceLeavesTheEarlierCompiledFile) {
    WriteSource("tone.wav", wavgen::WavBytes(wavgen::Tone(440.0, 0.2, 0.4)));
    ASSERT_NE(MountWaves(), nullptr);
    TSubBandResource* wave = Wave("tone");
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->GetSync(), 7u);
    wave->ReleaseRef();
    const std::string compiled = CompiledPath("tone");
    const std::string before = ReadAll(compiled);
    ASSERT_FALSE(before.empty());

    // The source is replaced by a broken one, newer than the compiled file.
    sourcewave::TLayout broken;
    broken.mRate = 0;
    broken.mSamples.assign(100, 1);
    WriteSource("tone.wav", sourcewave::Bytes(broken));
    const std::filesystem::path source = mDir + "/waves/tone.wav";
    // Both writes may fall within one tick of the file system's clock. Moving the time an hour
    // ahead makes the source certainly newer than the compiled file.
    std::filesystem::last_write_time(source, std::filesystem::last_write_time(source) + std::chrono::hours(1));
    wave = Wave("tone");
    ASSERT_NE(wave, nullptr);
    // An error naming the source shows that compiling was tried again and that the old file was
    // not simply loaded.
    EXPECT_NE(std::strstr(wave->GetLastError(), "tone.wav"), nullptr) << wave->GetLastError();
    wave->ReleaseRef();
    EXPECT_EQ(ReadAll(compiled), before);
}

// --- The integrity check ---

TEST_F(SubBandCompileTest, TheIntegrityCheckDecodesEveryFrameOfACompiledWave) {
    WriteSource("pair.wav",
                wavgen::WavBytes(wavgen::Interleave({wavgen::NoiseBurst(2.0, 0.4, 3), wavgen::Tone(700.0, 2.0, 0.4)})));
    ASSERT_NE(MountWaves(), nullptr);
    TSubBandResource* wave = Wave("pair");
    ASSERT_NE(wave, nullptr);
    ASSERT_EQ(wave->GetChannelCount(), 2u);
    // Later steps rest on these two counts: two channels double the per-channel frame count, and
    // three blocks fix the size of the table in front of the first frame.
    ASSERT_EQ(wave->GetBlockCount(), 3u);
    int64_t bytes = 0;
    // Only the blocks' own bytes are summed, without record, header or table, because that is what
    // the data counter is compared with.
    for (const TSubBandBlock& block : wave->GetBlocks()) bytes += block.mByteSize;
    const int64_t frames = wave->GetFrameCount();
    wave->ReleaseRef();

    TSubBandManager engine;
    // The flag chooses how the wave is named: false for a resource name, true for a file path. The
    // engine has not been opened, and the check does not need it to be.
    EXPECT_TRUE(engine.TestFileIntegrity(false, "pair"));
    EXPECT_EQ(engine.GetVerifyFrames(), frames);
    EXPECT_EQ(engine.GetVerifyFrames_CH(), 2 * frames);
    EXPECT_EQ(engine.GetVerifyFrames_Data(), bytes);
    // By file name the same wave counts again.
    const std::string compiled = CompiledPath("pair");
    EXPECT_TRUE(engine.TestFileIntegrity(true, compiled.c_str()));
    // The counters add up over calls until ResetVerifyFrames.
    EXPECT_EQ(engine.GetVerifyFrames(), 2 * frames);

    engine.ResetVerifyFrames();
    EXPECT_FALSE(engine.TestFileIntegrity(false, "nothing"));
    EXPECT_FALSE(engine.TestFileIntegrity(true, (mDir + "/bin/none.bin").c_str()));
    EXPECT_EQ(engine.GetVerifyFrames(), 0);

    // Cut short, the file fails at the block that is missing bytes, without
    // reading past its end; a frame that does not decode fails too.
    const std::string whole = ReadAll(compiled);
    const std::string cut = mDir + "/bin/cut.bin";
    std::ofstream(cut, std::ios::binary) << whole.substr(0, whole.size() - 10);
    EXPECT_FALSE(engine.TestFileIntegrity(true, cut.c_str()));
    // The counters still stand at zero from the reset above, so this is the count of the cut file
    // alone.
    EXPECT_LT(engine.GetVerifyFrames(), frames);
    std::string broken = whole;
    // The first frame follows the record, the header and the three table entries.
    const size_t firstFrame = TSubBandStream::kRecordBytes + kSubBandHeaderBytes + 3 * kBlockEntryBytes;
    // Bits 21 to 31 of the frame: no user data and an allocation-width code
    // of 1023, which names a width the format does not have.
    broken[firstFrame + 2] = char((broken[firstFrame + 2] & 0x1F) | 0xC0);
    // Bits are numbered from the low end of each byte. In the byte before, 0x1F keeps bits 16 to
    // 20, bit 21 becomes 0 and 0xC0 sets bits 22 and 23; this byte sets 24 to 31, so all ten bits
    // of the code are ones. A valid code is four base-five digits, at most 624.
    broken[firstFrame + 3] = char(0xFF);
    std::ofstream(cut, std::ios::binary) << broken;
    engine.ResetVerifyFrames();
    EXPECT_FALSE(engine.TestFileIntegrity(true, cut.c_str()));
    EXPECT_EQ(engine.GetVerifyFrames(), 0);
    // A table that claims more blocks than the file holds is not read.
    std::string header = whole.substr(0, TSubBandStream::kRecordBytes + kSubBandHeaderBytes);
    // The header still announces three blocks, but the file ends where their table should begin.
    std::ofstream(cut, std::ios::binary) << header;
    EXPECT_FALSE(engine.TestFileIntegrity(true, cut.c_str()));
}

} // namespace

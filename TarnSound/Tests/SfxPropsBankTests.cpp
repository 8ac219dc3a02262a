/*
 * Loads sound property banks from text and checks the records that arrive at the host, along with
 * the messages reported. RecordText and BankText write a bank in the layout of a chosen version,
 * Load runs it through TSfxPropsBank::LoadAscii, and the host collects each record after it is
 * verified. Entries are known by position alone, so many cases shift, drop or overfill entries to
 * show what the loader then makes of them. The last part fetches a bank by name through the real
 * resource manager, where wave data comes from resources and not from a script.
 */
#include "TarnSound/Managers/SfxPropsBank.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/Files/RealFile.h"
#include "TestSupport/ScratchDir.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnSound/SubBand/SubBandResource.h"
#include "TarnSound/Tests/SfxTestHost.h"
#include "TestSupport/DebugCapture.h"

using testing::HasSubstr;

namespace {

uint32_t ID(const char* name) { return TResource::StrToID(name); }

// One block of layers as it is written in a record. The weight is text so that a case controls
// exactly what stands in the file, and the path list may be empty.
struct TBlock {
    int mMode = 0;
    std::string mWeight = "1.0";
    std::vector<std::string> mPaths;
};

// One record in the layout of a bank version: every entry the version holds,
// with the value given for its name or a default.
std::string RecordText(int version, std::map<std::string, std::string> values = {},
                       std::vector<TBlock> blocks = {TBlock{0, "1.0", {"a.sbw"}}}) {
    std::map<std::string, std::string> v = {
        {"Name", "Sword hit"},       {"Class", "Weapon"},   {"Subclass", "Sword"},
        {"Category", "Hit"},         {"Volume", "0.5"},     {"VChannel", "Effects"},
        {"Priority", "3"},           {"BankMode", "2"},     {"ModeWeight", "0.5"},
        {"IsLooped", "1"},           {"IsGUI", "0"},        {"IsJuggled", "7"},
        {"MinRadius", "3"},          {"MaxRadius", "40"},   {"FalloffMode", "1"},
        {"Falloff", "1.5"},          {"Length", "1.25"},    {"PanScale", "0.5"},
        {"Instances", "4"},          {"PeakGain", "100"},   {"ASR", "1"},
        {"FXSendLevel", "0.25"},     {"HFRollOff", "0.75"}, {"EQLevels", "10,20,30"},
        {"VolumeVariance", "0.125"}, {"BreakPoint", "1"}};
    for (auto& [key, value] : values) v[key] = value;
    // The bank count normally follows the blocks, so the text stays in step. A test that wants a
    // false count gives "Banks" itself, and the blocks are written unchanged.
    v["Banks"] = values.count("Banks") ? values["Banks"] : std::to_string(blocks.size());
    std::string text;
    auto entry = [&](const char* key) { text += std::string(key) + "=" + v[key] + "\n"; };
    // Versions up to 12 begin a record with its name, and versions up to 7 also hold a priority
    // after the channel. Later versions drop these lines, which moves each following entry up.
    if (version <= 12) entry("Name");
    for (const char* key : {"Class", "Subclass", "Category", "Volume", "VChannel"}) entry(key);
    if (version <= 7) entry("Priority");
    for (const char* key : {"Banks", "BankMode", "ModeWeight"}) entry(key);
    // The blocks stand in the middle of the record. The loader finds the entries after them only
    // by counting "Banks" blocks and "Layers" paths.
    for (const TBlock& block : blocks) {
        text += "Layers=" + std::to_string(block.mPaths.size()) + "\nLayerMode=" + std::to_string(block.mMode) +
                "\nLayerWeight=" + block.mWeight + "\n";
        for (const std::string& path : block.mPaths) text += "Path=" + path + "\n";
    }
    for (const char* key :
         {"IsLooped", "IsGUI", "IsJuggled", "MinRadius", "MaxRadius", "FalloffMode", "Falloff", "Length", "PanScale"})
        entry(key);
    // Each later version adds its entries at the end. One that a version lacks must be left out
    // altogether, because the loader would take it for the next field.
    if (version >= 7) entry("Instances");
    if (version >= 9) entry("PeakGain");
    if (version >= 10) entry("ASR");
    if (version >= 11) {
        entry("FXSendLevel");
        entry("HFRollOff");
    }
    if (version >= 12) entry("EQLevels");
    if (version >= 14) entry("VolumeVariance");
    if (version >= 15) entry("BreakPoint");
    return text;
}

std::string BankText(int version, const std::vector<std::string>& records) {
    std::string text = "Sound effect properties\nVersion=" + std::to_string(version) +
                       "\nCount=" + std::to_string(records.size()) + "\n";
    for (const std::string& record : records) text += "\n" + record;
    return text;
}

class SfxPropsBankTest : public testing::Test {
protected:
    SfxPropsBankTest() {
        // All three waves have length 2.0 and peak gain 60, so either number in a record shows
        // that it came from a wave and not from the text.
        for (const char* wave : {"a.sbw", "b.sbw", "c.sbw"}) mHost.AddWave(wave, 2.0f, 60);
        mHost.AddChannel("Effects", 5);
    }
    // Loads the text as a bank file; keeps the result and the report.
    TError Load(const std::string& text, const std::string& leaf = "test.spb") {
        // The bank object ends with this call, but its records have already gone to the host and
        // can still be read through Record. The capture starts after the file is open, so mReport
        // holds only what the loader says.
        mDir.WriteFile(leaf, text);
        TRealFile file;
        EXPECT_TRUE(file.Open(TString((mDir / leaf).c_str()), TFileObj::FlagReadable));
        TDebugCapture capture;
        TSfxPropsBank bank;
        TError result = bank.LoadAscii(&file);
        file.Close();
        mReport = capture.mText;
        return result;
    }
    // The checked access makes a missing record fail the test and not read beyond the list.
    const TSfxProperties& Record(size_t index) { return mHost.mRecords.at(index); }

    TScratchDir mDir;
    TScriptedSfxHost mHost;
    std::string mReport;
};

TEST_F(SfxPropsBankTest, NewestVersionLoadsEveryField) {
    // Two blocks of different size, mode and weight show that each block keeps its own values and
    // that the second record starts in the right place.
    const std::vector<TBlock> blocks = {TBlock{3, "0.5", {"sounds/a.sbw", "b.sbw"}}, TBlock{1, "1.0", {"c.sbw"}}};
    ASSERT_EQ(Load(BankText(15, {RecordText(15, {}, blocks), RecordText(15, {{"Class", "Door"}})})).GetCode(), 0)
        << mReport;
    EXPECT_EQ(mReport, "");
    ASSERT_EQ(mHost.mRecords.size(), 2u);
    const TSfxProperties& r = Record(0);
    EXPECT_EQ(r.GetClassID(), ID("Weapon"));
    EXPECT_EQ(r.GetSubclassID(), ID("Sword"));
    EXPECT_EQ(r.GetCategoryID(), ID("Hit"));
    EXPECT_EQ(r.GetFullNameID(), ID("Weapon-Sword-Hit"));
    EXPECT_FLOAT_EQ(r.GetVolume(), 0.5f);
    EXPECT_EQ(r.GetVirtualChannelID(), ID("Effects"));
    EXPECT_EQ(r.GetVirtualChannelIndex(), 5);
    EXPECT_EQ(r.GetBankMode(), 2);
    EXPECT_FLOAT_EQ(r.GetModeWeight(), 0.5f);
    ASSERT_EQ(r.GetNumBanks(), 2);
    const TSfxLayerBank* first = r.GetBank(0);
    EXPECT_EQ(first->GetLayerMode(), 3);
    EXPECT_FLOAT_EQ(first->GetLayerWeight(), 0.5f);
    ASSERT_EQ(first->GetNumLayers(), 2);
    EXPECT_EQ(first->GetLayer(0)->mFileID, ID("a.sbw"));
    EXPECT_EQ(first->GetLayer(1)->mFileID, ID("b.sbw"));
    // The layer state used while playing starts at zero, as a bank file holds none of it.
    EXPECT_EQ(first->GetCurrentLayer(), 0);
    EXPECT_EQ(first->GetChoiceCounter(), 0);
    EXPECT_EQ(first->GetShuffleMask(), 0u);
    EXPECT_EQ(r.GetBank(1)->GetLayer(0)->mFileID, ID("c.sbw"));
    EXPECT_TRUE(r.IsLooped());
    EXPECT_FALSE(r.IsGUI());
    // The file says 7; any value other than 0 counts as set.
    EXPECT_TRUE(r.IsJuggled());
    EXPECT_TRUE(r.IsASR());
    // Three bits are set, for looped, juggled and ASR. The GUI bit is clear.
    EXPECT_EQ(r.GetFlags(), 0x0D);
    EXPECT_FLOAT_EQ(r.GetMinRadius(), 3.0f);
    EXPECT_FLOAT_EQ(r.GetMaxRadius(), 40.0f);
    EXPECT_EQ(r.GetFalloffMode(), 1);
    EXPECT_FLOAT_EQ(r.GetFalloff(), 1.5f);
    EXPECT_FLOAT_EQ(r.GetSoundLengthFloat(), 1.25f);
    EXPECT_EQ(r.GetSoundLength().GetInt64MicroSeconds(), 1250000);
    EXPECT_FLOAT_EQ(r.GetPanScale(), 0.5f);
    EXPECT_EQ(r.GetInstanceLimit(), 4);
    EXPECT_EQ(r.GetPeakGain(), 100u);
    EXPECT_FLOAT_EQ(r.GetFXSendLevel(), 0.25f);
    EXPECT_FLOAT_EQ(r.GetHFRollOff(), 0.75f);
    EXPECT_FLOAT_EQ(r.GetVolumeVariance(), 0.125f);
    EXPECT_TRUE(r.GetBreakPoint());
    const uint8_t* eq = r.GetEQLevels();
    EXPECT_EQ(eq[0], 10);
    EXPECT_EQ(eq[1], 20);
    EXPECT_EQ(eq[2], 30);
    // The entry lists three bands. The bands it leaves out become 0 and do not keep the 255 of a
    // new record.
    EXPECT_EQ(eq[3], 0);
    EXPECT_EQ(eq[31], 0);
    // Verified: the logarithmic curve set the audible radius.
    EXPECT_GT(r.GetAudibleRadius(), r.GetMaxRadius());
    EXPECT_EQ(Record(1).GetClassID(), ID("Door")); // file order
}

TEST_F(SfxPropsBankTest, EveryVersionReadsItsOwnLayout) {
    for (int version = 6; version <= 15; ++version) {
        // The host adds each load to its list, so the list is emptied for Record(0) to be the
        // record of this version.
        mHost.mRecords.clear();
        ASSERT_EQ(Load(BankText(version, {RecordText(version)})).GetCode(), 0) << version << mReport;
        ASSERT_EQ(mHost.mRecords.size(), 1u) << version;
        const TSfxProperties& r = Record(0);
        EXPECT_EQ(r.GetClassID(), ID("Weapon")) << version;
        EXPECT_FLOAT_EQ(r.GetSoundLengthFloat(), 1.25f) << version;
        EXPECT_EQ(r.GetNumBanks(), 1) << version;
        // Fields a version lacks keep the values of a new record (verified).
        EXPECT_EQ(r.GetInstanceLimit(), version >= 7 ? 4 : 0) << version;
        // Versions before 9 have no such entry. The start value 255 means unknown and is replaced
        // by the 60 of the wave.
        EXPECT_EQ(r.GetPeakGain(), version >= 9 ? 100u : 60u) << version;
        EXPECT_EQ(r.IsASR(), version >= 10) << version;
        EXPECT_FLOAT_EQ(r.GetFXSendLevel(), version >= 11 ? 0.25f : 1.0f) << version;
        // Before version 12 band 5 keeps its start value 255. From 12 on the entry "10,20,30" sets
        // the bands it does not list to 0.
        EXPECT_EQ(r.GetEQLevels()[5], version >= 12 ? 0 : 255) << version;
        EXPECT_FLOAT_EQ(r.GetVolumeVariance(), version >= 14 ? 0.125f : 0.0f) << version;
        EXPECT_EQ(r.GetBreakPoint(), version >= 15) << version;
    }
}

TEST_F(SfxPropsBankTest, EntriesAreKnownByPositionAlone) {
    // A newest-version record in the older layout, name first, is misread:
    // every value comes from the entry before its own.
    ASSERT_EQ(Load(BankText(15, {RecordText(12, {{"Name", "Odd"}})})).GetCode(), 0) << mReport;
    // With the name in front, "VChannel=Effects" is read as the number of banks and gives 0. No
    // block is read, so the four lines "Layers", "LayerMode", "LayerWeight" and "Path" pass as
    // plain fields, "Layers=1" setting the GUI flag.
    ASSERT_EQ(mHost.mRecords.size(), 1u);
    EXPECT_EQ(Record(0).GetClassID(), ID("Odd"));
    EXPECT_EQ(Record(0).GetSubclassID(), ID("Weapon"));
    EXPECT_FLOAT_EQ(Record(0).GetVolume(), 0.0f); // from "Category=Hit"
    EXPECT_TRUE(Record(0).IsGUI());               // from "Layers=1"
    EXPECT_EQ(Record(0).GetInstanceLimit(), 40);  // from "MaxRadius=40"

    mHost.mRecords.clear();
    std::string record = RecordText(15);
    // A line without "=" is skipped; one with "=" is the next entry.
    record.insert(record.find("Volume="), "; a comment\n-----\n\n");
    // The shifted record stands last in its bank, so the entry it has too many cannot push a
    // following record out of step.
    std::string shifted = RecordText(15);
    shifted.insert(shifted.find("Volume="), "note=0.9\n");
    ASSERT_EQ(Load(BankText(15, {record, shifted})).GetCode(), 0) << mReport;
    ASSERT_EQ(mHost.mRecords.size(), 2u);
    EXPECT_FLOAT_EQ(Record(0).GetVolume(), 0.5f);
    EXPECT_EQ(Record(0).GetVirtualChannelID(), ID("Effects"));
    // "note=0.9" is taken as the volume, and the real "Volume=0.5" then becomes the channel name.
    EXPECT_FLOAT_EQ(Record(1).GetVolume(), 0.9f);
    EXPECT_EQ(Record(1).GetVirtualChannelID(), ID("0.5"));
}

TEST_F(SfxPropsBankTest, NamesAndPathsBecomeIdentifiers) {
    // Both kinds of slash end a folder name and only the last part is kept. "folder/" leaves an
    // empty name, which still takes a layer.
    const std::vector<TBlock> blocks = {
        TBlock{0, "1", {"sounds\\weapons/a.sbw", "A.SBW", "folder/"}},
    };
    ASSERT_EQ(
        Load(BankText(15, {RecordText(15, {{"Class", " Weapon"}}, blocks), RecordText(15, {{"Class", "WEAPON"}})}))
            .GetCode(),
        0);
    ASSERT_EQ(mHost.mRecords.size(), 2u);
    EXPECT_NE(Record(0).GetClassID(), ID("Weapon")); // the blank counts
    EXPECT_EQ(Record(0).GetClassID(), ID(" Weapon"));
    EXPECT_EQ(Record(1).GetClassID(), ID("Weapon")); // letter case does not
    const TSfxLayerBank* bank = Record(0).GetBank(0);
    EXPECT_EQ(bank->GetLayer(0)->mFileID, ID("a.sbw"));
    EXPECT_EQ(bank->GetLayer(1)->mFileID, ID("a.sbw"));
    EXPECT_EQ(bank->GetLayer(2)->mFileID, ID(""));
}

TEST_F(SfxPropsBankTest, ValuesOutOfRangeAreNormalised) {
    struct TCase {
        std::map<std::string, std::string> values;
        unsigned peak;
        std::vector<int> eq; // bands 0 to 3
    };
    // The peak gain keeps its low 8 bits: -1 becomes 255, which means unknown, and 300 becomes 44.
    // Band levels are cut the same way. Blanks, tabs and commas all separate levels, "x" yields no
    // band at all, and "7abc" counts as 7.
    const TCase cases[] = {
        {{{"PeakGain", "-1"}}, 60, {10, 20, 30, 0}},  // 255: taken from the layers
        {{{"PeakGain", "300"}}, 44, {10, 20, 30, 0}}, // low 8 bits
        {{{"EQLevels", "255,128"}}, 100, {255, 128, 0, 0}},
        {{{"EQLevels", " x -1\t300,  7abc 9"}}, 100, {255, 44, 7, 9}},
        {{{"EQLevels", ""}}, 100, {0, 0, 0, 0}},
    };
    for (const TCase& c : cases) {
        mHost.mRecords.clear();
        ASSERT_EQ(Load(BankText(15, {RecordText(15, c.values)})).GetCode(), 0);
        const TSfxProperties& r = Record(0);
        EXPECT_EQ(r.GetPeakGain(), c.peak) << c.values.begin()->second;
        for (int band = 0; band < 4; ++band) EXPECT_EQ(r.GetEQLevels()[band], c.eq[size_t(band)]) << band;
    }
    mHost.mRecords.clear();
    // A volume that is not a number becomes 0, the minimum radius comes down to the maximum,
    // falloff mode 3 turns into 1, and the length of -1 is looked up in the waves.
    ASSERT_EQ(Load(BankText(15, {RecordText(15, {{"Volume", "nan"},
                                                 {"MinRadius", "30"},
                                                 {"MaxRadius", "20"},
                                                 {"FalloffMode", "3"},
                                                 {"Length", "-1"}})}))
                  .GetCode(),
              0);
    EXPECT_FLOAT_EQ(Record(0).GetVolume(), 0.0f);
    EXPECT_FLOAT_EQ(Record(0).GetMinRadius(), 20.0f);
    EXPECT_EQ(Record(0).GetFalloffMode(), 1);
    EXPECT_FLOAT_EQ(Record(0).GetSoundLengthFloat(), 2.0f); // from the layers
}

TEST_F(SfxPropsBankTest, EmptyBlocksAreReadButNotStoredAndWeightsAreCorrected) {
    // The first block has no layers but still has its mode and weight lines, which must be read to
    // reach the next block. As it is not stored, bank 0 of the record is the second block.
    const std::vector<TBlock> blocks = {TBlock{1, "0.5", {}}, TBlock{2, "0", {"a.sbw"}}, TBlock{2, "5", {"b.sbw"}}};
    ASSERT_EQ(Load(BankText(15, {RecordText(15, {}, blocks)})).GetCode(), 0);
    const TSfxProperties& r = Record(0);
    ASSERT_EQ(r.GetNumBanks(), 2);
    EXPECT_EQ(r.GetBank(0)->GetLayerMode(), 2);
    // A weight of 0 counts as not set and becomes 1; the 5 of the last block is held to 1.9.
    EXPECT_FLOAT_EQ(r.GetBank(0)->GetLayerWeight(), 1.0f);
    EXPECT_NEAR(r.GetBank(1)->GetLayerWeight(), 1.9f, 1e-3);
    EXPECT_FLOAT_EQ(r.GetModeWeight(), 0.5f);
}

TEST_F(SfxPropsBankTest, BadBanksFailNamingTheFileAndKeepEarlierRecords) {
    struct TCase {
        const char* what;
        std::string text;
        size_t records;
        const char* message;
    };
    const std::string good = RecordText(15);
    const std::string full = BankText(15, {good, good, good});
    // Half a record's length is cut from the end, so two records are whole and the third breaks
    // off.
    const std::string cut = full.substr(0, full.size() - good.size() / 2);
    // Each record goes to the host as soon as it is read, so a later failure does not take back
    // the earlier ones. The huge counts must fail where the text ends, at the first record that is
    // not there. The binary text is given with its length, since it contains zero bytes; its one
    // line with "=" passes for the version, so the count is what is missing.
    const TCase cases[] = {
        {"empty", "", 0, "no version line"},
        {"title only", "Bank\n", 0, "no version line"},
        {"no count", "Bank\nversion=15\n", 0, "no record count"},
        {"old version", BankText(5, {good}), 0, "unsupported bank version 5"},
        {"new version", BankText(16, {good}), 0, "unsupported bank version 16"},
        {"negative count", "Bank\nversion=15\ncount=-4\n", 0, "negative record count -4"},
        {"cut", cut, 2, "the bank ends inside record 3 of 3"},
        {"absurd count", "Bank\nversion=15\ncount=2000000000\n" + good, 1, "record 2 of 2000000000"},
        {"absurd banks", BankText(15, {RecordText(15, {{"Banks", "2000000000"}})}), 0, "record 1 of 1"},
        {"binary", std::string("\x00\x01\n\x01=\xff\x00\n\x80\x90", 10), 0, "no record count"},
    };
    for (const TCase& c : cases) {
        mHost.mRecords.clear();
        EXPECT_EQ(Load(c.text, "bad.spb").GetCode(), 0x10000) << c.what;
        EXPECT_EQ(mHost.mRecords.size(), c.records) << c.what;
        EXPECT_THAT(mReport, HasSubstr("bad.spb")) << c.what;
        EXPECT_THAT(mReport, HasSubstr(c.message)) << c.what;
    }
    std::string longLine = BankText(15, {good, good});
    // Searching from the end places the long line in the second record, so the first still
    // arrives. Its 5002 characters exceed the limit of 4094.
    longLine.insert(longLine.rfind("Volume="), "x=" + std::string(5000, 'y') + "\n");
    EXPECT_EQ(Load(longLine, "bad.spb").GetCode(), 0x10000);
    EXPECT_EQ(mHost.mRecords.size(), 1u);
    EXPECT_THAT(mReport, HasSubstr("line longer than 4094 characters"));
    EXPECT_THAT(mReport, HasSubstr("record 2 of 2 has an unreadable line"));

    std::string layers = BankText(15, {good});
    // The loader goes on asking for paths after the record's own lines run out, so the failure is
    // the end of the text and not the number itself.
    layers.replace(layers.find("Layers=1"), 8, "Layers=2000000000");
    EXPECT_EQ(Load(layers, "bad.spb").GetCode(), 0x10000);
    EXPECT_THAT(mReport, HasSubstr("ends inside record 1 of 1"));

    TSfxPropsBank bank;
    // A null file is an ordinary load error and must not be read from.
    EXPECT_EQ(bank.LoadAscii(nullptr).GetCode(), 0x10000);
}

TEST_F(SfxPropsBankTest, ExcessLayersAndBanksAndMissingWavesAreReported) {
    // The 34 layers and 17 blocks both exceed their limits of 32 and 16. The surplus lines are
    // still read, only not stored, or the second record would start in the middle of them.
    TBlock many{0, "1", {}};
    for (int i = 0; i < 34; ++i) many.mPaths.push_back("w" + std::to_string(i) + ".sbw");
    std::vector<TBlock> blocks(17, TBlock{0, "1", {"a.sbw"}});
    blocks[0] = many;
    ASSERT_EQ(Load(BankText(15, {RecordText(15, {}, blocks), RecordText(15)}), "big.spb").GetCode(), 0);
    ASSERT_EQ(mHost.mRecords.size(), 2u); // still in step for the second record
    EXPECT_EQ(Record(0).GetNumBanks(), 16);
    EXPECT_EQ(Record(0).GetBank(0)->GetNumLayers(), 32);
    EXPECT_EQ(Record(1).GetClassID(), ID("Weapon"));
    EXPECT_THAT(mReport, HasSubstr("Error in "));
    EXPECT_THAT(mReport, HasSubstr("big.spb at line 16: wave \"w0.sbw\" not found"));
    EXPECT_THAT(mReport, HasSubstr("\"w33.sbw\" is not used"));
    EXPECT_THAT(mReport, HasSubstr("more than 16 banks"));
}

TEST(TSfxPropsBank, ResourceInterface) {
    // The version last asked about is static, shared by all banks. It is set to 9 here to show
    // that Create puts it back to 0.
    TSfxPropsBank::LastVersionQueried = 9;
    TResource* created = TSfxPropsBank::mFactory.Create();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(TSfxPropsBank::GetLoadVersion(), 0);
    EXPECT_EQ(created->GetFactory(), &TSfxPropsBank::mFactory);
    EXPECT_EQ(created->SaveBinary(nullptr).GetCode(), 0x10000);
    EXPECT_EQ(created->LoadBinary(nullptr).GetCode(), 0x10000);
    EXPECT_EQ(created->SaveAscii(nullptr).GetCode(), 0x10000);
    // Any version passes this question. Versions outside 6 to 15 are refused only later, when
    // LoadAscii reads the text.
    EXPECT_TRUE(created->IsValidVersion(uint32_t(77), true));
    TSfxPropsBank* bank = static_cast<TSfxPropsBank*>(created);
    EXPECT_TRUE(bank->IsValidVersion(12, false));
    // The question itself records the version: asking about 12 makes 12 the load version.
    EXPECT_EQ(TSfxPropsBank::GetLoadVersion(), 12);
    EXPECT_EQ(bank->Save().GetCode(), 0);
    TSfxPropsBank::mFactory.Destroy(created);
    // Destroying null is allowed and does nothing that a caller has to guard against.
    TSfxPropsBank::mFactory.Destroy(nullptr);

    TResourceFactory& factory = TSfxPropsBank::mFactory;
    EXPECT_STREQ(factory.GetTypeName(), "TSfxPropsBank");
    EXPECT_EQ(factory.GetTypeID(), ID("TSfxPropsBank"));
    // This is the version of the resource type, not the version number written in a bank's text,
    // which runs from 6 to 15.
    EXPECT_EQ(factory.GetVersion(true), 2);
    EXPECT_EQ(factory.GetVersion(false), 2);
    EXPECT_TRUE(factory.IsAsciiVersioned());
    EXPECT_TRUE(factory.HasAsciiForm());
    EXPECT_FALSE(factory.IsCompilable());
    EXPECT_FALSE(factory.HasDependencies());
}
} // namespace

namespace {
// Banks and waves served by the library's resource manager from a scratch
// folder; the host keeps the records and asks the manager about waves.
class TCollectingHost : public TSfxPropsHost {
public:
    // Installing returns the host that was active before. It is kept and put back by the
    // destructor, so hosts have to be destroyed in the reverse order of their creation.
    TCollectingHost() { mPrevious = SetSfxPropsHost(this); }
    ~TCollectingHost() override { SetSfxPropsHost(mPrevious); }
    // The record is copied, so it stays valid after the bank that supplied it is released.
    void AddProperties(const TSfxProperties& properties) override { mRecords.push_back(properties); }
    std::vector<TSfxProperties> mRecords;

private:
    TSfxPropsHost* mPrevious = nullptr;
};

// The host is a member and so is installed before SetUp and removed after TearDown, which means it
// is in place for as long as the resource manager runs.
class SfxPropsBankManagerTest : public testing::Test {
protected:
    void SetUp() override {
        mManager.Initialise();
        mManager.RegisterFactory(&TSfxPropsBank::mFactory);
        mManager.RegisterFactory(&TSubBandResource::mFactory);
        mManager.SetUseSourceResources(true);
        mManager.SetStoreAutocompiledResources(false);
        mDir.WriteFile("rules.rre", "PATHRULE \"./<*.spb>\" Tag=\"$1\" Type=\"TSfxPropsBank\"\n"
                                    "PATHRULE \"./<*.sbw>\" Tag=\"$1\" Type=\"TSubBandResource\"\n");
    }
    // The factories are unregistered after the shutdown, so they are still known while the manager
    // clears up.
    void TearDown() override {
        mManager.Shutdown();
        mManager.UnregisterFactory(&TSfxPropsBank::mFactory);
        mManager.UnregisterFactory(&TSubBandResource::mFactory);
    }
    // Called by the test once its files are written, since the folder "src" exists only from then
    // on.
    void Mount() {
        ASSERT_NE(mManager.AddBank(0, TString((mDir / "src").c_str()), TString((mDir / "rules.rre").c_str()), true,
                                   TString()),
                  nullptr);
    }

    TScratchDir mDir;
    TResourceManager_I& mManager = GetResourceManager();
    TCollectingHost mHost;
};
} // namespace

TEST_F(SfxPropsBankManagerTest, BankFetchedByNameHasItsRecordsReadOnReturn) {
    // The wave is an empty file: it can be found as a resource but has no sound data, which gives
    // the length of 0 checked below.
    mDir.WriteFile("src/a.sbw", "");
    const std::vector<TBlock> blocks = {TBlock{0, "1", {"waves/a.sbw", "waves/missing.sbw"}}};
    mDir.WriteFile("src/effects.spb",
                   BankText(15, {RecordText(15, {}, blocks),
                                 RecordText(15, {{"Class", "Door"}, {"PeakGain", "-1"}, {"Length", "-1"}})}));
    Mount();
    TDebugCapture capture;
    TResource* bank = mManager.GetResource("effects.spb", 0);
    ASSERT_NE(bank, nullptr) << capture.mText;
    EXPECT_EQ(bank->GetFactory(), &TSfxPropsBank::mFactory);
    ASSERT_EQ(mHost.mRecords.size(), 2u);
    EXPECT_EQ(mHost.mRecords[1].GetClassID(), ID("Door"));
    // Peak gain and length came from the wave resource itself.
    EXPECT_EQ(mHost.mRecords[1].GetPeakGain(), 127u);
    // The 0 comes from the empty wave. Had the wave not been asked, the -1 of the text would
    // remain.
    EXPECT_FLOAT_EQ(mHost.mRecords[1].GetSoundLengthFloat(), 0.0f);
    EXPECT_EQ(mHost.mRecords[0].GetBank(0)->GetLayer(0)->mFileID, ID("a.sbw"));
    EXPECT_THAT(capture.mText, HasSubstr("effects.spb at line 17: wave \"waves/missing.sbw\" not found"));
    EXPECT_THAT(capture.mText, testing::Not(HasSubstr("\"waves/a.sbw\" not found")));
    // The reference is given back here, before TearDown shuts the manager down.
    bank->ReleaseRef();
}

/*
 * Checks how the [ResourceSystem] settings of a config file and the command line end up in the
 * TResourceConfig singleton. MakeConfig writes the file and builds a TConfigInfo from it, which
 * brings the singleton into being with the values read. The singleton goes when that object is
 * destroyed, so a test keeps the returned pointer for as long as it uses references into the
 * configuration.
 */
#include "TarnBase/Resources/ResourceConfig.h"

#include "TestSupport/ScratchDir.h"
#include "TarnBase/General/ConfigInfo.h"

#include <gtest/gtest.h>

namespace {

// Writes the same res.cfg on each call. The caller owns the result, and with it the lifetime of
// the singleton.
std::unique_ptr<TConfigInfo> MakeConfig(const TScratchDir& dir, const std::string& section,
                                        const char* commandLine = "") {
    dir.WriteFile("res.cfg", "[ResourceSystem]\n" + section);
    return std::make_unique<TConfigInfo>(TString((dir / "res.cfg").c_str()), TString(commandLine));
}

} // namespace

TEST(TResourceConfig, DefaultsAndCheckDependencies) {
    TScratchDir dir;
    // The setting has three levels: "never" or "false" gives 0, "true" gives 1 and "always" gives
    // 2, in any case of letters. An empty value gives 1, the same as leaving the setting out.
    struct Case {
        const char* text;
        int expected;
    } cases[] = {{"always", 2}, {"FALSE", 0}, {"Never", 0}, {"true", 1}, {"", 1}};
    for (const Case& c : cases) {
        // An empty value is passed as a pair of quotes, as otherwise the option would be one
        // argument short.
        std::string line = std::string("--cfg ResourceSystem CheckDependencies ") + (*c.text ? c.text : "\"\"");
        auto config = MakeConfig(dir, "TagRuleFile=tags.rre\n", line.c_str());
        EXPECT_EQ(TResourceConfig::GetSingleton().m_CheckDependencies, c.expected) << c.text;
    }
    auto config = MakeConfig(dir, "TagRuleFile=tags.rre\n");
    const TResourceConfig& rc = TResourceConfig::GetSingleton();
    EXPECT_EQ(rc.m_CheckDependencies, 1);
    EXPECT_TRUE(rc.m_bStoreAutocompiledResources && rc.m_bUsePrecompiledResources && rc.m_bUseSourceResources);
    EXPECT_STREQ(rc.m_DefaultRuleFilePath.GetData(), "../resource/prog/config/library_resources.rre");
    EXPECT_STREQ(rc.m_DefaultListFile.GetData(), "ResourceList.erl");
    // The key in the file is TagRuleFile although the field has another name.
    EXPECT_STREQ(rc.m_TypeRuleFile.GetData(), "tags.rre");
    EXPECT_EQ(rc.GetNumResourceBanks(), 0u);
    // Destroying the config takes the singleton with it, so rc is a dangling reference from here
    // on.
    config.reset();
    EXPECT_EQ(TResourceConfig::GetSingletonPtr(), nullptr);
}

TEST(TResourceConfig, BankLines) {
    TScratchDir dir;
    auto config =
        MakeConfig(dir,
                   "NumberOfResourceBanks=9\n"
                   "ResourceBank0=  FileSystem \"../Data/\"\n"
                   "ResourceBank1=PackedFileReadOnly \"a.erb\" FileSystem \"bin/\" \"r.rre\" \"l.erl\" \"Main\"\n"
                   "ResourceBank2=FileSystem \"x/\" FileSystem\n"       // compiled kind, no path
                   "ResourceBank3=FileSystem \"x/\" Nothing \"bin/\"\n" // path, unknown kind
                   "ResourceBank4=ReadOnly \"x/\"\n"                    // no kind left
                   "ResourceBank5=FileSystem\n"                         // one field
                   "ResourceBank6=zipfile \"z.zip\" filesystem \"zbin/\"\n"
                   "ResourceBank7=FileSystem \"\"\n" // empty path
                   "ResourceBank8=FileSystem \"late/\" -1 \"c/\" \"\" \"\" \"Main\"\n");
    const TResourceConfig& rc = TResourceConfig::GetSingleton();
    ASSERT_EQ(rc.GetNumResourceBanks(), 3u);

    const TResourceBankConfig& first = rc.GetResBankSpecification(0);
    EXPECT_EQ(first.m_StorageKind, TResourceBankConfig::StorageFileSystem);
    EXPECT_STREQ(first.m_Path.GetData(), "../Data/");
    // Fields left off the end of a line get -1 for the compiled kind and empty strings for the
    // rest.
    EXPECT_EQ(first.m_CompiledStorageKind, -1);
    EXPECT_TRUE(first.m_CompiledPath.IsEmpty() && first.m_RuleFile.IsEmpty() && first.m_ListFile.IsEmpty());
    EXPECT_FALSE(first.m_bReadOnly);
    // A bank without a name is found by its index written as text.
    EXPECT_EQ(rc.GetResBankIndexFromName("0"), 0);

    const TResourceBankConfig& main = rc.GetResBankSpecification(1);
    EXPECT_EQ(main.m_StorageKind, TResourceBankConfig::StoragePackedFile);
    // PackedFileReadOnly stands for two settings: the packed file kind and the read-only flag.
    EXPECT_TRUE(main.m_bReadOnly);
    EXPECT_EQ(main.m_CompiledStorageKind, TResourceBankConfig::StorageFileSystem);
    EXPECT_STREQ(main.m_CompiledPath.GetData(), "bin/");
    EXPECT_STREQ(main.m_RuleFile.GetData(), "r.rre");
    EXPECT_STREQ(main.m_ListFile.GetData(), "l.erl");
    EXPECT_EQ(rc.GetResBankIndexFromName("main"), 1);

    const TResourceBankConfig& zip = rc.GetResBankSpecification(2);
    EXPECT_EQ(zip.m_StorageKind, TResourceBankConfig::StorageZipFile);
    EXPECT_STREQ(zip.m_CompiledPath.GetData(), "zbin/");
    // The name comes from the place in the finished list, 2, and not from the line number, 6.
    EXPECT_EQ(rc.GetResBankIndexFromName("2"), 2);
    EXPECT_EQ(rc.GetResBankIndexFromName("Elsewhere"), -1);
}

TEST(TResourceConfig, RepeatedNameReplacesAndKeepsPlace) {
    TScratchDir dir;
    auto config = MakeConfig(dir, "NumberOfResourceBanks=3\n"
                                  "ResourceBank0=FileSystem \"a/\" -1 \"\" \"\" \"\" \"\"\n"
                                  "ResourceBank1=FileSystem \"b/\" FileSystem \"bin/\" \"r\" \"l\" \"Main\"\n"
                                  "ResourceBank2=PackedFile \"c.erb\" FileSystem \"cbin/\" \"r\" \"l\" \"MAIN\"\n");
    const TResourceConfig& rc = TResourceConfig::GetSingleton();
    ASSERT_EQ(rc.GetNumResourceBanks(), 2u);
    // "MAIN" equals "Main" without regard to case, so the third line overwrites the second bank
    // where it stands: three lines give two banks, and index 1 now holds c.erb.
    EXPECT_EQ(rc.GetResBankIndexFromName("Main"), 1);
    EXPECT_STREQ(rc.GetResBankSpecification(1).m_Path.GetData(), "c.erb");
    EXPECT_STREQ(rc.GetResBankSpecification(0).m_Path.GetData(), "a/");
}

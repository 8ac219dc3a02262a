/*
 * Checks how a configuration is put together from an INI file, command-line overrides and built-in
 * defaults. The fixture writes the INI text to a scratch file and constructs the configuration
 * from it; parsing, overrides and global side effects such as message filters, the debug log and
 * the fatal exception filter happen during construction. The tests then look at members, typed
 * reads of a chosen section, captured output or the log. Crashes and fatal exits are run in child
 * processes.
 */
#include "TarnBase/General/ConfigInfo.h"

#include "TestSupport/ScratchDir.h"
#include "FileTestSupport.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/General/DebugLogger.h"
#include "TarnBase/Resources/ResourceConfig.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A configuration from INI text (in a scratch file) and a command line.
class ConfigInfoTest : public testing::Test {
protected:
    std::unique_ptr<TConfigInfo> Make(const std::string& ini, const char* commandLine = "") {
        mDir.WriteFile("test.cfg", ini);
        return std::make_unique<TConfigInfo>(TString((mDir / "test.cfg").c_str()), TString(commandLine));
    }
    TScratchDir mDir;
};

} // namespace

TEST_F(ConfigInfoTest, CommandLineOverridesFileAndFirstOverrideWins) {
    // Section, key and the switch itself match regardless of case, so the second print filter is a
    // repeat and loses to the first: all, not later. 32 beats both the file's 8 and the later -1.
    auto config = Make("[Debug]\nPrint filter=none\n[Graphics]\nVertexCacheSize=8\n",
                       "game --cfg Debug \"Print filter\" all --cfg debug \"print filter\" later "
                       "--CFG graphics vertexcachesize 32 --cfg Graphics VertexCacheSize -1");
    EXPECT_EQ(GetDbgMsgSelector().GetFilter(), "all");
    EXPECT_EQ(config->m_iVertexCacheSize, 32);
    config->BeginSectionRead("Debug");
    EXPECT_STREQ(config->ReadString("Print filter", "").GetData(), "all");
}

TEST_F(ConfigInfoTest, OverrideWithTooFewValuesIsIgnored) {
    // -1 begins with a dash and is not accepted as the value, which leaves the override one value
    // short and the file's 8 in place.
    auto config = Make("[Graphics]\nVertexCacheSize=8\n", "--cfg Graphics VertexCacheSize -1");
    EXPECT_EQ(config->m_iVertexCacheSize, 8);
}

TEST_F(ConfigInfoTest, ConversionsOfValues) {
    // Paired braces are dropped and their content kept, also when nested or in a default, while
    // the unpaired one in x{y stays.
    auto config = Make("[T]\nUser={User}\nEmpty=a{}b\nOpen=x{y\nNested={{a}}\nB1=TRUE\nB2=yes\nI=12abc\nF=2.5x\n"
                       "V1=2\nV2=1,2\nV3=1,2,3\nA1=1,,3\nA2=\nN=word\n");
    config->BeginSectionRead("t");
    EXPECT_STREQ(config->ReadString("User", "").GetData(), "User");
    EXPECT_STREQ(config->ReadString("Empty", "").GetData(), "ab");
    EXPECT_STREQ(config->ReadString("Open", "").GetData(), "x{y");
    EXPECT_STREQ(config->ReadString("Nested", "").GetData(), "a");
    EXPECT_STREQ(config->ReadString("Missing", "{D}efault").GetData(), "Default");
    // TRUE counts regardless of case. yes is false even with a default of true, because the
    // default replaces a missing key and not an odd value.
    EXPECT_TRUE(config->ReadBool("B1", "false"));
    EXPECT_FALSE(config->ReadBool("B2", "true"));
    EXPECT_FALSE(config->ReadBool("Missing", ""));
    EXPECT_EQ(config->ReadInt("I", "0"), 12);
    // The same goes for numbers: a word reads as 0, not as the default 5.
    EXPECT_EQ(config->ReadInt("N", "5"), 0);
    EXPECT_FLOAT_EQ(config->ReadFloat("F", "0"), 2.5f);

    struct VectorCase {
        const char* key;
        float x, y, z;
    } vectors[] = {{"V1", 2, 2, 2}, {"V2", 1, 2, 1}, {"V3", 1, 2, 3}};
    // One number fills all three components; with two, the third repeats the first, so 1,2 becomes
    // 1, 2, 1.
    for (const VectorCase& c : vectors) {
        TVector3 v = config->ReadVector(c.key, "");
        EXPECT_EQ(v.x, c.x) << c.key;
        EXPECT_EQ(v.y, c.y) << c.key;
        EXPECT_EQ(v.z, c.z) << c.key;
    }

    EXPECT_EQ(config->ReadIntArray("A1", ""), (TLibVector<int>{1, 0, 3}));
    EXPECT_TRUE(config->ReadIntArray("A2", "").empty());
    int* values = nullptr;
    int count = -1;
    // An empty list still hands back a buffer, with a count of 0. The caller owns it and must
    // return it to the allocator, here before the next call overwrites the pointer.
    config->ReadIntArray("A2", "", values, count);
    EXPECT_EQ(count, 0);
    EXPECT_NE(values, nullptr);
    GetAllocatorInstance().Unalloc(reinterpret_cast<unsigned char*>(values));
    config->ReadIntArray("A1", "", values, count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(values[2], 3);
    GetAllocatorInstance().Unalloc(reinterpret_cast<unsigned char*>(values));
}

TEST_F(ConfigInfoTest, LibraryKeys) {
    auto config = Make("[ResourceSystem]\nMemoryCacheSize=16\n[Resources]\nResource path=../Res\n"
                       "[Debug]\nDebug output path=\nDebugViewAlerts=7\nPrint filter=net\nAssert filter=UNDEFINED\n"
                       "Save file for inputs=in.rec\nInput playback file=dir/play.rec\n"
                       "[Gui]\nDefault font colour=.5, 1\n[Sound]\nsubdirectory=Audio\\\n");
    // The key counts in units of 1024 * 1024 bytes: 16 * 1048576 = 16777216.
    EXPECT_EQ(config->m_iMemoryCacheSize, 16777216);
    // An empty path becomes a lone slash, which then prefixes the bare in.rec; dir/play.rec has a
    // directory of its own and stays as it is.
    EXPECT_STREQ(config->m_DebugOutputPath.GetData(), "/");
    EXPECT_EQ(TTracewell::GetViewAlerts(), 1);
    EXPECT_EQ(GetAssertMsgSelector().GetFilter(), "net");
    EXPECT_STREQ(config->m_SaveFileForInputs.GetData(), "/in.rec");
    EXPECT_STREQ(config->m_InputPlaybackFile.GetData(), "dir/play.rec");
    EXPECT_FLOAT_EQ(config->m_pDefaultFontColour[0], 0.5f);
    EXPECT_FLOAT_EQ(config->m_pDefaultFontColour[1], 1.0f);
    // The third colour is not given and comes out as 1, where ReadVector's rule would have
    // repeated the first, 0.5.
    EXPECT_FLOAT_EQ(config->m_pDefaultFontColour[2], 1.0f);
    EXPECT_STREQ(config->m_SoundPath.GetData(), "../Res/Audio\\");
    EXPECT_EQ(config->GetDebugLogger(), nullptr);
    EXPECT_STREQ(config->GetCurrentSection().GetData(), "Network");
}

TEST_F(ConfigInfoTest, MissingFileGivesDefaults) {
    TConfigInfo config(TString((mDir / "absent.cfg").c_str()), TString(""));
    EXPECT_STREQ(config.m_ResourcePath.GetData(), "../Resource/");
    EXPECT_STREQ(config.m_DebugOutputPath.GetData(), "C:/dev/main/temp/");
    EXPECT_STREQ(config.m_SoundPath.GetData(), "../Resource/Sound/");
    EXPECT_STREQ(config.m_SoundPropertiesFile.GetData(), "Effects.spb");
    EXPECT_STREQ(config.m_DefaultFont.GetData(), "Book20.fnt");
    EXPECT_FLOAT_EQ(config.m_pDefaultFontColour[0], 0.25f);
    EXPECT_FLOAT_EQ(config.m_pDefaultFontColour[1], 0.125f);
    EXPECT_FLOAT_EQ(config.m_pDefaultFontColour[2], 0.0f);
    EXPECT_EQ(config.m_iVertexCacheSize, 16);
    EXPECT_EQ(config.m_iNetworkTimeout, 36000);
    EXPECT_TRUE(config.m_bMouseExclusive);
    EXPECT_TRUE(config.m_bAllowNormalInput);
    EXPECT_FALSE(config.m_bStartFullscreen);
    // Nothing follows the plus sign because no file was read.
    EXPECT_STREQ(config.GetConfigFile()->GetName().GetData(), "Command line + ");
    EXPECT_EQ(TResourceConfig::GetSingletonPtr(), config.m_pResourceConfig);
}

TEST_F(ConfigInfoTest, DebugLogIsOpenedRegisteredAndRemoved) {
    std::string ini = "[Debug]\nDebug output path=" + mDir.Path() + "/out\nDebug output log file=run.log\n";
    // Taken first because other copies may be registered already; the test looks at the difference
    // of one.
    size_t copiesBefore = GetFormatDebugCopies().GetCount();
    {
        auto config = Make(ini);
        EXPECT_EQ(TConfigInfo::Config, config.get());
        ASSERT_NE(config->GetDebugLogger(), nullptr);
        EXPECT_EQ(GetFormatDebugCopies().GetCount(), copiesBefore + 1);
        TracewellDebugOutput("hello log\n");
    }
    EXPECT_EQ(TConfigInfo::Config, nullptr);
    EXPECT_EQ(GetFormatDebugCopies().GetCount(), copiesBefore);
    std::string log = mDir.ReadFile("out/run.log");
    std::string configName = "with config Command line + " + (mDir / "test.cfg") + "\r\n";
    EXPECT_EQ(log.rfind("Running ", 0), 0u);
    EXPECT_NE(log.find(configName + "Output is  flushed.\r\nhello log\r\n"), std::string::npos) << log;
}

TEST_F(ConfigInfoTest, UnreadableLinesAreReportedWithFileAndLine) {
    TDebugCapture capture;
    auto config = Make("; comment\n[Graphics]\n\nthis is not a setting\nVertexCacheSize=24\n[Broken\n");
    EXPECT_EQ(config->m_iVertexCacheSize, 24);
    std::string file = mDir / "test.cfg";
    EXPECT_NE(capture.Text().find("Error in " + file + " at line 4: "), std::string::npos) << capture.Text();
    EXPECT_NE(capture.Text().find("this is not a setting"), std::string::npos);
    EXPECT_NE(capture.Text().find("Error in " + file + " at line 6: "), std::string::npos);
    EXPECT_EQ(capture.Text().find("at line 1:"), std::string::npos);
    EXPECT_EQ(capture.Text().find("at line 3:"), std::string::npos);
}

TEST_F(ConfigInfoTest, FatalExceptionFilterWritesToLogAndHandles) {
    std::string ini = "[Debug]\nDebug output path=" + mDir.Path() +
                      "\nDebug output log file=crash.log\n"
                      "No unhandled exceptions=true\n";
    LPTOP_LEVEL_EXCEPTION_FILTER before = SetUnhandledExceptionFilter(nullptr);
    {
        auto config = Make(ini);
        EXPECT_EQ(Win32GetUnhandledExceptionFilter(), &ConfigFatalExceptionFilter);
        // The filter is called directly with a made-up record, without a real fault: a known code
        // gives its name and description, an unknown one UNKNOWN_EXCEPTION with nothing after it.
        EXCEPTION_RECORD record = {};
        EXCEPTION_POINTERS pointers = {&record, nullptr};
        record.ExceptionCode = EXCEPTION_INT_DIVIDE_BY_ZERO;
        EXPECT_EQ(ConfigFatalExceptionFilter(&pointers), EXCEPTION_EXECUTE_HANDLER);
        record.ExceptionCode = 0x12345678;
        ConfigFatalExceptionFilter(&pointers);
    }
    SetUnhandledExceptionFilter(before);
    std::string log = mDir.ReadFile("crash.log");
    EXPECT_NE(log.find("Fatal exception: EXCEPTION_INT_DIVIDE_BY_ZERO: The thread tried to divide an integer "
                       "value by an integer divisor of zero. \r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Fatal exception: UNKNOWN_EXCEPTION: \r\n"), std::string::npos);
}

// A real fault in a process that asked for the filter: the log gets the
// filter's line, and the signal goes on to what handled it before (a
// sanitizer's report, or the default action that ends the process).
TEST_F(ConfigInfoTest, RealFaultReachesTheFatalExceptionFilter) {
    std::string ini = "[Debug]\nDebug output path=" + mDir.Path() +
                      "\nDebug output log file=fault.log\n"
                      "No unhandled exceptions=true\n";
    std::string errors = mDir / "stderr.txt";
    // The fault has to end a process, so it happens in a child, and the parent waits and then
    // reads the files the child left.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FILE* err = std::freopen(errors.c_str(), "w", stderr);
        (void)err;
        auto config = Make(ini);
        // An address in the null page, read through a pointer the compiler
        // cannot see is null.
        static volatile uintptr_t zero = 0;
        volatile int* address = reinterpret_cast<volatile int*>(zero + 8);
        int value = *address;
        // Reached only if the read did not fault. _exit leaves without running destructors or the
        // rest of the test in the child, and the parent treats 3 and 4 as failure.
        _exit(value == 12345 ? 3 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_FALSE(WIFEXITED(status) && (WEXITSTATUS(status) == 3 || WEXITSTATUS(status) == 4));
    // The child never ran the configuration's destructor, so the line must have reached the file
    // by the time the process died.
    std::string log = mDir.ReadFile("fault.log");
    EXPECT_NE(log.find("Fatal exception: EXCEPTION_ACCESS_VIOLATION: "), std::string::npos) << log;
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_NE(mDir.ReadFile("stderr.txt").find("AddressSanitizer"), std::string::npos);
#else
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
#endif
}

TEST_F(ConfigInfoTest, FullTempFilenameUsesDebugOutputPath) {
    // Has to stay alive for the static call below, which uses the path it set and also creates the
    // missing directories.
    auto config = Make("[Debug]\nDebug output path=" + mDir.Path() + "/tmp\n");
    TString full = TConfigInfo::FullTempFilename(TString("sub/stats.csv"));
    EXPECT_EQ(std::string(full.GetData()), mDir.Path() + "/tmp/sub/stats.csv");
    EXPECT_TRUE(std::filesystem::is_directory(mDir / "tmp/sub"));
}

TEST_F(ConfigInfoTest, FindGameRootDirectorySearchesUpwards) {
    mDir.WriteFile("root/marker.txt", "x");
    std::filesystem::create_directories(mDir / "root/a/b");
    std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(mDir / "root/a/b");
    TString found = TConfigInfo::FindGameRootDirectory(TString("marker.txt"));
    TString joined;
    // Here the marker is looked for inside a root subdirectory, so the answer is the parent of
    // root.
    TConfigInfo::FindGameRootDirectory("marker.txt", "root", joined);
    // Restored before the checks, because the working directory belongs to the whole process.
    // found therefore has to be absolute: a relative path would now resolve from the wrong place.
    std::filesystem::current_path(saved);
    EXPECT_EQ(std::filesystem::canonical(found.GetData()), std::filesystem::canonical(mDir / "root"));
    EXPECT_EQ(std::filesystem::canonical(joined.GetData()), std::filesystem::canonical(mDir.Path()));
}

TEST_F(ConfigInfoTest, MissingInstallIsFatal) {
    // The call ends the process with code 1, so the test framework runs it in a child and matches
    // its error output.
    EXPECT_EXIT(TConfigInfo::FindGameRootDirectory(TString("no-such-file.dravex")), testing::ExitedWithCode(1),
                "Fatal Error: Bad install: no-such-file.dravex not found");
}

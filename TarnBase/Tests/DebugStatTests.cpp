// Debug statistics: the statistics table and its event logs, the system
// statistics file and the function trackers.
#include "TarnBase/General/DebugStatManager.h"
#include "TarnBase/General/FunctionTrackers.h"
#include "TarnBase/General/SystemStats.h"

#include "Platform/Win32/windows.h"
#include "TarnBase/General/ConfigInfo.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/Time.h"
#include "TestSupport/ScratchDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

typedef TDebugStatManager::TName TName;

// Every call a log receives, in order, across all logs of a test.
std::vector<std::string> gJournal;

// An event log that writes each call it gets into gJournal, prefixed with its own name, so a test
// can compare the order of calls across several logs. The world is recorded only as null or not
// null. Event values go through std::to_string, which prints six decimals: 0.25 becomes
// "0.250000".
class TRecordingLog : public TEventLog {
public:
    explicit TRecordingLog(const char* name) : mName(name) {}
    TLibVector<TDebugStat*>* GetStats() override { return &mStats; }
    void Process() override { gJournal.push_back(mName + ".Process"); }
    void OnRegister(T2DWorld* world) override { gJournal.push_back(mName + ".OnRegister" + Tag(world)); }
    void OnUnRegister(T2DWorld* world) override { gJournal.push_back(mName + ".OnUnRegister" + Tag(world)); }
    void Update(T2DWorld* world) override { gJournal.push_back(mName + ".Update" + Tag(world)); }
    void OnStatEvent(int index, double value) override {
        gJournal.push_back(mName + ".Event(" + std::to_string(index) + "," + std::to_string(value) + ")");
    }

    // The statistics this log listens to. Tests fill it before registering the log; the manager
    // gets at it through GetStats.
    TLibVector<TDebugStat*> mStats;

private:
    static std::string Tag(T2DWorld* world) { return world ? "(world)" : "(null)"; }
    std::string mName;
};

// A marker address with no object behind it. It may be passed along and compared with null, but
// never dereferenced.
T2DWorld* const kWorld = reinterpret_cast<T2DWorld*>(0x1000);

TEST(DebugStatManager, IndicesStayStableAcrossDeletion) {
    TDebugStatManager table;
    EXPECT_EQ(table.GetNumStats(), 0);
    EXPECT_EQ(table.StatCreate(TName("Frame"), TDebugStat::TypeTime), 0);
    EXPECT_EQ(table.StatCreate(TName("Frame"), TDebugStat::TypeValue), 1); // names may repeat
    EXPECT_EQ(table.StatCreate(TName("Packets"), TDebugStat::TypeCounter), 2);
    TDebugStat* third = table.GetStat(2);

    // Deleting empties the slot and keeps it, so the count stays 3, later statistics keep their
    // index and the next one created gets 3 instead of the free 1.
    table.StatDelete(1);
    EXPECT_EQ(table.GetNumStats(), 3);
    EXPECT_EQ(table.GetStat(1), nullptr);
    EXPECT_EQ(table.GetStat(2), third);
    EXPECT_EQ(third->GetIndex(), 2);
    EXPECT_EQ(table.StatCreate(TName("Late"), TDebugStat::TypeValue), 3);

    EXPECT_EQ(table.GetStat(TName("PACKETS")), third);
    // Name lookup ignores case and returns the first match: slot 0, the remaining "Frame".
    EXPECT_EQ(table.GetStat(TName("frame")), table.GetStat(0));
    table.StatDelete(0);
    EXPECT_EQ(table.GetStat(TName("frame")), nullptr); // deleted slots match nothing
    EXPECT_EQ(table.GetStat(TName("missing")), nullptr);
}

TEST(DebugStatManager, EventsReachListeningLogsInRegistrationOrder) {
    gJournal.clear();
    TDebugStatManager table;
    table.Initialise(kWorld);
    for (const char* name : {"a", "b", "c"}) table.StatCreate(TName(name), TDebugStat::TypeValue);
    TRecordingLog first("first"), second("second");
    // Statistic 2 has two listeners, statistic 0 has one and statistic 1 has none, which covers
    // each way an event can be delivered.
    first.mStats = {table.GetStat(2)};
    second.mStats = {table.GetStat(0), table.GetStat(2)};
    table.RegisterEventLog(&first);
    table.RegisterEventLog(&second);

    table.StatEvent(1, 9.0); // nobody listens
    table.StatEvent(2, 0.25);
    table.StatEvent(0, -1.5);
    EXPECT_EQ(gJournal, (std::vector<std::string>{"first.OnRegister(world)", "second.OnRegister(world)",
                                                  "first.Event(2,0.250000)", "second.Event(2,0.250000)",
                                                  "second.Event(0,-1.500000)"}));

    gJournal.clear();
    // A disabled log is left out of Process and Update. It still receives events, as the check
    // after the next clear shows, where second is still disabled.
    second.m_State = TEventLog::StateDisabled;
    table.Process();
    EXPECT_EQ(gJournal, (std::vector<std::string>{"first.Process", "first.Update(world)"}));

    gJournal.clear();
    table.UnRegisterEventLog(&first);
    table.StatEvent(2, 1.0);
    table.Process();
    EXPECT_EQ(gJournal, (std::vector<std::string>{"first.OnUnRegister(world)", "second.Event(2,1.000000)"}));
    // The logs are destroyed before the table, which was declared first, so second is taken out
    // while it still exists.
    table.UnRegisterEventLog(&second);
}

// --- system statistics ---

class SystemStatsTest : public testing::Test {
protected:
    // Sends the statistics file to the scratch directory and stops the global clock, so that time
    // moves only through Advance and the row interval does not depend on how fast the test runs.
    // The output path ends in a slash because the file name is appended to it.
    void SetUp() override {
        mConfig = new TConfigInfo(TString((mDir / "absent.cfg").c_str()), TString(""));
        mConfig->m_DebugOutputPath = (mDir.Path() + "/").c_str();
        GetGlobalTime().Pause();
    }
    void TearDown() override {
        // The clock is shared by the whole process, so leaving it paused would affect tests that
        // run later.
        GetGlobalTime().Unpause();
        delete mConfig;
    }
    static void Advance(double seconds) { GetGlobalTime().AddTime(TTime::MakeSecondsFromFloat(seconds)); }
    // Splits the statistics file at line feeds. Text left over after the last one fails the test,
    // since it means a row was cut short.
    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        std::string text = mDir.ReadFile("systemstats.csv"), line;
        for (char c : text) {
            if (c == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
        EXPECT_TRUE(line.empty()) << "the last line is not ended";
        return lines;
    }
    static std::vector<std::string> Fields(const std::string& line) {
        // Starting with one empty field keeps empty columns: "1,,2" gives "1", "" and "2", and an
        // empty line gives one empty field.
        std::vector<std::string> fields(1);
        for (char c : line) {
            if (c == ',')
                fields.emplace_back();
            else
                fields.back() += c;
        }
        return fields;
    }

    TScratchDir mDir;
    TConfigInfo* mConfig = nullptr;
};

TEST_F(SystemStatsTest, WritesHeaderAndARowEveryFiveSeconds) {
    TSystemStats stats;
    EXPECT_EQ(TSystemStats::Get(), &stats);
    EXPECT_FALSE(TSystemStats::IfSystemStatsActive());
    stats.Initialise();
    EXPECT_TRUE(TSystemStats::IfSystemStatsActive());

    // The arguments are the byte count, whether the packet is outgoing and whether it is
    // broadcast. These three calls count as one packet broadcast with 100 bytes, one received with
    // 50 and one sent with 7.
    stats.LogNetworkActivity(100, true, true);
    stats.LogNetworkActivity(50, false, false);
    stats.LogNetworkActivity(7, true, false);
    Advance(4);
    stats.Process(); // not yet
    Advance(2);
    // Six seconds have now passed, more than the interval of five, so the first row is written and
    // the network counters start again from zero.
    stats.Process();
    stats.LogNetworkActivity(30, false, true); // incoming: broadcast does not matter
    Advance(6);
    stats.Process();
    stats.CleanUp();
    EXPECT_FALSE(TSystemStats::IfSystemStatsActive());

    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "LibAllocator,Process Mem Used,Packets Broadcast,Packets Sent,Packets Received,"
                        "Bytes Broadcast,Bytes Sent,Bytes Received");
    std::vector<std::string> first = Fields(lines[1]), second = Fields(lines[2]);
    ASSERT_EQ(first.size(), 8u);
    // The first two columns are memory figures that differ from run to run, so the exact
    // comparison starts at the third.
    EXPECT_EQ(std::vector<std::string>(first.begin() + 2, first.end()),
              (std::vector<std::string>{"1", "1", "1", "100", "7", "50"}));
    EXPECT_EQ(std::vector<std::string>(second.begin() + 2, second.end()),
              (std::vector<std::string>{"0", "0", "1", "0", "0", "30"}));
    EXPECT_GT(std::stoll(first[0]), 0); // the heap is in use
}

TEST_F(SystemStatsTest, UnwritableDirectoryLeavesItInactive) {
    // Initialise does not create missing directories, so the file cannot be opened and the object
    // stays inactive.
    mConfig->m_DebugOutputPath = (mDir.Path() + "/no/such/dir/").c_str();
    TSystemStats stats;
    stats.Initialise();
    EXPECT_FALSE(stats.IsActive());
    Advance(6);
    stats.Process(); // nothing to write to, and no crash
    {
        // The newest object takes over Get. When it is destroyed, Get returns null and does not
        // fall back to stats, which still exists.
        TSystemStats later;
        EXPECT_EQ(TSystemStats::Get(), &later);
    }
    EXPECT_EQ(TSystemStats::Get(), nullptr);
}

TEST_F(SystemStatsTest, DestroyingAnActiveObjectKeepsItsRows) {
    {
        TSystemStats stats;
        stats.Initialise();
        Advance(6);
        stats.Process();
    }
    // The header and one row, both complete although CleanUp was never called.
    EXPECT_EQ(Lines().size(), 2u);
}

// --- function trackers ---

class FunctionTrackerTest : public testing::Test {
protected:
    void SetUp() override {
        // The hook captures this fixture, so TearDown has to remove it before the fixture is
        // destroyed. Each text sent to the debug output becomes one entry in mOutput.
        mHook = Win32AddDebugOutputHook([this](const char* text) { mOutput.push_back(text); });
        GetGlobalTime().Pause();
    }
    void TearDown() override {
        GetGlobalTime().Unpause();
        Win32RemoveDebugOutputHook(mHook);
    }
    int mHook = 0;
    std::vector<std::string> mOutput;
};

// The number passed with each name is the nesting depth, which selects the slot holding the start
// value. Outer starts at 0 s and Foo at 1 s, and both end at 2.5 s, so Foo reports 1.5 and Outer,
// which includes Foo, reports 2.5.
TEST_F(FunctionTrackerTest, TimeTrackerReportsNestedFunctions) {
    TFunctionTimeTracker tracker;
    tracker.OnFunctionEntry("Outer", 0);
    GetGlobalTime().AddTime(TTime::MakeSecondsFromInt(1));
    tracker.OnFunctionEntry("Foo", 1);
    GetGlobalTime().AddTime(TTime::MakeSecondsFromFloat(1.5));
    tracker.OnFunctionExit("Foo", 1);
    tracker.OnFunctionExit("Outer", 0);
    tracker.OnFunctionExit("Beyond", 30); // outside the slots: ignored
    EXPECT_EQ(mOutput, (std::vector<std::string>{"Time spent in function Foo: 1.500000\r\n",
                                                 "Time spent in function Outer: 2.500000\r\n"}));
}

TEST_F(FunctionTrackerTest, MemoryTrackerReportsHeapGrowth) {
    TFunctionMemoryTracker tracker;
    tracker.OnFunctionEntry("Foo", 0);
    unsigned char* block = GetAllocatorInstance().Alloc(100);
    tracker.OnFunctionExit("Foo", 0);
    // Freed only after the exit call, because the tracker reports the difference in heap use
    // between entry and exit. Freed earlier, the block would not show up.
    GetAllocatorInstance().Unalloc(block);
    std::string longName(400, 'n');
    tracker.OnFunctionEntry(longName.c_str(), 1);
    tracker.OnFunctionExit(longName.c_str(), 1);
    ASSERT_EQ(mOutput.size(), 2u);
    EXPECT_EQ(mOutput[0], "Memory allocated in function Foo: 100\r\n");
    EXPECT_EQ(mOutput[1].size(), 255u); // cut to the line's limit
}

} // namespace

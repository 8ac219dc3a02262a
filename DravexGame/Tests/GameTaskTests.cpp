/*
 * Checks how live game tasks are saved as a text block and made again from one. Save writes the
 * registry to a memory file and returns the text, while Read feeds a block to the reader, which
 * queues entries but builds nothing. CreateDynamicSerialisedTasks then turns the queue into
 * objects, which report through the globals here. Manager, queue and globals outlive a single
 * test, so the fixture sets them up and clears them around each one.
 */
#include "DravexGame/System/GameTask.h"

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/MemoryFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<int> g_Created; // values of the notes re-created, in order

// A game task that is saved with the level.
class TSavedNote : public TDynamicSerialise, public TGameTask {
    DECLARE_CLASS_ID(TSavedNote)

public:
    TSavedNote() = default;
    explicit TSavedNote(int value) : mValue(value) {}
    void Process() override {}
    int mValue = 0;

protected:
    void RegisterParameters() override { RegisterParameter("Value", mValue); }
    // Runs for objects made from a line but not for those built with new, so g_Created holds only
    // values that came through the text.
    void ParametersUpdated() override { g_Created.push_back(mValue); }
};

// A parameter set that is no dynamic task: a level line must not make one.
int g_StrangersMade = 0;
class TStranger : public TParameters {
    DECLARE_CLASS_ID(TStranger)

public:
    // Counted in the constructor, so even an object made and dropped at once would be noticed.
    TStranger() { ++g_StrangersMade; }

protected:
    void RegisterParameters() override {}
};

} // namespace

IMPLEMENT_CLASS_ID(TSavedNote)
IMPLEMENT_CLASS_DERIVATION_2(TSavedNote, TDynamicSerialise, TGameTask, "Tests/GameTaskTests")
IMPLEMENT_CLASS_ID(TStranger)
IMPLEMENT_CLASS_DERIVATION_1(TStranger, TParameters, "Tests/GameTaskTests")

namespace {

class GameTaskTest : public testing::Test {
protected:
    void SetUp() override {
        CreateGameTaskManager();
        g_Created.clear();
        g_StrangersMade = 0;
    }
    void TearDown() override {
        CreateDynamicSerialisedTasks(); // empties the queue
        // Must follow the emptying of the queue, which makes tasks of whatever a test left
        // pending, and come before the manager goes.
        GetGameTaskManager()->DestroyAll();
        DestroyGameTaskManager();
    }

    static std::string Save() {
        TManagedFileBuf file;
        EXPECT_TRUE(file.Open(0x4, 0));
        TAsciiOutFilter out;
        EXPECT_TRUE(out.Open(&file));
        EXPECT_TRUE(SaveDynamicSerialisation(&out));
        out.CloseLayer();
        // The length is passed on, so the buffer needs no closing null.
        return std::string(reinterpret_cast<const char*>(file.GetBuffer()), size_t(file.Length()));
    }
    // Reads a block whose keyword line the layout reader has taken already.
    static bool Read(std::string text) {
        // The file works on the bytes of text itself; the by-value parameter is a writable copy
        // that lives until the return.
        TFixedFileBuf file;
        EXPECT_TRUE(file.Open(reinterpret_cast<unsigned char*>(text.data()), int(text.size()), 0x2));
        TAsciiInFilter in;
        EXPECT_TRUE(in.Open(&file));
        bool read = ReadDynamicSerialisation(&in);
        in.CloseLayer();
        return read;
    }
};

TEST_F(GameTaskTest, EmptyRegistryRoundTrips) {
    std::string block = Save();
    EXPECT_EQ(block, "DynamicSerialisation\n0\nEndDynamicSerialisation\n");
    EXPECT_TRUE(Read(block.substr(block.find('\n') + 1)));
    EXPECT_EQ(CountPendingDynamicSerialised(), 0);
}

TEST_F(GameTaskTest, ObjectsAreWrittenAndRecreatedInConstructionOrder) {
    // The pointer is not kept: the object enters the registry by itself and DestroyAll removes it.
    new TSavedNote(7);
    new TSavedNote(3);
    std::string block = Save();
    GetGameTaskManager()->DestroyAll();
    EXPECT_TRUE(TDynamicSerialise::GetRegistry().empty());

    EXPECT_TRUE(Read(block.substr(block.find('\n') + 1)));
    EXPECT_EQ(CountPendingDynamicSerialised(), 2);
    CreateDynamicSerialisedTasks();
    EXPECT_EQ(CountPendingDynamicSerialised(), 0);
    EXPECT_EQ(g_Created, (std::vector<int>{7, 3}));
    EXPECT_EQ(GetGameTaskManager()->GetTaskCount(), 2); // they run as game tasks again
    EXPECT_EQ(TDynamicSerialise::GetRegistry().size(), 2u);
}

TEST_F(GameTaskTest, CountsOutsideTheRangeAreRejectedBeforeAnythingIsQueued) {
    // One above the largest count, 1023; the valid line after it must not be queued either.
    EXPECT_FALSE(Read("1024\nTSavedNote:Value=1\nEndDynamicSerialisation\n"));
    EXPECT_FALSE(Read("-1\nEndDynamicSerialisation\n"));
    EXPECT_FALSE(Read("many\nEndDynamicSerialisation\n"));
    EXPECT_EQ(CountPendingDynamicSerialised(), 0);
    std::string most = "1023\n";
    for (int i = 0; i < 1023; ++i) most += "TSavedNote:Value=1\n";
    EXPECT_TRUE(Read(most + "enddynamicserialisation\n")); // the end line in any case
    EXPECT_EQ(CountPendingDynamicSerialised(), 1023);
}

TEST_F(GameTaskTest, MissingEndLineFailsAfterQueueing) {
    EXPECT_FALSE(Read("1\nTSavedNote:Value=5\nSomethingElse\n"));
    // A false result does not mean an empty queue: the entry read before the bad end line stays.
    EXPECT_EQ(CountPendingDynamicSerialised(), 1);
    CreateDynamicSerialisedTasks();
    EXPECT_EQ(g_Created, (std::vector<int>{5}));
}

TEST_F(GameTaskTest, OnlySavedTaskClassesAreMadeFromALine) {
    // TStranger is a registered class with the wrong base, TNoSuchClass is no class at all; both
    // lines are skipped and Read still succeeds.
    EXPECT_TRUE(Read("3\nTStranger:\nTNoSuchClass:Value=1\nTSavedNote:Value=9\nEndDynamicSerialisation\n"));
    CreateDynamicSerialisedTasks();
    EXPECT_EQ(g_StrangersMade, 0);
    EXPECT_EQ(g_Created, (std::vector<int>{9})); // the bad lines do not stop the others
}

} // namespace

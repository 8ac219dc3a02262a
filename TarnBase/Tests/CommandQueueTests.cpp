/*
 * Follows commands through a TCommandQueue by the log they write, covering its fixed capacity,
 * undo and redo, and the deletion of commands it drops. The queue owns what DoCommand receives and
 * deletes it, so the log must outlive the queue.
 */
#include "TarnBase/General/CommandQueue.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each command writes what happens to it into one shared log: "+A" executed,
// "-A" undone, "~A" deleted.
struct TLoggedCommand : TCommand {
    TLoggedCommand(char name, std::string* log) : mName(name), mLog(log) {}
    ~TLoggedCommand() override { *mLog += std::string("~") + mName; }
    void Execute() override { *mLog += std::string("+") + mName; }
    void UnExecute() override { *mLog += std::string("-") + mName; }
    char mName;
    std::string* mLog;
};

} // namespace

TEST(TCommandQueue, KeepsTheNewestCommandsUpToItsCapacity) {
    std::string log;
    {
        TCommandQueue queue(3);
        for (char name : {'A', 'B', 'C', 'D'}) queue.DoCommand(new TLoggedCommand(name, &log));
        // A full queue deletes its oldest command before it runs the new one, so ~A comes ahead of
        // +D.
        EXPECT_EQ(log, "+A+B+C~A+D");
        EXPECT_EQ(queue.NumCommandsToUndo(), 3);

        log.clear();
        for (int i = 0; i < 4; ++i) queue.Undo(); // the fourth finds nothing
        EXPECT_EQ(log, "-D-C-B");                 // so the queue held B, C, D
        EXPECT_EQ(queue.NumCommandsToRedo(), 3);
        for (int i = 0; i < 4; ++i) queue.Redo();
        EXPECT_EQ(log, "-D-C-B+B+C+D");
        log.clear();
    }
    EXPECT_EQ(log, "~B~C~D");
}

TEST(TCommandQueue, NewCommandDropsTheRedoHistory) {
    std::string log;
    TCommandQueue queue(3);
    queue.Undo();
    queue.Redo(); // nothing to do either way
    for (char name : {'A', 'B', 'C', 'D'}) queue.DoCommand(new TLoggedCommand(name, &log));
    queue.Undo();
    queue.Undo();
    log.clear();
    queue.DoCommand(new TLoggedCommand('E', &log));
    // The queue held B, C and D, and two undos left only B done. C and D are deleted without being
    // run again.
    EXPECT_EQ(log, "~C~D+E");
    EXPECT_EQ(queue.NumCommandsToUndo(), 2);
    EXPECT_EQ(queue.NumCommandsToRedo(), 0);
    log.clear();
    queue.Undo();
    queue.Undo();
    EXPECT_EQ(log, "-E-B");
    log.clear();
    queue.Clear();
    // Clear deletes undone commands as well, oldest first, and does not undo them again.
    EXPECT_EQ(log, "~B~E");
    EXPECT_EQ(queue.NumCommandsToRedo(), 0);
}

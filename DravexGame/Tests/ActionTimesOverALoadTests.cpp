// The times of a character's actions over a save of the level and a load as
// a later run of the program reads it (its game timer starts again at 0),
// with frames of a thirtieth of a second whose times fall between whole
// milliseconds: the action ends in the frame the played-on one does.
#include "DravexGame/Characters/Minion.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Tests/LevelSaveTestSupport.h"
#include "DravexGame/Tests/MinionTestSupport.h"

#include <fstream>
#include <string>

namespace {

using namespace minionstest;

constexpr uint32_t kWorker = 88406;
constexpr double kStep = 0.033333;

class ActionTimesOverALoadTest : public TMinionFixture {
protected:
    void SetUp() override {
        TMinionFixture::SetUp();
        ASSERT_EQ(mFiles.LoadFloor(16, 16), 0) << mFiles.Debug();
        mSessionLocal = GetGameSession()->GetLocalPlayer(); // the load made the players anew
        AddMinionDescription(kWorker, "Basic");
    }
    // Frames of the minion until its queue is empty; the number played.
    int FramesUntilIdle(uint32_t id, int count) {
        int frame = 0;
        for (; frame < count; ++frame) {
            auto* minion = dynamic_cast<TEntMinion*>(FindEntity(id));
            if (!minion || !minion->HasActions()) break;
            mClock.Step(kStep);
            minion->Process();
        }
        return frame;
    }
    // The text of the minion's action queue in the level file.
    static std::string QueueText(const std::string& level) {
        const size_t from = level.find("EntityActionQueue\nEntityActionType=");
        return from == std::string::npos ? "" : level.substr(from, level.find("EndEntityActionQueue", from) - from);
    }
    levelsave::TLevelFiles mFiles;
};

// A wait saved a frame after it started keeps a start 33.333 ms back; the
// whole milliseconds alone start it 333 microseconds later. A wait of
// 1033 ms that the played-on frame passes by 323 microseconds then ends a
// frame late; one of 999.995 ms, cut to 999, ends a frame early. Each is
// loaded from this save, from one without the exact keys (an older one,
// which loads as before), and the loaded save saved again is the same.
TEST_F(ActionTimesOverALoadTest, AWaitEndsOverALoadInTheFrameThePlayedOnOneDoes) {
    const struct {
        int64_t mMicroseconds;
        const char* mSaved;
        int mOlderLate; // frames the older save ends after the played-on one
    } waits[] = {{1033000, "Duration=1033\nStartTimeDiff=-33\nStartTime=0.033333\n", 1},
                 {999995, "Duration=999\nExactDuration=0.999995\nStartTimeDiff=-33\nStartTime=0.033333\n", -1}};
    for (const auto& wait : waits) {
        SCOPED_TRACE(wait.mMicroseconds);
        TEntMinion* minion = AddMinion(kWorker, mSessionLocal, GetWorldGrid().GetTile(8, 8)->mCentre);
        const uint32_t id = minion->GetEntityID();
        minion->QueueAction(new TCEntityActionWait(TTime(wait.mMicroseconds)), 0);
        mClock.Step(kStep);
        minion->Process();
        ASSERT_TRUE(minion->HasActions());
        ASSERT_EQ(worldtest::SaveLayout("Saves/Wait"), 0) << mFiles.Debug();
        const std::string saved = mFiles.Saved("Wait");
        const std::string queue = QueueText(saved);
        ASSERT_NE(queue.find(wait.mSaved), std::string::npos) << queue;
        const int played = FramesUntilIdle(id, 100);
        ASSERT_LT(played, 100);

        std::string older = saved;
        for (const char* key : {"ExactDuration=", "StartTime="}) {
            const size_t at = older.find(std::string("\n") + key);
            if (at != std::string::npos) older.erase(at + 1, older.find('\n', at + 1) - at);
        }
        const struct {
            const char* mWhat;
            const std::string& mText;
            int mFrames;
        } cases[] = {{"this save", saved, played}, {"an older save", older, played + wait.mOlderLate}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.mWhat);
            std::ofstream(mFiles.Layouts() / "Saves" / "Wait.lay", std::ios::binary) << c.mText;
            GetGameTimer().SetTime(TTime::Zero);
            GetGameTimer().ResetFrame();
            GetGameTimer().Update();
            ASSERT_EQ(worldtest::LoadLayout("Saves/Wait"), 0) << mFiles.Debug();
            mSessionLocal = GetGameSession()->GetLocalPlayer();
            ASSERT_EQ(worldtest::SaveLayout("Saves/Again"), 0) << mFiles.Debug();
            EXPECT_EQ(QueueText(mFiles.Saved("Again")), QueueText(c.mText));
            EXPECT_EQ(FramesUntilIdle(id, 100), c.mFrames);
        }
        if (TEntity* loaded = FindEntity(id)) loaded->Destroy();
    }
}

} // namespace

// The times of a character's actions over a save of the level and a load as
// a later run of the program reads it (its game timer starts again at 0),
// with frames of a thirtieth of a second whose times fall between whole
// milliseconds: the action ends in the frame the played-on one does. So
// does a disloyal minion's next roll to desert.
#include "DravexGame/Characters/CharacterScales.h"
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
    // Loads the level text as a later run of the program would.
    void LoadAsALaterRun(const std::string& text) {
        std::ofstream(mFiles.Layouts() / "Saves" / "Loaded.lay", std::ios::binary) << text;
        GetGameTimer().SetTime(TTime::Zero);
        GetGameTimer().ResetFrame();
        GetGameTimer().Update();
        ASSERT_EQ(worldtest::LoadLayout("Saves/Loaded"), 0) << mFiles.Debug();
        mSessionLocal = GetGameSession()->GetLocalPlayer();
    }
    // Frames of the minion's roll to desert until it rolls: the number
    // played.
    int FramesUntilDesertionRoll(uint32_t id, int count) {
        for (int frame = 0; frame < count; ++frame) {
            auto* minion = dynamic_cast<TEntMinion*>(FindEntity(id));
            if (!minion) return -1;
            const TTime before = minion->GetLastDesertionRoll();
            minion->WantsToDesert();
            if (minion->GetLastDesertionRoll() != before) return frame;
            mClock.Step(kStep);
        }
        return count;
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

// A disloyal minion rolls to desert once every 30 seconds. Saved 601 frames
// (20.033133 s) after its roll, the loaded minion rolls 300 frames on, in
// the frame the played-on one does, and saved again it writes the same
// roll. An older save without the roll waits its 30 seconds from the load.
TEST_F(ActionTimesOverALoadTest, ADisloyalMinionRollsToDesertOverALoadInTheFrameThePlayedOnOneDoes) {
    TEntMinion* minion = AddMinion(kWorker, mSessionLocal, GetWorldGrid().GetTile(8, 8)->mCentre);
    const uint32_t id = minion->GetEntityID();
    minion->SetScale(kScaleLoyalty, 0.5f);
    mClock.Step(31.0);
    ASSERT_EQ(FramesUntilDesertionRoll(id, 1), 0);
    for (int frame = 0; frame < 601; ++frame) mClock.Step(kStep);
    ASSERT_EQ(worldtest::SaveLayout("Saves/Roll"), 0) << mFiles.Debug();
    const std::string saved = mFiles.Saved("Roll");
    const std::string key = "\nLastDesertionRoll=20.033133\n";
    ASSERT_NE(saved.find(key), std::string::npos) << saved;
    const int played = FramesUntilDesertionRoll(id, 1000);
    ASSERT_EQ(played, 300);

    std::string older = saved;
    older.erase(older.find(key) + 1, key.size() - 1);
    const struct {
        const char* mWhat;
        const std::string& mText;
        const char* mSavedAgain;
        int mFrames;
    } cases[] = {{"this save", saved, key.c_str(), played},
                 {"an older save", older, "\nLastDesertionRoll=0.000000\n", 901}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mWhat);
        LoadAsALaterRun(c.mText);
        auto* loaded = dynamic_cast<TEntMinion*>(FindEntity(id));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetScale(kScaleLoyalty), 0.5f);
        ASSERT_EQ(worldtest::SaveLayout("Saves/Again"), 0) << mFiles.Debug();
        const std::string again = mFiles.Saved("Again");
        EXPECT_NE(again.find(c.mSavedAgain), std::string::npos) << again;
        EXPECT_EQ(FramesUntilDesertionRoll(id, 1000), c.mFrames);
    }
}

} // namespace

// The entity-action queue: starting, stopping and clearing by protection
// level, processing, the factory table and the queue's record.
#include "DravexGame/Characters/AgentEntityActions.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Tests/CharacterTestSupport.h"

#include "DravexGame/World/WorldLayout.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace chartest;

// Writes every call into a shared log; finishes after a number of updates.
class TLogAction : public TCEntityAction {
public:
    // The log is held by reference and must outlive the action. The default of 1000 updates means
    // that an action does not finish by itself within a test, so only short counts are passed on
    // purpose.
    TLogAction(std::vector<std::string>& log, const char* name, int updates = 1000)
        : mLog(log), mName(name), mUpdates(updates) {}
    // The destructor writes too, so the log shows when the queue deletes an action and not only
    // when it stops it.
    ~TLogAction() override { mLog.push_back(mName + ".gone"); }
    int32_t GetType() const override { return 99; }
    void Start() override { mLog.push_back(mName + ".start"); }
    void Stop() override { mLog.push_back(mName + ".stop"); }
    bool Update() override {
        mLog.push_back(mName + ".update");
        // Counts down before comparing: with 1 the first Update finishes, while with 2 the first
        // returns false and the second true.
        return --mUpdates <= 0;
    }
    TString GetDebugString() const override { return TString(mName.c_str()); }

private:
    std::vector<std::string>& mLog;
    std::string mName;
    int mUpdates;
};

class CharacterActionQueueTest : public testing::Test {
protected:
    // Returns a bare pointer because the queue takes ownership and deletes the action itself. A
    // test must not delete it or use it after it has left the queue.
    TLogAction* Make(const char* name, int updates = 1000) { return new TLogAction(mLog, name, updates); }
    // Lists the entries from the head backwards, so a test can compare the order apart from what
    // the log says about calls.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (TCEntityAction* action : mQueue.GetActions()) names.push_back(action->GetDebugString().GetData());
        return names;
    }
    // Declared before the queue and so destroyed after it: an action deleted along with the queue
    // can still write its last entry.
    std::vector<std::string> mLog;
    // There is no owner. The logging actions never ask for one, which lets the queue be tested
    // without a character.
    TCEntityActionQueue mQueue{nullptr};
};

TEST_F(CharacterActionQueueTest, AddStartsOnlyOnAnEmptyQueue) {
    mQueue.Add(Make("a"), 0);
    mQueue.Add(Make("b"), 0);
    EXPECT_EQ(mLog, (std::vector<std::string>{"a.start"}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(CharacterActionQueueTest, AddFirstStopsTheHeadWhichRunsAgainAfterwards) {
    mQueue.Add(Make("a"), 0);
    // Stopping comes before the new head's start. The first action is only displaced: once "b"
    // finishes, it is started a second time and updated within the same Process.
    mQueue.AddFirst(Make("b", 1), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"b", "a"}));
    mQueue.Process();
    EXPECT_EQ(mLog,
              (std::vector<std::string>{"a.start", "a.stop", "b.start", "b.update", "b.gone", "a.start", "a.update"}));
}

TEST_F(CharacterActionQueueTest, AddNextGoesBehindTheHeadUnstarted) {
    // On an empty queue AddNext acts like Add and starts the action. Later calls insert directly
    // behind the head, so "c" overtakes "b".
    mQueue.AddNext(Make("a"), 0);
    mQueue.AddNext(Make("b"), 0);
    mQueue.AddNext(Make("c"), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_EQ(mLog, (std::vector<std::string>{"a.start"}));
}

// The head and the waiting entries are judged by different limits. The head goes when its level is
// not above the level being cleared, while a waiting entry of level 1 already goes at Clear(0).
TEST_F(CharacterActionQueueTest, ClearLevelsKeepProtectedEntries) {
    mQueue.Add(Make("head"), 1);
    mQueue.Add(Make("s0"), 0);
    mQueue.Add(Make("s1"), 1);
    mQueue.Add(Make("s2"), 2);
    mQueue.Add(Make("s3"), 3);
    // Drops the entries written while the queue was filled, so the comparison sees only what Clear
    // does.
    mLog.clear();
    // Head and "s1" both have level 1, yet only the waiting one goes. Entries that never started
    // are deleted without a stop.
    mQueue.Clear(0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"head", "s2", "s3"}));
    EXPECT_EQ(mLog, (std::vector<std::string>{"s0.gone", "s1.gone"})) << "the head is neither stopped nor restarted";

    mLog.clear();
    // Level 1 now reaches the head: it is stopped, then deleted, and only then is the next entry
    // started.
    mQueue.Clear(1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"s2", "s3"}));
    EXPECT_EQ(mLog, (std::vector<std::string>{"head.stop", "head.gone", "s2.start"}));

    mLog.clear();
    // Level 2 empties the queue completely, even of the waiting level 3 entry. Other tests rely on
    // this to reset the queue.
    mQueue.Clear(2);
    EXPECT_FALSE(mQueue.HasActions());
    EXPECT_EQ(mLog, (std::vector<std::string>{"s2.stop", "s2.gone", "s3.gone"}));
}

TEST_F(CharacterActionQueueTest, ClearOfAnUnprotectedHeadStartsTheNewHead) {
    mQueue.Add(Make("head"), 0);
    mQueue.Add(Make("kept"), 2);
    mLog.clear();
    // The new head is started inside Clear itself and does not wait for the next Process.
    mQueue.Clear(0);
    EXPECT_EQ(mLog, (std::vector<std::string>{"head.stop", "head.gone", "kept.start"}));
}

TEST_F(CharacterActionQueueTest, ActionsFinishingAtOnceAllRunInOneProcess) {
    mQueue.Add(Make("a", 1), 0);
    mQueue.Add(Make("b", 1), 0);
    mQueue.Add(Make("c", 2), 0);
    // Each action that finishes makes way for the next within the same call, until one returns
    // false from Update. "c" needs two updates, so it stays as the head after its first.
    mQueue.Process();
    EXPECT_EQ(Names(), (std::vector<std::string>{"c"}));
    EXPECT_EQ(mLog, (std::vector<std::string>{"a.start", "a.update", "a.gone", "b.start", "b.update", "b.gone",
                                              "c.start", "c.update"}));
}

TEST_F(CharacterActionQueueTest, FinishCurrentStopsAndStartsTheNext) {
    // On an empty queue this does nothing, as the log below confirms by beginning with "a.start".
    mQueue.FinishCurrent();
    mQueue.Add(Make("a"), 3);
    mQueue.Add(Make("b"), 0);
    // Finishing ignores protection: the head has level 3 and goes all the same. It gets a stop but
    // no update, and its successor starts at once.
    mQueue.FinishCurrent();
    EXPECT_EQ(mLog, (std::vector<std::string>{"a.start", "a.stop", "a.gone", "b.start"}));
}

// --- Factories ---

// Runs a change of its own queue in its Update (or Start), then finishes.
class TQueueChangingAction : public TLogAction {
public:
    // Hands an update count of 1 to the base, so the action reports itself finished in the same
    // Update that changes the queue. That is the hard case for the queue.
    TQueueChangingAction(std::vector<std::string>& log, const char* name, std::function<void()> change,
                         bool inStart = false)
        : TLogAction(log, name, 1), mChange(std::move(change)), mInStart(inStart) {}
    void Start() override {
        TLogAction::Start();
        // The change comes after the start has been logged, so the entries it causes appear behind
        // it.
        if (mInStart) mChange();
    }
    bool Update() override {
        // The change runs first and the logging afterwards, which touches the action's own
        // members. Had the queue deleted the action during the change, this would be use of freed
        // memory.
        if (!mInStart) mChange();
        return TLogAction::Update();
    }

private:
    std::function<void()> mChange;
    bool mInStart;
};

// What an action does may reach its own queue: the queue is cleared under it
// (its owner left the game), or another action is put first. The action is
// destroyed once it has returned, the queue takes out only an action that
// finished and is still in it, and the new head runs as started.
TEST_F(CharacterActionQueueTest, AnActionThatChangesItsOwnQueueIsTakenOutOnlyOnceItHasReturned) {
    // Clearing from inside Update stops the running action and starts "kept" while the call is
    // still on the stack. "a.update" follows those entries and "a.gone" comes last, so deletion
    // waited for the return. "kept" is not updated in this pass.
    mQueue.Add(new TQueueChangingAction(mLog, "a", [this] { mQueue.Clear(0); }), 0);
    mQueue.Add(Make("kept"), 2);
    mQueue.Process();
    EXPECT_EQ(mLog, (std::vector<std::string>{"a.start", "a.stop", "kept.start", "a.update", "a.gone"}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"kept"}));

    mQueue.Clear(2);
    mLog.clear();
    // Here the running action is pushed back to second place and then reports itself finished. The
    // queue must remove that very action and not whatever is at the head, or "first" would be
    // lost.
    mQueue.Add(new TQueueChangingAction(mLog, "b", [this] { mQueue.AddFirst(Make("first"), 0); }), 0);
    mQueue.Process();
    EXPECT_EQ(Names(), (std::vector<std::string>{"first"})) << "the finished action goes, the new head stays";
    EXPECT_EQ(mLog, (std::vector<std::string>{"b.start", "b.stop", "first.start", "b.update", "b.gone"}));

    mQueue.Clear(2);
    mLog.clear();
    mQueue.Add(Make("c", 1), 0);
    // The change happens in Start, which Process calls after "c" has finished. The queue is empty
    // when Start returns, so there is no "d.update", and "d" is deleted only after its Start is
    // over.
    mQueue.Add(new TQueueChangingAction(
                   mLog, "d", [this] { mQueue.Clear(2); }, true),
               0);
    mQueue.Process();
    EXPECT_EQ(Names(), (std::vector<std::string>{}));
    EXPECT_EQ(mLog, (std::vector<std::string>{"c.start", "c.update", "c.gone", "d.start", "d.stop", "d.gone"}));
}

TEST(CharacterActionFactories, EveryTypeHasOneFactoryBuildingItsClass) {
    for (int32_t type = 0; type < kEntityActionTypeCount; ++type) {
        TCEntityAction* action = CreateEntityAction(type);
        // Asserts and does not merely expect, because the lines below use the pointer.
        ASSERT_NE(action, nullptr) << type;
        EXPECT_EQ(action->GetType(), type);
        // A fresh action has the lowest protection and no owner; both are set only afterwards,
        // when it is queued.
        EXPECT_EQ(action->GetEntityActionState(), 0);
        EXPECT_EQ(action->GetOwner(), nullptr);
        delete action;
    }
    // The valid types run from 0 to the count minus 1. Values just outside either end give null
    // and do not reach a neighbouring factory.
    EXPECT_EQ(CreateEntityAction(kEntityActionTypeCount), nullptr);
    EXPECT_EQ(CreateEntityAction(-1), nullptr);
}

// Constructing a factory enters it in the table, which is all that the test needs, so Create
// builds nothing.
class TTestFactory : public TCEntityActionFactory {
public:
    explicit TTestFactory(int32_t type) : TCEntityActionFactory(type) {}
    TCEntityAction* Create() override { return nullptr; }
};

TEST(CharacterActionFactories, UnregisteringRemovesThatFactoryOnly) {
    int count = TCEntityActionFactoryTable::GetCount();
    // 29 + 64 = 93 shares a bucket with 29 but belongs to no real action. The test needs this id
    // to be free, so a new action type must not take it.
    TCEntityActionFactory* original = TCEntityActionFactoryTable::Find(29 + 64);
    EXPECT_EQ(original, nullptr);
    {
        TTestFactory shared(29 + 64);
        EXPECT_EQ(TCEntityActionFactoryTable::GetCount(), count + 1);
        EXPECT_EQ(TCEntityActionFactoryTable::Find(29 + 64), &shared);
        EXPECT_EQ(TCEntityActionFactoryTable::Find(29)->GetType(), 29) << "one bucket, two ids";
        // Removal must take out this factory alone and leave the real one for 29 in the shared
        // bucket. The second call finds nothing and must not lower the count again.
        TCEntityActionFactoryTable::Unregister(&shared);
        TCEntityActionFactoryTable::Unregister(&shared);
        EXPECT_EQ(TCEntityActionFactoryTable::GetCount(), count) << "a second removal changes nothing";
        EXPECT_EQ(TCEntityActionFactoryTable::Find(29 + 64), nullptr);
    }
    // Checked once more after the test factory has gone out of scope, since its end must not
    // disturb the table either.
    EXPECT_EQ(TCEntityActionFactoryTable::GetCount(), count);
    EXPECT_NE(TCEntityActionFactoryTable::Find(29), nullptr);
}

// --- Defaults and records ---

class CharacterActionRecordTest : public testing::Test {
protected:
    // Reads a block into the queue and passes the error on. After a successful load the next
    // keyword must be "Next", which shows that the queue consumed its own end line and nothing
    // beyond it. After a failure the reading position says nothing, so it is not checked.
    TError Load(const std::string& block) {
        TError result(kErrOk);
        ReadText(block, [&](TAsciiInFilter& in) {
            result = mQueue.Load(in);
            if (result) {
                EXPECT_EQ(MatchKeyword(&in, 1, "Next"), 0) << "the block ends where it should";
            }
        });
        return result;
    }
    std::string Save() {
        return WriteText([&](TAsciiOutFilter& out) { mQueue.Save(out); });
    }
    void TearDown() override {
        // The queue is emptied before the grid is released, because an action can point at a tile,
        // as the escort does with the last tile it entered. Level 2 also removes entries of level
        // 3.
        mQueue.Clear(2);
        ReleaseWorldGrid();
        ResetKeywordLine();
    }
    TCEntityActionQueue mQueue{nullptr};
};

TEST_F(CharacterActionRecordTest, TypesAreBuiltByTheirFactoriesWithTheirDefaults) {
    // Each record consists of its type line alone, so what is read back below are the values the
    // action was built with. A missing state line is accepted.
    ASSERT_TRUE(Load("EntityActionType=29\nEntityActionType=32\nEntityActionType=13\nEntityActionType=37\n"
                     "EntityActionType=3\nEntityActionType=4\nEntityActionType=30\nEntityActionType=36\n"
                     "EndEntityActionQueue\n"));
    std::vector<TCEntityAction*> actions(mQueue.GetActions().begin(), mQueue.GetActions().end());
    // The indices below follow the order of the types in the text, and most of the casts are
    // unchecked. Text and indices must be changed together.
    ASSERT_EQ(actions.size(), 8u);
    EXPECT_NE(dynamic_cast<TCEntityActionEscortCharacter*>(actions[0]), nullptr);
    EXPECT_FLOAT_EQ(static_cast<TCEntityActionChase*>(actions[1])->GetMinDistance(), 3.0f);
    auto* flag = static_cast<TCEntityActionSetMoveFlag*>(actions[2]);
    EXPECT_EQ(flag->GetMoveFlag(), -1);
    EXPECT_TRUE(flag->GetMoveValue());
    EXPECT_TRUE(static_cast<TCEntityActionEnableBehaviour*>(actions[3])->GetEnableFlag());
    // This is the lowest finite float, compared exactly because it must come through unchanged and
    // not as a rounded height.
    EXPECT_EQ(static_cast<TCEntityActionAnim*>(actions[4])->GetHeight(), -3.4028235e38f);
    EXPECT_EQ(static_cast<TCEntityActionInteract*>(actions[5])->GetSlotIndex(), -1);
    EXPECT_EQ(static_cast<TCEntityActionImprisoned*>(actions[6])->GetTimer(), 0.0f);
    EXPECT_EQ(static_cast<TCEntityActionTeleportToPosition*>(actions[7])->GetOrientation().w, 0.0f);
}

TEST_F(CharacterActionRecordTest, ABlockOfOnlyItsEndLeavesTheQueueEmpty) {
    EXPECT_EQ(Load("EndEntityActionQueue\n").GetCode(), kErrOk);
    EXPECT_FALSE(mQueue.HasActions());
    // The end line is written even when there is nothing to save, so a reader can always find the
    // end of the block.
    EXPECT_EQ(Save(), "EndEntityActionQueue\n");
}

TEST_F(CharacterActionRecordTest, AnUnknownTypeFailsTheLoad) {
    // 48 has no factory. The load fails at the type line, and nothing is left in the queue.
    EXPECT_FALSE(Load("EntityActionType=48\nEntityActionState=0\nEndEntityActionQueue\n"));
    EXPECT_FALSE(mQueue.HasActions());
}

TEST_F(CharacterActionRecordTest, EveryTypeSavesAndLoadsToTheSameText) {
    GetWorldGrid().CreateGrid(4, 4);
    for (int32_t type = 0; type < kEntityActionTypeCount; ++type) {
        TCEntityAction* action = CreateEntityAction(type);
        // The remainder spreads the types over the protection levels 0 to 3, so each level goes
        // through the record.
        mQueue.Add(action, type % 4);
    }
    std::string first = Save();
    // Loading starts from an empty queue; otherwise the count and the second text would contain
    // the old actions as well.
    mQueue.Clear(2);
    ASSERT_TRUE(Load(first));
    EXPECT_EQ(mQueue.GetCount(), kEntityActionTypeCount);
    EXPECT_EQ(Save(), first);
}

TEST_F(CharacterActionRecordTest, ValuesOfTheKeysComeBack) {
    GetWorldGrid().CreateGrid(4, 4);
    // The numbers are written with six decimals because the saved text is compared character by
    // character. A new key in any of these records has to be added here in the order in which it
    // is saved.
    const std::string block =
        "EntityActionType=29\nEntityActionState=2\nEntityActionCreationInfo=ignored\nDestination=1.000000,2.000000,0."
        "000000\n"
        "LastTileEntered=3,1\nWaypoint=1.000000,1.000000,0.000000\nWaypoint=2.000000,2.000000,0.000000\n"
        "EntityActionType=28\nEntityActionState=0\nAmount=5.500000\nScale=Smarts\n"
        "EntityActionType=34\nEntityActionState=0\nAccessLevel=2\n"
        "EndEntityActionQueue\n";
    ASSERT_TRUE(Load(block));
    auto* escort = static_cast<TCEntityActionEscortCharacter*>(mQueue.GetCurrent());
    EXPECT_EQ(escort->GetEntityActionState(), 2);
    // The tile is saved as grid indices and turned back into a pointer on loading, so the grid
    // must exist before Load.
    EXPECT_EQ(escort->GetLastTileEntered(), GetWorldGrid().GetTile(3, 1));
    EXPECT_EQ(escort->GetWaypoints().size(), 2u);
    EXPECT_EQ(static_cast<TCEntityActionDamageEntity*>(mQueue.FindActionOfType(28))->GetScale(), 2);
    std::string expected = block;
    // The creation info is accepted on reading but not written again, so its line is taken out of
    // the expected text; 33 is its length with the line break.
    expected.replace(expected.find("EntityActionCreationInfo=ignored\n"), 33, "");
    // An escort read without the captive's own level saves it as none.
    expected.insert(expected.find("EntityActionType=28"), "SavedAccessLevel=-1\n");
    EXPECT_EQ(Save(), expected);
}

TEST_F(CharacterActionRecordTest, BadValuesFailTheLoad) {
    GetWorldGrid().CreateGrid(4, 4);
    // Level 2 loads in the test above, so 3 is the first value beyond the upper end, and -1 below
    // is the first under the lower one.
    EXPECT_FALSE(Load("EntityActionType=34\nAccessLevel=3\nEndEntityActionQueue\n"));
    // Empties the queue whatever the failed load left in it, so the next case does not depend on
    // this one.
    mQueue.Clear(2);
    EXPECT_FALSE(Load("EntityActionType=34\nAccessLevel=-1\nEndEntityActionQueue\n"));
    mQueue.Clear(2);
    // On a grid of 4 by 4 the tile indices run from 0 to 3, so 4 is just outside. The next case
    // tries the negative side.
    EXPECT_FALSE(Load("EntityActionType=29\nLastTileEntered=4,0\nEndEntityActionQueue\n"));
    mQueue.Clear(2);
    EXPECT_FALSE(Load("EntityActionType=29\nLastTileEntered=-1,2\nEndEntityActionQueue\n"));
    mQueue.Clear(2);
    EXPECT_FALSE(Load("EntityActionType=34\nAccessLevel=7\nEntityActionType=12\nEndEntityActionQueue\n"))
        << "a refused value is not hidden by the actions after it";
}

} // namespace

// The avatar, the test dummy, the animal, the plaything and the character
// overlay text.
#include "DravexGame/WorldMap/IslandTransfer.h"
#include "DravexGame/WorldMap/LawAgency.h"
#include "DravexGame/AI/Minion/Orders/CheerOrder.h"
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Characters/Creatures.h"
#include "DravexGame/Characters/Dravex.h"
#include "DravexGame/Characters/GloatComboIndicator.h"
#include "DravexGame/Characters/CrawlActions.h"
#include "DravexGame/Characters/DepotActions.h"
#include "DravexGame/Characters/MovementActions.h"
#include "DravexGame/Entities/Depot.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Characters/GameRandom.h"
#include "DravexGame/Characters/InteractionActions.h"
#include "DravexGame/Entities/HoldingCell.h"
#include "DravexGame/Entities/StrongRoom.h"
#include "DravexGame/GUI/EntityActions.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/Dialogs/MessageBoxes.h"
#include "DravexGame/GUI/GameGuiController.h"
#include "DravexGame/GUI/TransientDialogs.h"
#include "TarnGUI/Framework/GuiMessage.h"
#include "DravexGame/AI/AreaEffect.h"
#include "DravexGame/World/AccessSets.h"
#include "DravexGame/Tests/SpriteLayerTestSupport.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/WorldLayout.h"
#include "Middleware/TarnGraphics/ImageSet.h"
#include "Middleware/TarnGraphics/TwoStageSprite.h"
#include "DravexGame/Tests/CharacterTestSupport.h"
#include "DravexGame/Tests/ATNTestSupport.h"
#include "DravexGame/Scripts/ATNAgent.h"
#include "MinionTestSupport.h"

#include <cmath>
#include <functional>
#include <set>

namespace {

using namespace minionstest;

// Drives the avatar, the test dummy, the animal, the plaything and the gloat indicator by hand: a
// test loads a short text record to force a state, steps the clock, runs Process and reads back
// scales, queued actions or the saved record. AvatarTest makes entities from description text,
// AvatarClickTest adds a bare grid, and AvatarBaseTest adds walkable floor, rooms and depots on
// top. PlaythingGestureTest lays its own smaller floor and names the avatar to the local player.
// The debug switches, the escape chance, the camera and the GUI controller are globals, so a test
// that changes one sets it again before it ends.
constexpr uint32_t kAvatarDescription = 160;
constexpr uint32_t kAgentDescription = 161;
// With the scales starting at 100, an expected value below can be read as 100 plus or minus the
// change under test.
const char* const kFullScales = "Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n";

class AvatarTest : public TMinionFixture {
protected:
    // Registers the description as well as making the avatar, so a later Make(kAvatarDescription)
    // in the same test depends on this having run. The avatar joins the game without a player;
    // tests that need one link it themselves.
    TEntDravex* AddAvatar(const TVector3& position = TVector3(1.0f, 1.0f, 0.0f)) {
        AddDescription(kAvatarDescription, "Dravex", kFullScales);
        auto* avatar = dynamic_cast<TEntDravex*>(Make(kAvatarDescription, position));
        EXPECT_NE(avatar, nullptr);
        avatar->AddToGame(nullptr);
        return avatar;
    }
    // The agent is created but not added to the game; tests that need it there do that themselves.
    // The 10 in NotorietyFromGloat is the base of the payments checked later, such as 11 for a
    // combo of 3.
    TEntAgent* AddAgent() {
        AddDescription(kAgentDescription, "Agent", std::string(kFullScales) + "NotorietyFromGloat=10\n");
        return dynamic_cast<TEntAgent*>(Make(kAgentDescription));
    }
};

TEST_F(AvatarTest, OnlyHealthTakesHarm) {
    TEntDravex* avatar = AddAvatar();
    avatar->TakeDamage(10.0f, kScaleSmarts, nullptr, false);
    avatar->TakeDamage(5.0f, kScaleLoyalty, nullptr, false);
    // The loss is measured from the two scales, 2 x 100 minus what is left, instead of being taken
    // as 10 + 5. The test therefore holds even if damage is scaled on its way in. Process must
    // then refill both scales and take the same total from Health.
    float lost = 200.0f - avatar->GetScale(kScaleSmarts) - avatar->GetScale(kScaleLoyalty);
    ASSERT_GT(lost, 0.0f);
    avatar->Process();
    EXPECT_EQ(avatar->GetScale(kScaleSmarts), 100.0f);
    EXPECT_EQ(avatar->GetScale(kScaleLoyalty), 100.0f);
    EXPECT_FLOAT_EQ(avatar->GetScale(kScaleHealth), 100.0f - lost);
}

TEST_F(AvatarTest, AnAvatarOfLoyalWorkersScalesItsMinionsLoyaltyChanges) {
    // Registered here and not through AddAvatar, because this avatar needs the bonus keys and a
    // player. The minion is given the same player, whose Dravex ID names the avatar.
    AddDescription(kAvatarDescription, "Dravex",
                   std::string(kFullScales) + "BonusAbilityType=LoyalWorkers\nBonusAbilityModifier=25\n");
    TPlayer* player = MakeLocalPlayer();
    auto* avatar = dynamic_cast<TEntDravex*>(Make(kAvatarDescription));
    avatar->AddToGame(player);
    player->SetDravexEntityID(avatar->GetEntityID());
    AddMinionDescription(100, "Basic");
    TEntMinion* minion = AddMinion(100, player);
    minion->SetScale(kScaleLoyalty, 50.0f);
    minion->AdjustAttribute(kScaleLoyalty, -10.0f);
    // The 25 % modifier softens a loss and enlarges a gain. The loss is 10 x 0.75 = 7.5, so 50
    // becomes 42.5; the gain is 10 x 1.25 = 12.5, so 42.5 becomes 55.
    EXPECT_FLOAT_EQ(minion->GetScale(kScaleLoyalty), 42.5f);
    minion->AdjustAttribute(kScaleLoyalty, 10.0f);
    EXPECT_FLOAT_EQ(minion->GetScale(kScaleLoyalty), 55.0f);
    minion->AdjustAttribute(kScaleSmarts, -10.0f);
    EXPECT_FLOAT_EQ(minion->GetScale(kScaleSmarts), 90.0f) << "only loyalty";
}

TEST_F(AvatarTest, EveryIncapacitationButRemovalIsDeath) {
    TEntDravex* avatar = AddAvatar();
    // Empties the event list of whatever creating the avatar sent, so the count below covers the
    // two incapacitations alone.
    TakeEvents();
    // Two different scales are used in a row. The death must be announced once, not twice, and be
    // recorded against Health whichever scale was named.
    avatar->Incapacitate(kScaleSmarts);
    avatar->Incapacitate(kScaleAttention);
    auto events = TakeEvents();
    EXPECT_EQ(std::count(events.begin(), events.end(), "EVENT_DRAVEX_DEAD"), 1);
    EXPECT_EQ(avatar->GetScale(kScaleHealth), 0.0f);
    EXPECT_EQ(avatar->GetIncapacitatingScale(), kScaleHealth);

    TEntDravex* other = dynamic_cast<TEntDravex*>(Make(kAvatarDescription));
    // A forced incapacitation stands for removal, not death. It runs on a second avatar because
    // the first is already dead and could not show the difference.
    other->Incapacitate(kIncapacitatedForced);
    events = TakeEvents();
    EXPECT_EQ(std::count(events.begin(), events.end(), "EVENT_DRAVEX_DEAD"), 0);
}

TEST_F(AvatarTest, GloatEscapeChanceAndComboNotoriety) {
    TEntDravex* avatar = AddAvatar();
    TEntAgent* agent = AddAgent();
    agent->SetScale(kScaleSmarts, 50.0f);
    avatar->SetGloatTarget(agent);
    // A record with a single key changes just the combo. The target set above has to survive the
    // load, since the mechanics below act on it.
    chartest::ReadText("GloatCombo=1\n", [&](TAsciiInFilter& in) { avatar->Load(in); });
    EXPECT_FLOAT_EQ(avatar->GetEscapeChance(), 25.0f);
    // Each step of the combo after the first adds 5 %: a combo of 3 gives (1 + 2 x 0.05) x 10 =
    // 11, and a combo of 1 gives the plain 10.
    EXPECT_EQ(avatar->GetComboNotoriety(3), 11);
    EXPECT_EQ(avatar->GetComboNotoriety(1), 10);

    // A chance of 100 % or more always lets the target escape; a negative
    // one always opens the combo window.
    GloatComboEscapeChance = -1000.0f;
    avatar->ApplyGloatMechanics();
    EXPECT_EQ(avatar->GetGloatState(), kGloatComboWindow);
    EXPECT_EQ(avatar->GetGloatTimeout(), 2.0f);
    GloatComboEscapeChance = 1000.0f;
    avatar->ApplyGloatMechanics();
    EXPECT_EQ(avatar->GetGloatTarget(), nullptr);
    EXPECT_NE(agent->GetAgentFlags() & kAgentEscapeSucceeded, 0u);
    // The chance is a global shared by the tests, so it goes back to 10 here. Left at 1000, a
    // later gloat in the same run would always let its target escape.
    GloatComboEscapeChance = 10.0f;
}

TEST_F(AvatarTest, AClosingComboWindowPaysTheAgencyAndAnEscapePaysNothing) {
    TEntDravex* avatar = AddAvatar();
    TEntAgent* agent = AddAgent();
    AddDescription(192, "LawAgency");
    AddDescription(193, "AgentGroup");
    auto* group = dynamic_cast<TEntAgentGroup*>(Make(193));
    ASSERT_NE(group, nullptr);
    group->AddToGame(nullptr);
    auto* agency = dynamic_cast<TEntLawAgency*>(Make(192));
    // Notoriety reaches the agency through the group: the agent is a member and the group names
    // the agency. Without either link the payment below would have nowhere to go.
    group->SetAgency(agency);
    group->AddMember(agent);

    avatar->SetGloatTarget(agent);
    // State 2 is the combo window. Clearing the target while it is open closes the window, and
    // that is what pays the agency.
    chartest::ReadText("GloatState=2\nGloatCombo=3\n", [&](TAsciiInFilter& in) { avatar->Load(in); });
    avatar->SetGloatTarget(nullptr);
    EXPECT_EQ(agency->GetNotorietyLevel(), 11) << "trunc((1 + 2 x 5 %) x 10)";

    avatar->SetGloatTarget(agent);
    TEntAgent* comrade = AddAgent();
    group->AddMember(comrade);
    // The modifier is read before the escape because the check is on the change of 1, not on an
    // absolute value. It is read from the comrade, not the escaping agent, to show that the effect
    // spreads over the group.
    const float threat = comrade->GetModifier(2);
    // State 1 is the gloat itself, before the window opens. An escape rolled here ends the combo
    // unpaid, so the agency stays at the 11 it already had.
    chartest::ReadText("GloatState=1\nGloatCombo=3\n", [&](TAsciiInFilter& in) { avatar->Load(in); });
    GloatComboEscapeChance = 1000.0f;
    avatar->ApplyGloatMechanics();
    GloatComboEscapeChance = 10.0f;
    EXPECT_FLOAT_EQ(comrade->GetModifier(2), threat + 1.0f) << "the whole group thinks the base more dangerous";
    EXPECT_EQ(avatar->GetGloatTarget(), nullptr) << "it escaped";
    EXPECT_EQ(agency->GetNotorietyLevel(), 11);
    // Unlinks the agency before the fixture is torn down, so the group no longer points at it by
    // then.
    group->SetAgency(nullptr);
}

TEST_F(AvatarTest, TheRecordRunsFromCheerOrderToMurderPosition) {
    TEntDravex* avatar = AddAvatar();
    // The avatar is new and was never loaded, which is why MoveToAlliedSquare is in its record.
    // IdealPosition shows the place it was created at, (1, 1, 0).
    std::string text = chartest::WriteText([&](TAsciiOutFilter& out) { avatar->Save(out); });
    EXPECT_NE(text.find("-----\nGloatState=0\nGloatCombo=0\nGloatTimeout=0.000000\nMoveToAlliedSquare\n"
                        "IdealPosition=1.000000,1.000000,0.000000\nMurderPosition=0.000000,0.000000,0.000000\n"),
              std::string::npos)
        << text;

    auto* loaded = dynamic_cast<TEntDravex*>(Make(kAvatarDescription, TVector3(4.0f, 5.0f, 0.0f)));
    // What this record leaves out matters as much as what it holds: a loaded avatar without
    // MoveToAlliedSquare must have that flag off, although a new one has it on.
    chartest::ReadText("BoredomTimer=3\nGloatState=2\nGloatCombo=3\nTemporaryMove\nTortureToWitness=99\n",
                       [&](TAsciiInFilter& in) { loaded->Load(in); });
    EXPECT_EQ(loaded->GetGloatState(), kGloatComboWindow) << "BoredomTimer is skipped";
    EXPECT_EQ(loaded->GetGloatCombo(), 3);
    EXPECT_TRUE(loaded->GetTemporaryMove());
    EXPECT_FALSE(loaded->GetMoveToAlliedSquare());
    // The record gives no ideal position, so the avatar takes the place where it stands, with x =
    // 4.
    EXPECT_EQ(loaded->GetIdealPosition().x, 4.0f);

    // The order follows a real load: the record first, then joining the game, then PostLoad, and
    // only then a frame.
    loaded->AddToGame(nullptr);
    loaded->PostLoad();
    loaded->Process();
    EXPECT_EQ(loaded->FindActionOfType(kActionMoveTo), nullptr) << "without MoveToAlliedSquare the avatar stays put";
    EXPECT_FALSE(loaded->GetTemporaryMove()) << "the first idle frame clears it";
    EXPECT_TRUE(loaded->GetTortureToWitness().empty()) << "a torture object that names nothing is forgotten";
}

// The avatar's click commands, on an open grid.
class AvatarClickTest : public AvatarTest {
protected:
    // The grid is laid after the base fixture is up, and TearDown runs the reverse order: the base
    // first, then the grid. Entities of a test thus have their grid for as long as the base
    // fixture keeps them.
    void SetUp() override {
        AvatarTest::SetUp();
        GetWorldGrid().CreateGrid(16, 16);
    }
    void TearDown() override {
        AvatarTest::TearDown();
        ReleaseWorldGrid();
    }
    // Description 100 is registered only when it is not there yet, so a test can call this more
    // than once or bring its own version. The minion has no player.
    TEntMinion* AddWorker() {
        if (!FindEntityDescription(100)) AddMinionDescription(100, "Basic");
        return AddMinion(100, nullptr, TVector3(5.0f, 5.0f, 0.0f));
    }
};

TEST_F(AvatarClickTest, TheCommandFollowsTheTargetAndTheAvatarsState) {
    TEntDravex* avatar = AddAvatar();
    TEntMinion* worker = AddWorker();
    TEntAgent* agent = AddAgent();
    // The flags are independent. The first says whether the command does anything, the second
    // whether it can be used: a click on an agent does nothing yet counts as enabled, while a
    // click on a minion during a gloat offers the murder but greyed out.
    struct Case {
        const char* what;
        TEntity* target;
        const char* record; // loaded into the avatar first
        bool murders, enabled;
    } cases[] = {
        {"a working minion", worker, "GloatState=0\n", true, true},
        {"while gloating", worker, "GloatState=1\n", true, false},
        {"with a murder ready", worker, "GloatState=3\n", true, false},
        {"in the combo window", worker, "GloatState=2\n", true, true},
        {"an agent", agent, "GloatState=0\n", false, true},
        {"nothing", nullptr, "GloatState=0\n", false, true},
    };
    for (const Case& c : cases) {
        // Each record holds just GloatState, so one avatar can be put through the cases in turn
        // without being made anew.
        chartest::ReadText(c.record, [&](TAsciiInFilter& in) { avatar->Load(in); });
        TContextAction action = avatar->GetContextAction(c.target);
        EXPECT_EQ(!action.DoesNothing(), c.murders) << c.what;
        EXPECT_EQ(action.mEnabled, c.enabled) << c.what;
    }
    // Back to the idle state, in which the first case was enabled. The minion's switched-off
    // behaviour is then the one thing that can disable the command.
    chartest::ReadText("GloatState=0\n", [&](TAsciiInFilter& in) { avatar->Load(in); });
    worker->DisableBehaviour();
    EXPECT_FALSE(avatar->GetContextAction(worker).mEnabled) << "a minion whose behaviour is off";
    worker->EnableBehaviour();
    avatar->Incapacitate(kScaleHealth);
    TContextAction dead = avatar->GetContextAction(worker);
    EXPECT_TRUE(dead.DoesNothing() && dead.mEnabled) << "a dead avatar does nothing";
}

TEST_F(AvatarClickTest, MurderHoldsTheVictimUntilTheAvatarsActionsAreCleared) {
    TEntDravex* avatar = AddAvatar();
    TEntMinion* worker = AddWorker();
    TContextAction action = avatar->GetContextAction(worker);
    // Running the command takes hold of the victim at once, before a frame is processed: it is
    // recorded and its behaviour is switched off. Clearing the avatar's actions has to undo both,
    // or the minion would stay idle for good.
    ASSERT_TRUE(action.Run(avatar, worker));
    EXPECT_EQ(avatar->GetMurderVictim(), worker);
    EXPECT_FALSE(worker->IsBehaviourEnabled());
    avatar->ClearActions(0);
    EXPECT_EQ(avatar->GetMurderVictim(), nullptr);
    EXPECT_TRUE(worker->IsBehaviourEnabled()) << "a released victim works again";
}

TEST_F(AvatarClickTest, ARememberedClickRunsOnceWhenTheAvatarIsFree) {
    TEntDravex* avatar = AddAvatar();
    TEntMinion* worker = AddWorker();
    // The remembered click is stored as the entity ID of its target, so the minion must exist
    // before the record is read.
    std::string record = "QueuedDirectControlOrder=" + std::to_string(worker->GetEntityID()) + "\n";
    chartest::ReadText(record.c_str(), [&](TAsciiInFilter& in) { avatar->Load(in); });
    avatar->PostLoad();
    avatar->Process();
    EXPECT_EQ(avatar->GetMurderVictim(), worker) << "the remembered click murders the minion";
    // A click that has run must be gone from the record too, or loading a later save would murder
    // again.
    std::string saved = chartest::WriteText([&](TAsciiOutFilter& out) { avatar->Save(out); });
    EXPECT_EQ(saved.find("QueuedDirectControlOrder"), std::string::npos) << "it runs only once";
}

// A game GUI controller for the avatar's questions: the yes/no boxes it
// shows are answered by clicking their buttons.
class TQuestionGui {
public:
    TQuestionGui() { SetGameGuiController(&mController); }
    // The order matters: the open boxes are deleted first, the controller then gets an update
    // while it is still installed, and only after that is the global pointer cleared. The
    // controller is a member, so the pointer must not outlive this object.
    ~TQuestionGui() {
        DeleteTransientDialogs();
        mController.TGuiController::Update();
        SetGameGuiController(nullptr);
    }
    int Open() const { return int(GetTransientDialogs().size()); }
    // Clicks Yes or No of the open box; false when none is open.
    bool Answer(bool yes) {
        if (GetTransientDialogs().empty()) return false;
        // The newest box is the one answered. The cast yields null for a dialog of another kind,
        // which is reported as false, like having no box at all.
        auto* box = dynamic_cast<TGenericYesNoBox*>(GetTransientDialogs().back());
        if (!box) return false;
        // The click goes straight to the box's handler with no mouse or layout involved. The
        // update after it runs TGuiController's own version, not an override in
        // TGameGuiController.
        TGuiButtonClickMessage click(yes ? &box->GetYesButton() : &box->GetNoButton());
        box->EventHandler(&click);
        mController.TGuiController::Update();
        return true;
    }

private:
    TGameGuiController mController;
};

TEST_F(AvatarTest, NearItsDepotTheAvatarAsksBeforeLeaving) {
    TEntDravex* avatar = AddAvatar();
    AddDescription(170, "Depot");
    TEntity* depot = Make(170, TVector3(5.0f, 1.0f, 0.0f));
    TQuestionGui gui;

    // The depot stands 4 units from the avatar, which is near enough to ask on the very first
    // frame.
    avatar->SetTransferDepot(depot);
    avatar->Process();
    ASSERT_EQ(gui.Open(), 1);
    // The depot is already forgotten while the question is open, before an answer is given. No
    // therefore has nothing to undo, and Yes has to put the depot back, as the second round
    // checks.
    EXPECT_EQ(avatar->GetTransferDepot(), nullptr) << "No leaves it forgotten";
    EXPECT_TRUE(gui.Answer(false));
    EXPECT_FALSE(avatar->IsTransferConfirmed());

    avatar->SetTransferDepot(depot);
    avatar->Process();
    EXPECT_TRUE(gui.Answer(true));
    EXPECT_TRUE(avatar->IsTransferConfirmed());
    EXPECT_EQ(avatar->GetTransferDepot(), depot);
    // It goes in once the wait of its idle frame is over.
    mClock.Step(6.0);
    avatar->Process();
    EXPECT_NE(avatar->FindActionOfType(kActionDepot), nullptr) << "it goes in";

    // The depot is held by ID: once gone, it is none.
    depot->Destroy();
    EXPECT_EQ(avatar->GetTransferDepot(), nullptr);
    avatar->ClearActions(0);
}

// --- Test dummy, animal, plaything ---

TEST_F(AvatarTest, ATestDummyDiesWhenItsLifeRunsOutAndReloadsWhatIsLeft) {
    // LifeLength is in seconds of the stepped clock: 10 minus a step of 4 leaves 6, and the second
    // step of 6 uses up the rest exactly.
    AddDescription(180, "TestDummy", std::string(kFullScales) + "LifeLength=10\n");
    auto* dummy = dynamic_cast<TEntTestDummy*>(Make(180));
    ASSERT_NE(dummy, nullptr);
    dummy->AddToGame(nullptr);
    mClock.Step(4.0);
    dummy->Process();
    EXPECT_FLOAT_EQ(dummy->GetLifeLeft(), 6.0f);
    std::string text = chartest::WriteText([&](TAsciiOutFilter& out) { dummy->Save(out); });
    // The copy comes from the same description, whose life is 10. Finding 6 in it shows that the
    // record overrides the description's value.
    auto* copy = dynamic_cast<TEntTestDummy*>(Make(180));
    chartest::ReadText(text, [&](TAsciiInFilter& in) { copy->Load(in); });
    EXPECT_FLOAT_EQ(copy->GetLifeLeft(), 6.0f);

    mClock.Step(6.0);
    dummy->Process();
    EXPECT_EQ(dummy->GetScale(kScaleHealth), 0.0f);

    // The copy still has life left and Health is not the scale being hit, so its death can come
    // only from Attention running out.
    copy->ApplyDamage(1000.0f, kScaleAttention, 0, false);
    EXPECT_EQ(copy->GetScale(kScaleHealth), 0.0f) << "any emptied scale empties Health";
}

TEST_F(AvatarTest, AnAnimalRestingRegainsItsScalesAndReloadsItsHome) {
    AddDescription(181, "Animal", kFullScales);
    // The tree needs the description ID the animal's own search looks for; an object with another
    // ID would not do for FindTree.
    AddDescription(kClimbableTreeDescription, "Object");
    auto* animal = dynamic_cast<TEntAnimal*>(Make(181));
    ASSERT_NE(animal, nullptr);
    animal->AddToGame(nullptr);
    EXPECT_EQ(animal->GetMode(), kAnimalDeciding);
    EXPECT_EQ(animal->GetAccessLevel(), 0);
    auto* tree = dynamic_cast<TEntObject*>(Make(kClimbableTreeDescription, TVector3(3.0f, 3.0f, 0.0f)));
    ASSERT_NE(tree, nullptr);
    animal->SetHome(tree);
    animal->SetScale(kScaleSmarts, 50.0f);
    animal->SetMode(kAnimalResting);
    // Starting to rest draws a random boredom from 10 up to but not including 30, so the test can
    // check only the range.
    EXPECT_GE(animal->GetBoredom(), 10.0f);
    EXPECT_LT(animal->GetBoredom(), 30.0f);
    // Clears what the animal has queued so that the next Process runs its resting step. One second
    // of that returns 0.2 to Smarts, from 50 to 50.2.
    animal->ClearActions(2);
    mClock.Step(1.0);
    animal->Process();
    EXPECT_FLOAT_EQ(animal->GetScale(kScaleSmarts), 50.2f);
    EXPECT_EQ(animal->GetPosition().x, 3.0f) << "it sits at the tree";

    // Another animal never picks a tree that is someone's home.
    auto* other = dynamic_cast<TEntAnimal*>(Make(181));
    // The grid holds one tree and the first animal has it as its home, so the search must come
    // back empty.
    EXPECT_EQ(other->FindTree(), nullptr);

    std::string text = chartest::WriteText([&](TAsciiOutFilter& out) { animal->Save(out); });
    // The home is written as an entity ID and the resting mode as 0. The other animal gets its
    // tree back from that ID once PostLoad has run.
    EXPECT_NE(text.find("AnimalHome=" + std::to_string(tree->GetEntityID()) + "\nAnimalMode=0\n"), std::string::npos);
    chartest::ReadText(text, [&](TAsciiInFilter& in) { other->Load(in); });
    other->PostLoad();
    EXPECT_EQ(other->GetHome(), tree);
    EXPECT_EQ(other->GetMode(), kAnimalResting);
}

// The tree burns down under a resting animal: it has nothing to sit in,
// climbs down where it is and is back in the game, its home none.
TEST_F(AvatarTest, AnAnimalWhoseTreeBurnsDownClimbsDownBackIntoTheGame) {
    OpenGrid(24, 24);
    AddDescription(181, "Animal", kFullScales);
    // One point of Health lets the fire finish the tree within the few frames given to it below.
    AddDescription(kClimbableTreeDescription, "Object", "Health=1\n");
    auto* animal = dynamic_cast<TEntAnimal*>(Make(181, TVector3(6.0f, 6.0f, 0.0f)));
    ASSERT_NE(animal, nullptr);
    animal->AddToGame(nullptr);
    auto* tree = dynamic_cast<TEntObject*>(Make(kClimbableTreeDescription, TVector3(6.0f, 6.0f, 0.0f)));
    tree->AddToGame(nullptr);
    // Hit while it wanders, it takes to the nearest free tree and climbs it.
    animal->SetMode(kAnimalWandering);
    animal->ClearActions(2);
    animal->TakeDamage(1.0f, kScaleHealth, nullptr, false);
    ASSERT_EQ(animal->GetHome(), tree);
    // The loop stops after 40 frames of half a second, 20 seconds in all. An animal that never
    // gets up its tree then fails the check below instead of hanging the run.
    for (int frame = 0; frame < 40 && animal->GetMode() != kAnimalResting; ++frame) {
        mClock.Step(0.5);
        ProcessEntities();
    }
    ASSERT_EQ(animal->GetMode(), kAnimalResting);
    ASSERT_FALSE(animal->IsInGame()) << "up in its tree";
    // The ID is kept because the tree object may be deleted by the fire. From then on the test
    // looks the tree up and does not use the old pointer.
    const uint32_t treeID = tree->GetEntityID();

    tree->SetOnFire(true);
    for (int frame = 0; frame < 3; ++frame) {
        mClock.Step(0.5);
        ProcessEntities();
    }
    // Either outcome counts as burnt: the tree is no longer found, or it is still listed but
    // marked destroyed.
    TEntity* gone = FindEntity(treeID);
    ASSERT_TRUE(!gone || gone->IsDestroyed()) << "burnt down";
    EXPECT_EQ(animal->GetHome(), nullptr);
    EXPECT_NE(animal->GetMode(), kAnimalResting) << "nothing left to rest in";
    // Climbing down takes time, so the animal gets up to 20 seconds to be back in the game.
    for (int frame = 0; frame < 40 && !animal->IsInGame(); ++frame) {
        mClock.Step(0.5);
        ProcessEntities();
    }
    EXPECT_TRUE(animal->IsInGame()) << "down again";
    std::string text = chartest::WriteText([&](TAsciiOutFilter& out) { animal->Save(out); });
    // An animal without a home writes no home line at all, so a reload cannot go looking for the
    // lost tree.
    EXPECT_EQ(text.find("AnimalHome"), std::string::npos) << text;
}

TEST_F(AvatarTest, AWanderingAnimalHitWithNoTreeFleesAndDropsItsRunningFlagOnArrival) {
    OpenGrid(24, 24);
    AddDescription(181, "Animal", kFullScales);
    auto* animal = dynamic_cast<TEntAnimal*>(Make(181, TVector3(12.5f, 12.5f, 0.0f)));
    ASSERT_NE(animal, nullptr);
    animal->AddToGame(nullptr);
    animal->SetMode(kAnimalWandering);
    animal->ClearActions(2);
    // The open ground is one area, reachable from itself at every level.
    TAccessSet reachable(nullptr);
    // The set is built by hand so that the area counts as reachable from itself. Fleeing needs a
    // destination the animal can get to, and without an entry here the area would have none.
    reachable.mAreas.insert(mOpenArea);
    for (TAccessSet*& set : mOpenArea->mAccessSets) set = &reachable;
    animal->ApplyDamage(1.0f, kScaleHealth, 0, false);
    EXPECT_EQ(animal->GetMode(), kAnimalFleeing);
    EXPECT_NE(animal->GetMovementFlags() & kMoveRunningAway, 0u);
    EXPECT_NE(animal->FindActionOfType(kActionMoveTo), nullptr);
    // The run ends by clearing the flag it set, so the animal walks again.
    EXPECT_NE(animal->FindActionOfType(kActionSetMoveFlag), nullptr);
    // The set is a local variable, so the area's pointers to it must be cleared before the test
    // returns. They would otherwise dangle when the grid is taken down.
    for (TAccessSet*& set : mOpenArea->mAccessSets) set = nullptr;
}

TEST_F(AvatarTest, APlaythingHitByACharacterFightsBack) {
    AddDescription(182, "Plaything", kFullScales);
    auto* plaything = dynamic_cast<TEntPlaything*>(Make(182));
    ASSERT_NE(plaything, nullptr);
    plaything->AddToGame(nullptr);
    EXPECT_EQ(plaything->GetAccessLevel(), 2);
    TEntAgent* agent = AddAgent();
    agent->AddToGame(nullptr);
    // The third argument names the attacker, and that is what the plaything turns on. The animal
    // tests pass null there and get no target.
    plaything->TakeDamage(1.0f, kScaleHealth, agent, false);
    EXPECT_EQ(plaything->GetTarget(), agent);
    // Drops the target before the fixture is torn down, so the plaything does not still refer to
    // the agent by then.
    plaything->SetTarget(nullptr);
}

// --- Calling and sending off the playthings ---

class PlaythingGestureTest : public AvatarTest {
protected:
    static constexpr uint32_t kPlaything = 182;
    static constexpr uint32_t kFloor = 183;
    void SetUp() override {
        AvatarTest::SetUp();
        OpenGrid(8, 8);
        // A grid tile has no floor of its own. This description is marked walkable by hand and
        // given to all 64 tiles, and only then are the neighbour links refreshed, so that they are
        // worked out from the finished floor.
        auto* floor = dynamic_cast<TEntSceneryDescription*>(
            AddDescription(kFloor, "Scenery", "ObjName=Floor\n---\n---\n---\n---\n"));
        floor->mIsWalkable = true;
        for (int i = 0; i < 8 * 8; ++i) GetWorldGrid().GetTileByIndex(i)->mDescription = floor;
        GetWorldGrid().UpdateNeighbourLinks(0, 7, 0, 7);
        AddDescription(kPlaything, "Plaything", kFullScales);
        mPlayer = MakeLocalPlayer();
    }
    // SummonPlaythings and DismissPlaythings take no avatar as an argument. The local player's
    // Dravex ID is where this fixture names the one they are to act for.
    TEntDravex* PlaceAvatar(int column, int row) {
        TEntDravex* avatar = AddAvatar(GetWorldGrid().GetTile(column, row)->mCentre);
        mPlayer->SetDravexEntityID(avatar->GetEntityID());
        return avatar;
    }
    // Playthings start in the far corner, tile (7, 7), so none already stands on a square beside
    // an avatar at (0, 0).
    TEntPlaything* AddPlaything() {
        auto* plaything = dynamic_cast<TEntPlaything*>(Make(kPlaything, GetWorldGrid().GetTile(7, 7)->mCentre));
        plaything->AddToGame(nullptr);
        return plaything;
    }
    TPlayer* mPlayer = nullptr;
};

TEST_F(PlaythingGestureTest, SummonedPlaythingsTakeOneFreeSquareEachAroundTheAvatarAndTheRestStay) {
    // A corner square has three neighbours: the fourth free plaything stays.
    TEntDravex* avatar = PlaceAvatar(0, 0);
    std::vector<TEntPlaything*> playthings;
    // Five are made and one is busy, which leaves four free for the three squares around the
    // corner: three must be called and one left where it is.
    for (int i = 0; i < 5; ++i) playthings.push_back(AddPlaything());
    playthings[2]->SetBusy(true);
    SummonPlaythings();
    EXPECT_NE(avatar->FindActionOfType(kActionAnim), nullptr) << "the finger snap";
    EXPECT_FALSE(playthings[2]->HasActions()) << "a busy plaything is not called";
    std::set<std::pair<float, float>> spots;
    int called = 0;
    for (TEntPlaything* plaything : playthings) {
        // A plaything without a walk was not called. It is skipped here, and the count after the
        // loop shows that exactly three were.
        auto* move = dynamic_cast<TCEntityActionMoveTo*>(plaything->FindActionOfType(kActionMoveTo));
        if (!move) continue;
        ++called;
        TGridTile* spot = WorldToTile(move->GetTarget());
        ASSERT_NE(spot, nullptr);
        EXPECT_TRUE(GetWorldGrid().GetTile(0, 0)->IsNeighbour(spot));
        spots.insert({spot->mCentre.x, spot->mCentre.y});
        EXPECT_EQ(plaything->GetWaitingTimer(), 180.0f);
        // The last step goes straight towards the avatar: 1.25 from a side
        // square, 2.05 from the diagonal one.
        auto* straight = dynamic_cast<TCEntityActionMoveNoChecks*>(plaything->FindActionOfType(kActionMoveNoChecks));
        ASSERT_NE(straight, nullptr);
        // A square that differs from the avatar's in both x and y is the diagonal one. Tiles are 2
        // apart, so a side square leaves 2 - 1.25 = 0.75 to the avatar and the diagonal about 2.83
        // - 2.05 = 0.78: they all end up about equally close.
        const bool diagonal = spot->mCentre.x != avatar->GetPosition().x && spot->mCentre.y != avatar->GetPosition().y;
        const float dx = straight->GetTarget().x - spot->mCentre.x, dy = straight->GetTarget().y - spot->mCentre.y;
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), diagonal ? 2.05f : 1.25f, 1e-4f);
    }
    EXPECT_EQ(called, 3);
    // The set keeps equal centres once, so three entries for three called playthings mean that no
    // two share a square.
    EXPECT_EQ(spots.size(), 3u) << "one square each";
}

// Its foe dropped before it fell (by the combat code, or before a save), a
// plaything that guarded the avatar stops running and calms down.
TEST_F(PlaythingGestureTest, APlaythingWhoseFoeIsGoneStopsRunningAndCalmsDown) {
    TEntDravex* avatar = PlaceAvatar(0, 0);
    TEntPlaything* plaything = AddPlaything();
    TEntAgent* agent = AddAgent();
    agent->AddToGame(nullptr);
    // As its guard sets it on a foe of the avatar.
    plaything->SetMovementFlags(kMoveHighPriorityCommand);
    plaything->SetTarget(agent);
    ASSERT_NE(avatar, nullptr);
    plaything->SetTarget(nullptr); // the fight's end drops it first
    // Five frames of 0.1 s give the plaything half a second to notice that its target is gone, so
    // the test does not depend on which frame does it.
    for (int frame = 0; frame < 5; ++frame) {
        mClock.Step(0.1);
        plaything->Process();
    }
    EXPECT_EQ(plaything->GetMovementFlags() & kMoveHighPriorityCommand, 0u) << "no more running";
    EXPECT_EQ(plaything->GetCombatState(), kCombatPassive);
}

TEST_F(PlaythingGestureTest, DismissingWorksOnlyInARoomAndSparesThoseToldToStay) {
    TEntDravex* avatar = PlaceAvatar(6, 6);
    TEntPlaything* going = AddPlaything();
    TEntPlaything* staying = AddPlaything();
    // Both follow the avatar to begin with, so the staying flag is the single difference between
    // them when the dismissal comes.
    for (TEntPlaything* plaything : {going, staying}) plaything->SetFollowTargetID(avatar->GetEntityID());
    staying->SetStaying(true);
    DismissPlaythings();
    EXPECT_EQ(going->GetFollowTargetID(), avatar->GetEntityID()) << "outside a room nothing happens";
    EXPECT_EQ(avatar->FindActionOfType(kActionAnim), nullptr);

    AddDescription(50, "StrongRoom");
    TEntStrongRoom* room = MakeStrongRoom(50, mPlayer, 4, 0);
    ASSERT_NE(room, nullptr);
    // The avatar is moved onto a tile of the strong room. That is the one change between the call
    // that did nothing and the one that must work.
    avatar->SetPosition(room->GetTiles().back()->mCentre);
    DismissPlaythings();
    EXPECT_NE(avatar->FindActionOfType(kActionAnim), nullptr);
    // A follow target of 0 means following no one.
    EXPECT_EQ(going->GetFollowTargetID(), 0u);
    EXPECT_EQ(staying->GetFollowTargetID(), avatar->GetEntityID());
}

TEST_F(PlaythingGestureTest, APlaythingsRecordKeepsItsOldFormUntilTheGesturesSetSomething) {
    TEntPlaything* plain = AddPlaything();
    enttest::TTextSink plainSink;
    plain->Save(plainSink.Filter());
    const std::string plainText = plainSink.Text();
    // Boredom is followed directly by the separator, which shows that nothing is written between
    // them for a plaything the gestures never touched. The loop then names the four keys that must
    // be absent.
    EXPECT_NE(plainText.find("Boredom=0.000000\n---\n"), std::string::npos);
    for (const char* key : {"Busy=", "Stay=", "FollowTargetID=", "WaitingTimer="})
        EXPECT_EQ(plainText.find(key), std::string::npos) << key;

    TEntPlaything* called = AddPlaything();
    called->SetBusy(true);
    called->SetStaying(true);
    // The ID is checked purely as a number that must survive saving and loading; the test does not
    // make an entity for it.
    called->SetFollowTargetID(77);
    called->SetWaitingTimer(180.0f);
    enttest::TTextSink sink;
    called->Save(sink.Filter());
    TEntPlaything* loaded = AddPlaything();
    enttest::TTextSource source(sink.Text());
    loaded->Load(source.Filter());
    EXPECT_TRUE(loaded->IsBusy());
    EXPECT_TRUE(loaded->IsStaying());
    EXPECT_EQ(loaded->GetFollowTargetID(), 77u);
    EXPECT_EQ(loaded->GetWaitingTimer(), 180.0f);
    enttest::TTextSink again;
    loaded->Save(again.Filter());
    // The two records belong to different entities and can differ in their first part. Only the
    // text from Boredom on, which holds the gesture keys, is compared.
    EXPECT_EQ(again.Text().substr(again.Text().find("Boredom=")), sink.Text().substr(sink.Text().find("Boredom=")));
}

// --- Overlay ---

TEST_F(AvatarTest, TheOverlayTextFollowsItsSwitches) {
    TEntDravex* avatar = AddAvatar();
    avatar->SetName("Ada");
    TString text;
    // The return value says whether there is anything to draw. With all the switches off, it is
    // false and the text stays empty.
    EXPECT_FALSE(avatar->GetDebugText(text));
    DF_ShowNames = true;
    EXPECT_TRUE(avatar->GetDebugText(text));
    EXPECT_EQ(text, TString("Ada "));
    DF_ShowNames = false;

    // The text is emptied before another switch is tried, so that each expected string holds the
    // output of one switch alone.
    text = "";
    DF_ShowMoveFlags = true;
    EXPECT_TRUE(avatar->GetDebugText(text)) << "drawn although no flag is set";
    EXPECT_EQ(text, TString(""));
    avatar->SetMovementFlags(kMoveRunningAway | kMoveWaiting);
    avatar->GetDebugText(text);
    EXPECT_EQ(text, TString("RunningAway Waiting "));
    DF_ShowMoveFlags = false;

    text = "";
    DF_ShowAccessLevel = true;
    avatar->SetAccessLevel(5);
    avatar->GetDebugText(text);
    EXPECT_EQ(text, TString("DravexAccess "));
    DF_ShowAccessLevel = false;

    text = "";
    DF_ShowAction = true;
    EXPECT_FALSE(avatar->GetDebugText(text)) << "an empty queue shows nothing";
    DF_ShowAction = false;

    // An action-tree agent whose entity is the avatar shows where its threads wait.
    {
        // The network has a single node that waits for an event this test never sends, and whose
        // exit leads back to itself. Its thread is therefore sure to be found waiting in W when
        // the text is read.
        atntest::TScopedATNData data("Network=Waiter\nNode=W\nWhen=TATNPerceptWaitForEvent \"EVENT_ONE\" -> W\n");
        auto* agent = new TATNAgent(avatar);
        TATNNetworkRef reference(TResource::StrToID("Waiter"));
        agent->StartNetwork(reference);
        // One pass of the manager is needed before the thread has entered its node and has
        // something to show.
        GetATNManager()->Process();
        text = "";
        DF_ShowATN = true;
        EXPECT_TRUE(avatar->GetDebugText(text));
        EXPECT_EQ(text, TString("(W in Waiter) W [EventWaiter]\n "));
        DF_ShowATN = false;
        // Terminating the agent does not end the manager's open pass, so the manager is run until
        // the pass is closed. This happens inside the block, while the network data still exists.
        agent->Terminate();
        while (GetATNManager()->IsPassOpen()) GetATNManager()->Process();
    }
    EXPECT_EQ(FindCharacterBoneIndex("bip01 l foot"), 16);
    // A name the skeleton lacks gives -1, so a caller has to check before using the result as an
    // index.
    EXPECT_EQ(FindCharacterBoneIndex("Bip01 Tail"), -1);
}

// --- Cheering, gloating, the murder effect and the tagged order ---

TEST_F(AvatarClickTest, TheAvatarKeepsAStandingCheerAndGloatsWithACrowdCheer) {
    TEntDravex* avatar = AddAvatar();
    // The standing cheer is not there from the start: the avatar's first frame creates it.
    avatar->Process();
    auto* standing = dynamic_cast<TCheerOrder*>(avatar->GetCheerOrder());
    ASSERT_NE(standing, nullptr);
    EXPECT_EQ(standing->GetCheerEntity(), avatar);
    EXPECT_EQ(standing->GetCheerRange(), 7.0f);
    EXPECT_EQ(standing->GetCheerTypes(), TCheerOrder::kSalute);
    // The ID is kept because the order object may be gone after the cancellation. Asking the
    // manager by ID does not touch the old pointer.
    int32_t standingID = standing->GetOrderID();
    avatar->DisableBehaviour();
    avatar->Process();
    EXPECT_EQ(avatar->GetCheerOrder(), nullptr) << "cancelled while the behaviour is off";
    EXPECT_EQ(Manager().FindOrder(standingID), nullptr) << "and gone";
    avatar->EnableBehaviour();

    // A captured agent in a cell whose stop point is where the avatar stands.
    AddDescription(190, "HoldingCell", "Health=100\n");
    auto* cell = dynamic_cast<TEntHoldingCell*>(Make(190, avatar->GetPosition()));
    ASSERT_NE(cell, nullptr);
    cell->AddToGame(nullptr);
    TEntAgent* agent = AddAgent();
    agent->AddToGame(nullptr);
    // The agent has to be a prisoner of the cell before it can be gloated at. The checks further
    // down read the cell's door and the prisoner's flags.
    cell->ImprisonCharacter(agent);
    ASSERT_NE(cell->GetPrisoner(), nullptr);
    agent->SetPosition(TVector3(1.0f, 3.0f, 0.0f)); // straight ahead of the avatar
    avatar->SetGloatTarget(agent);
    // Clears the events of the setup, so the gloating event counted below must come from the
    // single frame that follows.
    TakeEvents();
    avatar->Process();
    EXPECT_EQ(avatar->GetGloatState(), kGloating);
    // The combo counts from 1, so the first gloat is already a combo of one.
    EXPECT_EQ(avatar->GetGloatCombo(), 1);
    auto* crowd = dynamic_cast<TCheerOrder*>(avatar->GetGloatCheerOrder());
    ASSERT_NE(crowd, nullptr);
    EXPECT_EQ(crowd->GetCheerRange(), 15.0f);
    EXPECT_EQ(crowd->GetCheerTypes(), TCheerOrder::kWhoop);
    int32_t crowdID = crowd->GetOrderID();
    EXPECT_NE(avatar->FindActionOfType(kActionApplyGloatMechanics), nullptr);
    EXPECT_NE(agent->GetAgentFlags() & kAgentGloatedAt, 0u);
    EXPECT_EQ(agent->GetCurrentAction()->GetType(), kActionTurnToFace) << "the prisoner turns to the avatar first";
    EXPECT_EQ(cell->GetDoorState(), 1) << "Smarts 100 at combo 1: 30 %";
    auto events = TakeEvents();
    EXPECT_EQ(std::count(events.begin(), events.end(), "EVENT_DRAVEX_GLOATING"), 1);

    // Clearing the actions ends the gloat and with it the crowd's cheer. The standing cheer
    // belongs to the avatar and not to the gloat, so it has to be left alone.
    avatar->ClearActions(0);
    EXPECT_EQ(avatar->GetGloatCheerOrder(), nullptr);
    EXPECT_EQ(Manager().FindOrder(crowdID), nullptr);
    EXPECT_NE(avatar->GetCheerOrder(), nullptr) << "the standing cheer stays";
}

TEST_F(AvatarClickTest, AMurderRunsTheDescriptionsEffectWhichSavesAndEndsWithTheMurder) {
    AddDescription(kAvatarDescription, "Dravex",
                   std::string(kFullScales) + "MurderBonusEffect\nRadius=4\nScaleEffect=Loyalty +5\nMurderedAni=die\n");
    auto* description = dynamic_cast<TEntDravexDescription*>(FindEntityDescription(kAvatarDescription));
    ASSERT_NE(description->mMurderBonusEffect, nullptr);
    // The description's text opens a nested block: Radius and ScaleEffect go to the effect, and
    // MurderedAni is read by the description again.
    EXPECT_EQ(description->mMurderBonusEffect->mRadius, 4.0f);
    EXPECT_EQ(description->mMurderedAni, TResource::StrToID("die")) << "the block ends at the next description key";

    // Made directly, because AddAvatar would call AddDescription for the same ID with the scales
    // alone and no effect.
    auto* avatar = dynamic_cast<TEntDravex*>(Make(kAvatarDescription, TVector3(1.0f, 1.0f, 0.0f)));
    avatar->AddToGame(nullptr);
    TEntMinion* worker = AddWorker();
    ASSERT_TRUE(avatar->GetContextAction(worker).Run(avatar, worker));
    // The spot where the victim is to be murdered is taken from the saved record. The avatar
    // chooses it when the command runs, so the test reads it back instead of assuming it.
    std::string record = chartest::WriteText([&](TAsciiOutFilter& out) { avatar->Save(out); });
    size_t at = record.find("MurderPosition=");
    ASSERT_NE(at, std::string::npos);
    TVector3 spot;
    sscanf(record.c_str() + at, "MurderPosition=%f,%f,%f", &spot.x, &spot.y, &spot.z);
    // Puts the victim on its spot and drops its walk, as if it had arrived. The next frame of the
    // avatar then finds the murder ready and starts the effect.
    worker->SetPosition(spot);
    worker->ClearActions(0);
    avatar->Process();
    EXPECT_EQ(avatar->GetGloatState(), kMurderReady);
    ASSERT_NE(avatar->GetMurderEffect(), nullptr);
    EXPECT_EQ(avatar->GetMurderEffect()->GetDefinition(), description->mMurderBonusEffect);

    record = chartest::WriteText([&](TAsciiOutFilter& out) { avatar->Save(out); });
    EXPECT_NE(record.find("MurderEffect\nTimeUntilNextProcess="), std::string::npos) << record;
    auto* copy = dynamic_cast<TEntDravex*>(Make(kAvatarDescription));
    // Only the part from GloatState on is fed to the copy, which leaves out the lines before it.
    // That part holds the nested effect block, and its definition must again be the one of the
    // description.
    chartest::ReadText(record.substr(record.find("GloatState")), [&](TAsciiInFilter& in) { copy->Load(in); });
    ASSERT_NE(copy->GetMurderEffect(), nullptr);
    EXPECT_EQ(copy->GetMurderEffect()->GetDefinition(), description->mMurderBonusEffect);
    // The copy is removed before the original's murder is ended, so the last checks concern one
    // avatar with one effect.
    copy->Destroy();

    avatar->ClearActions(0);
    EXPECT_EQ(avatar->GetMurderEffect(), nullptr) << "ending the murder stops its effect";
    EXPECT_EQ(avatar->GetMurderVictim(), nullptr);
}

TEST_F(AvatarClickTest, AClickOnAnOrderTagBoostsTheTaggedOrder) {
    TEntDravex* avatar = AddAvatar();
    TEntMinion* worker = AddWorker();
    AddDescription(191, "TagManager");
    TEntity* tags = Make(191);
    ASSERT_NE(tags, nullptr);
    TTestOrder order;
    TWorldGuiController controller;
    SetGameGuiController(&controller);
    // Stands in for the mouse: the tag is drawn for the worker and the pick gives a point on the
    // ground. The pick needs an order as well before the command is enabled.
    controller.mCursorPick.mTaggedEntity = worker;
    controller.mCursorPick.mWorldPoint = TVector3(6.0f, 6.0f, 0.0f);
    EXPECT_FALSE(avatar->GetContextAction(tags).mEnabled) << "a tagged entity without an order";
    controller.mCursorPick.mOrder = &order;
    TContextAction action = avatar->GetContextAction(tags);
    EXPECT_TRUE(action.mEnabled);
    ASSERT_TRUE(action.Run(avatar, tags));
    std::vector<int32_t> types;
    for (TCEntityAction* queued : avatar->GetActionQueue().GetActions()) types.push_back(queued->GetType());
    // The order of the queue is the behaviour: walk there, turn to the tag, boost the order, then
    // play the gesture. A boost placed ahead of the walk would take effect from afar.
    EXPECT_EQ(types, (std::vector<int32_t>{kActionMoveTo, kActionTurnToFace, kActionBoostOrders, kActionAnim}));
    // The controller is a local variable, so the global pointer is cleared before it goes. The
    // check after it uses that state to show that without a GUI there is no pick.
    SetGameGuiController(nullptr);
    EXPECT_FALSE(avatar->GetContextAction(tags).mEnabled) << "no pick without the GUI";
    avatar->ClearActions(0);
}

TEST_F(AvatarTest, TheComboIndicatorFloatsDuringTheComboWindowOnly) {
    // The scoped layer takes the place of the level's effect layer, so the objects counted below
    // are the indicator's alone.
    effecttest::TScopedSpriteLayer layer(EffectSpriteLayer);
    TEntDravex* avatar = AddAvatar();
    chartest::ReadText("GloatState=2\nGloatTimeout=1.0\n", [&](TAsciiInFilter& in) { avatar->Load(in); });
    mClock.Step(0.5);
    avatar->Process();
    TGloatComboIndicator* indicator = avatar->GetComboIndicator();
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(layer.Get().GetObjects().size(), 2u) << "the icon and one digit, in the level's effect layer";
    // Half of the 2 s window left: h = 0.75.
    EXPECT_FLOAT_EQ(indicator->GetIcon().GetPosition().z, 2.5f + 0.375f);
    // The alpha is the top byte of the colour: sin(0.75 pi) is about 0.707, times 255 gives 180.3,
    // cut to 180. The height above is half of h added to 2.5, or 2.875.
    EXPECT_EQ(indicator->GetIcon().GetColour() >> 24, uint32_t(std::sin(0.75f * 3.14159265f) * 255.0f));
    // This step is longer than what was left of the window. The window closes, and the indicator
    // must take its sprites out of the layer with it.
    mClock.Step(1.0);
    avatar->Process();
    EXPECT_EQ(avatar->GetGloatState(), kGloatIdle);
    EXPECT_EQ(avatar->GetComboIndicator(), nullptr);
    EXPECT_TRUE(layer.Get().GetObjects().empty());
}

TEST(GloatComboIndicatorTest, DigitsComeFromTheImageSetLowestFirstAndLieAlongTheCamerasRight) {
    auto* images = new TImageSet;
    images->AddImage("Indicator_TrapCombo_Numbers_A_01", TRectangle(0.1f, 0.2f, 0.3f, 0.4f), 77, 16, 16);
    // Looking along +y: right is +x, up is +z.
    GetGameCamera().SetView(TVector3(0.0f, 0.0f, 0.0f), TVector3(0.0f, 1.0f, 0.0f), TVector3(0.0f, 0.0f, 1.0f));
    {
        // The combo of 12 is split from its lowest digit, so the first sprite is the 2 and the
        // second the 1. The set holds an image only for the 1, which lets one number test both the
        // found and the missing case.
        TGloatComboIndicator indicator(5, 12, images);
        ASSERT_EQ(indicator.GetDigits().size(), 2u);
        const TTwoStageSprite& two = *indicator.GetDigits()[0];
        const TTwoStageSprite& one = *indicator.GetDigits()[1];
        EXPECT_EQ(two.GetStageTextureID(0), 0u) << "a digit the set lacks shows its whole texture";
        EXPECT_EQ(two.GetStageUVRect(0).XMax, 1.0f);
        EXPECT_EQ(one.GetStageTextureID(0), 77u);
        // The sprite takes the image's own rectangle, whose left edge is 0.1, where the missing
        // digit spans the texture up to 1.
        EXPECT_EQ(one.GetStageUVRect(0).XMin, 0.1f);
        EXPECT_EQ(two.GetHalfWidth(), 0.1875f);
        EXPECT_EQ(indicator.GetIcon().GetStageTextureID(0), 5u);

        indicator.SetPosition(TVector3(10.0f, 20.0f, 3.0f));
        // The first digit lies 0.375 x 0.25 = 0.09375 left of the indicator, at 9.90625. The next
        // is one step of 0.1875 along the camera's right, at 10.09375. Both follow the camera, so
        // another view would move them along other axes.
        EXPECT_FLOAT_EQ(two.GetPosition().x, 10.0f - 0.375f * 0.25f);
        EXPECT_FLOAT_EQ(two.GetPosition().z, 3.25f);
        EXPECT_FLOAT_EQ(one.GetPosition().x, 10.0f - 0.375f * 0.25f + 0.1875f);
        indicator.SetAlpha(0.5f);
        // Half of 255 is 127.5, cut to 127 or 0x7F in the top byte. The colour below it stays
        // white.
        EXPECT_EQ(one.GetColour(), 0x7FFFFFFFu);
        EXPECT_EQ(indicator.GetIcon().GetColour(), 0x7FFFFFFFu);

        // Without an image set, the indicator must still build its digits, here one for a number
        // below 10.
        TGloatComboIndicator single(5, 7, nullptr);
        EXPECT_EQ(single.GetDigits().size(), 1u);
    }
    // The camera is shared by the whole run, so it is turned away from the level view this test
    // needed.
    GetGameCamera().SetView(TVector3(0.0f, -20.0f, 20.0f), TVector3(0.0f, 0.0f, 0.0f), TVector3(0.0f, 0.0f, 1.0f));
}

TEST_F(AvatarClickTest, CutOffFromEveryDepotTheIdleAvatarLooksForACrawlSpace) {
    TEntDravex* avatar = AddAvatar();
    // The flag serves as a marker. An ordinary idle frame clears it, as the record test shows, so
    // finding it still set after Process means the frame was taken by the crawl escape.
    chartest::ReadText("TemporaryMove\n", [&](TAsciiInFilter& in) { avatar->Load(in); });
    ASSERT_FALSE(avatar->CanReachDepot(0x7fffffff)) << "the open grid has no depot";
    avatar->Process();
    EXPECT_TRUE(avatar->GetTemporaryMove()) << "the crawl escape takes the idle frame";
    EXPECT_FALSE(avatar->HasActions()) << "no depot to crawl towards";
}

// --- A base to stand in: floor everywhere, rooms from rectangles, a depot ---

constexpr uint32_t kFloorDescription = 175;
constexpr uint32_t kBaseDepotDescription = 176;

// Lays walkable floor under all 256 tiles but makes no room and no depot; each test adds those it
// needs. Ground outside the rooms can be stood on yet need not lead to a depot, and several tests
// use that to cut the avatar off.
class AvatarBaseTest : public AvatarClickTest {
protected:
    void SetUp() override {
        AvatarClickTest::SetUp();
        auto* floor = dynamic_cast<TEntSceneryDescription*>(
            AddDescription(kFloorDescription, "Scenery", "ObjName=Floor\n---\n---\n---\n---\n"));
        ASSERT_NE(floor, nullptr);
        floor->mIsWalkable = true;
        for (int i = 0; i < 16 * 16; ++i) GetWorldGrid().GetTileByIndex(i)->mDescription = floor;
        GetWorldGrid().UpdateNeighbourLinks(0, 15, 0, 15);
    }
    // A room of the room type over the columns and rows, for the player
    // (the neutral one unless given).
    TEntRoom* MakeRoom(uint32_t id, const char* type, int x0, int x1, int y0, int y1, TPlayer* player = nullptr) {
        // The description is registered once per ID, so two rooms can share it, such as the two
        // strong rooms made with 1001. The type text of a later call with a known ID has no
        // effect.
        if (!FindEntityDescription(id))
            AddDescription(id, "Room",
                           std::string("ObjName=") + type + "\n---\n---\nRoomType=" + type + "\nUnitCost=100\n---\n");
        // The tiles are gathered row by row from (x0, y0), with both ends included, so columns 5
        // to 8 make four tiles.
        std::vector<TGridTile*> tiles;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) tiles.push_back(Tile(x, y));
        TEntRoom* room =
            CreateRoomFromTiles(tiles, id, player ? player : GetGameSession()->GetNeutralPlayer(), nullptr);
        EXPECT_NE(room, nullptr) << type;
        return room;
    }
    // The extra text goes into the depot's description. One test uses it to add a hotspot that
    // moves the service point away from the depot's origin.
    TEntDepot* AddDepot(const TVector3& position, const std::string& text = "") {
        AddDescription(kBaseDepotDescription, "Depot", text);
        auto* depot = dynamic_cast<TEntDepot*>(Make(kBaseDepotDescription, position));
        EXPECT_NE(depot, nullptr);
        depot->AddToGame(nullptr);
        return depot;
    }
    static TGridTile* Tile(int column, int row) { return GetWorldGrid().GetTile(column, row); }
    // Tile centres are 2 units apart, so At(9, 9) is the world point (18, 18).
    static TVector3 At(int column, int row) { return TVector3(2.0f * float(column), 2.0f * float(row), 0.0f); }
    // Every walk the avatar starts moves its ideal position; this forgets
    // its actions and makes where it stands its ideal position again.
    static void Settle(TEntDravex* avatar) {
        // Loading an empty record is what resets the ideal position: with no position given, the
        // avatar falls back to where it stands. The actions must go first, since a walk still
        // queued would carry the avatar off again.
        avatar->ClearActions(0);
        chartest::ReadText("", [&](TAsciiInFilter& in) { avatar->Load(in); });
    }
    // Gives the types in queue order, so a comparison checks the sequence as well as the contents.
    static std::vector<int32_t> Queued(TEntCharacter* character) {
        std::vector<int32_t> types;
        for (TCEntityAction* queued : character->GetActionQueue().GetActions()) types.push_back(queued->GetType());
        return types;
    }
    template <class T>
    static T* Action(TEntCharacter* character, int32_t type) {
        // Null when no such action is queued, and also when the action found is not of class T.
        return dynamic_cast<T*>(character->FindActionOfType(type));
    }
};

using Types = std::vector<int32_t>;

// Standing on a solid tile, the avatar is judged by the free tile beside it:
// shut in when that tile reaches no depot, not otherwise.
TEST_F(AvatarBaseTest, OnASolidTileTheAvatarIsJudgedByTheFreeTileBesideIt) {
    // The corridor covers columns 0 to 4 and holds the depot. Tile (3, 8) has corridor around it
    // and so a way to the depot; (13, 13) lies on open ground outside and has none.
    MakeRoom(1000, "Corridor", 0, 4, 0, 15);
    AddDepot(At(1, 1));
    const struct {
        int mColumn, mRow;
        bool mReaches;
    } cases[] = {{3, 8, true}, {13, 13, false}};
    for (const auto& c : cases) {
        // Only the tile under the avatar is made solid, so its neighbours stay free and one of
        // them can decide the answer.
        Tile(c.mColumn, c.mRow)->mFlags |= TileFlagSolid;
        TEntDravex* avatar = AddAvatar(At(c.mColumn, c.mRow));
        EXPECT_EQ(avatar->CanReachDepot(0x7fffffff), c.mReaches) << c.mColumn << "," << c.mRow;
        avatar->Destroy();
    }
}

TEST_F(AvatarBaseTest, TheIdleAvatarKeepsAQuadOfItsOwnAndWaits) {
    MakeRoom(1000, "Corridor", 0, 7, 0, 15);
    AddDepot(At(1, 1));
    TEntDravex* avatar = AddAvatar(At(4, 4));
    // A precondition for the rest: an avatar that is cut off from the depot would spend its idle
    // frame on the crawl escape and never get to its quad.
    ASSERT_TRUE(avatar->CanReachDepot(0x7fffffff));
    TGridTile* own = Tile(4, 4);
    avatar->Process();
    EXPECT_EQ(Queued(avatar), Types{kActionWait}) << "on its own quad";
    auto* wait = Action<TCEntityActionWait>(avatar, kActionWait);
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(wait->GetDuration(), TTime::MakeSecondsFromInt(5));

    // Holding a quad elsewhere, it gives that back and walks to a quad of
    // its own tile, which it holds.
    Settle(avatar);
    // Reserving elsewhere makes the avatar hold a quad that is not under it. The idle frame must
    // notice this, and the free tile (6, 6) afterwards shows that the old quad was given back.
    avatar->ReserveQuadAt(At(6, 6));
    avatar->Process();
    EXPECT_EQ(Queued(avatar), (Types{kActionMoveTo, kActionWait}));
    auto* move = Action<TCEntityActionMoveTo>(avatar, kActionMoveTo);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(WorldToTile(move->GetTarget()), own);
    EXPECT_NE(move->GetTarget().x, own->mCentre.x) << "a quad's centre, not the tile's";
    // This walk claims no time at its end, because the avatar keeps the place by holding the quad.
    EXPECT_EQ(move->GetStayDuration(), 0.0f);
    EXPECT_TRUE(avatar->HasQuadReservation());
    EXPECT_EQ(avatar->GetQuadReservationPosition().x, move->GetTarget().x);
    EXPECT_TRUE(Tile(6, 6)->IsQuadFree());

    Settle(avatar);
    // Its own quad is given up first, so that all four quads of the tile can be taken in the name
    // of others. With none left, the avatar waits and does not walk.
    avatar->ReleaseQuadReservation();
    for (int quad = 0; quad < 4; ++quad) own->ReserveQuad(quad);
    avatar->Process();
    EXPECT_EQ(Queued(avatar), Types{kActionWait}) << "its tile full of others";
    avatar->ClearActions(0);
}

TEST_F(AvatarBaseTest, ALoadedAvatarKeepsTheQuadItsRecordHoldsAndANewOneTakesItsOwn) {
    TEntDravex* fresh = AddAvatar(At(3, 3));
    ASSERT_TRUE(fresh->HasQuadReservation());
    EXPECT_EQ(fresh->GetQuadReservationPosition().x, At(3, 3).x) << "a new avatar holds where it stands";

    // Saved on its way, its reservation is where it goes, not where it is.
    auto* walker = dynamic_cast<TEntDravex*>(Make(kAvatarDescription, At(6, 6)));
    // The walker stands at (6, 6) and reserves at (9, 9), so the checks can tell the saved
    // reservation from a new one taken where the avatar stands.
    walker->ReserveQuadAt(At(9, 9));
    std::string text = chartest::WriteText([&](TAsciiOutFilter& out) { walker->Save(out); });
    // The walker lets go of its quad after saving, so that the quad is free for the loaded avatar
    // to take.
    walker->ReleaseQuadReservation();
    auto* loaded = dynamic_cast<TEntDravex*>(Make(kAvatarDescription, At(6, 6)));
    chartest::ReadText(text, [&](TAsciiInFilter& in) { loaded->Load(in); });
    loaded->AddToGame(nullptr);
    loaded->PostLoad();
    EXPECT_EQ(loaded->GetQuadReservationPosition().x, At(9, 9).x);
    EXPECT_EQ(loaded->GetQuadReservationPosition().y, At(9, 9).y);
    // The position is written with a space after each comma and comes out as 18 for tile 9, at 2
    // units a tile.
    EXPECT_NE(chartest::WriteText([&](TAsciiOutFilter& out) {
                  loaded->Save(out);
              }).find("\nQuadReservation=18.000000, 18.000000, 0.000000\n"),
              std::string::npos);

    // Saved out of the game holding none, it holds none when read again.
    walker->MarkRemovedFromGame();
    text = chartest::WriteText([&](TAsciiOutFilter& out) { walker->Save(out); });
    auto* away = dynamic_cast<TEntDravex*>(Make(kAvatarDescription, At(6, 6)));
    chartest::ReadText(text, [&](TAsciiInFilter& in) { away->Load(in); });
    // Joining the game normally gives an avatar a quad. Here the record says it is away, so
    // neither AddToGame nor PostLoad may put it back or reserve for it.
    away->AddToGame(nullptr);
    away->PostLoad();
    EXPECT_FALSE(away->IsInGame());
    EXPECT_FALSE(away->HasQuadReservation());
}

TEST_F(AvatarBaseTest, InAnInnerSanctumTheIdleAvatarPacesToAFreeQuadAndStaysThere) {
    TEntRoom* sanctum = MakeRoom(1014, "InnerSanctum", 0, 7, 0, 7);
    AddDepot(At(1, 1));
    TEntDravex* avatar = AddAvatar(At(4, 4));
    // The goal and the stay are drawn at random, so the test repeats the round and checks rules
    // that hold for each draw: the goal lies in the sanctum, its quad is held, and the stay is
    // from 0 up to 10 seconds.
    for (int round = 0; round < 3; ++round) {
        // Clears the last round's walk and makes the present place the ideal one, so that each
        // round starts as a plain idle frame.
        Settle(avatar);
        avatar->Process();
        ASSERT_EQ(Queued(avatar), (Types{kActionMoveTo, kActionWait})) << round;
        auto* move = Action<TCEntityActionMoveTo>(avatar, kActionMoveTo);
        auto* wait = Action<TCEntityActionWait>(avatar, kActionWait);
        TGridTile* tile = WorldToTile(move->GetTarget());
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->GetRoom(), sanctum);
        EXPECT_EQ(avatar->GetQuadReservationPosition().x, move->GetTarget().x) << "it holds the quad";
        EXPECT_EQ(avatar->GetQuadReservationPosition().y, move->GetTarget().y);
        EXPECT_GE(move->GetStayDuration(), 0.0f);
        EXPECT_LT(move->GetStayDuration(), 10.0f);
        // The wait and the stay must come from the same draw. The stay is a float and the wait a
        // time value, so they are compared with a small tolerance.
        EXPECT_NEAR(wait->GetDuration().GetDoubleSeconds(), move->GetStayDuration(), 1e-5)
            << "stays as long as it waits";
    }
    avatar->ClearActions(0);
}

TEST_F(AvatarBaseTest, AwayFromItsIdealPositionTheAvatarWaitsForItOrTakesWhereItStands) {
    MakeRoom(1000, "Corridor", 0, 7, 0, 15);
    AddDepot(At(1, 1));
    TEntDravex* avatar = AddAvatar(At(4, 4));
    const TVector3 ideal = At(6, 6);
    struct Case {
        const char* what;
        std::function<void()> setUp;
        Types queued;
        bool keepsIdeal;
    } cases[] = {
        {"a free place", [] {}, Types{}, true},
        {"someone passing there", [&] { GetWorldGrid().ReserveTimeSlots(ideal, 2.0f); }, Types{kActionWait}, true},
        {"a solid place", [&] { Tile(6, 6)->mFlags |= TileFlagSolid; }, Types{kActionWait}, false},
    };
    // The reserved time slots and the solid flag are not undone between cases. The solid place
    // therefore comes last, where it cannot change the result of the others.
    for (const Case& c : cases) {
        avatar->ClearActions(0);
        // The 12,12 in the record is the ideal place At(6, 6). It is loaded anew for each case,
        // and the avatar is then put back at tile (4, 4), away from it.
        chartest::ReadText("IdealPosition=12,12,0\n", [&](TAsciiInFilter& in) { avatar->Load(in); });
        avatar->SetPosition(At(4, 4));
        c.setUp();
        avatar->Process();
        EXPECT_EQ(Queued(avatar), c.queued) << c.what;
        // Someone passing is a reason to wait, so the ideal place is kept. A solid tile will not
        // clear by waiting, so the avatar takes the place where it stands instead.
        EXPECT_EQ(avatar->GetIdealPosition().x, c.keepsIdeal ? ideal.x : At(4, 4).x) << c.what;
    }
    avatar->ClearActions(0);
}

TEST_F(AvatarBaseTest, ANewAvatarWalksOnceToAFreeSquareOfItsPlayersStrongRoom) {
    TPlayer* player = MakeLocalPlayer();
    MakeRoom(1000, "Corridor", 0, 7, 0, 15);
    MakeRoom(1001, "StrongRoom", 10, 12, 10, 12); // the neutral player's
    TEntRoom* vault = MakeRoom(1001, "StrongRoom", 10, 12, 2, 4, player);
    AddDepot(At(1, 1));
    // Someone stands on the vault's first tile.
    TEntMinion* worker = AddWorker();
    // Occupying the first tile stops a search that simply takes the front of the room's list from
    // passing the test.
    worker->SetPosition(vault->GetTiles().front()->mCentre);
    worker->Process(); // it is seen standing there

    struct Case {
        const char* what;
        const char* record; // loaded before it enters the game; null for a new avatar
        bool walks;
    } cases[] = {
        {"a new avatar", nullptr, true},
        {"a loaded one that was walking there", "MoveToAlliedSquare\n", true},
        {"a loaded one", "", false},
    };
    AddDescription(kAvatarDescription, "Dravex", kFullScales);
    for (const Case& c : cases) {
        auto* next = dynamic_cast<TEntDravex*>(Make(kAvatarDescription, At(4, 4)));
        // Null means that no record is loaded at all, so the new avatar keeps the flag it was made
        // with. An empty record is still a load and turns the flag off.
        if (c.record) chartest::ReadText(c.record, [&](TAsciiInFilter& in) { next->Load(in); });
        next->AddToGame(nullptr);
        next->Process();
        EXPECT_FALSE(next->GetMoveToAlliedSquare()) << c.what;
        auto* move = Action<TCEntityActionMoveTo>(next, kActionMoveTo);
        ASSERT_EQ(move != nullptr, c.walks) << c.what;
        if (move) {
            TGridTile* square = WorldToTile(move->GetTarget());
            ASSERT_NE(square, nullptr) << c.what;
            EXPECT_EQ(square->GetRoom(), vault) << c.what;
            EXPECT_NE(square, vault->GetTiles().front()) << c.what << ": the worker's tile";
            EXPECT_EQ(move->GetTarget().x, square->mCentre.x) << c.what;
            // With the walk gone, a second frame would start it again if the flag were still set.
            // This shows that it was used up when the walk was queued.
            next->ClearActions(0);
            next->Process();
            EXPECT_EQ(next->FindActionOfType(kActionMoveTo), nullptr) << c.what << ": only once";
        }
        // Removes the avatar so that it does not hold a quad or stand in the way of the next case.
        next->Destroy();
    }
}

TEST_F(AvatarBaseTest, CutOffFromTheDepotTheAvatarCrawlsNextToItsAreaPreferringAStrongRoom) {
    MakeLocalPlayer(); // the rooms are not the avatar's player's
    MakeRoom(1000, "Corridor", 0, 4, 0, 15);
    // Both rooms border the corridor's first area (rows 0 to 7) side by side.
    TEntRoom* barracks = MakeRoom(1003, "Barracks", 5, 8, 0, 3);
    TEntRoom* vault = MakeRoom(1001, "StrongRoom", 5, 8, 4, 15);
    AddDepot(At(1, 1));
    TGridArea* depotArea = Tile(1, 1)->mArea;
    ASSERT_NE(depotArea, nullptr);
    // Gives the index of the first area of the room in the depot area's neighbour list. A room
    // that is not there gives the length of the list, which the second check below would catch.
    auto place = [&](TEntRoom* room) {
        const std::vector<TGridArea*>& next = depotArea->mNeighbours;
        return std::find_if(next.begin(), next.end(), [&](TGridArea* area) { return area->GetRoom() == room; }) -
               next.begin();
    };
    // If areas were simply taken in list order, the barracks would win. With them first, a crawl
    // into the vault can only come from the preference for strong rooms.
    ASSERT_LT(place(barracks), place(vault)) << "the barracks come first";
    ASSERT_LT(place(vault), depotArea->GetNeighbourCount());

    // The avatar stands on open ground that no room joins to the depot.
    TEntDravex* avatar = AddAvatar(At(13, 13));
    ASSERT_FALSE(avatar->CanReachDepot(0x7fffffff));
    avatar->Process();
    // The crawl is the single action of the frame: the avatar has no ordinary walk to make from
    // ground that leads nowhere.
    ASSERT_EQ(Queued(avatar), (Types{kActionCrawlTo}));
    auto* crawl = Action<TCEntityActionCrawlTo>(avatar, kActionCrawlTo);
    TGridTile* dest = WorldToTile(crawl->GetCrawlDest());
    ASSERT_NE(dest, nullptr);
    EXPECT_EQ(dest->GetRoom(), vault);
    EXPECT_EQ(crawl->GetCrawlDest().x, dest->mCentre.x) << "a tile's centre";
    EXPECT_EQ(crawl->GetCrawlState(), TCEntityActionCrawlTo::kApproach);
    avatar->ClearActions(0);
}

TEST_F(AvatarBaseTest, TheAvatarWalksBesideATortureToWitnessItThenFacesIt) {
    MakeRoom(1000, "Corridor", 0, 15, 0, 15);
    AddDepot(At(1, 1));
    AddDescription(194, "Object", "Health=100\n");
    auto* rack = dynamic_cast<TEntScenery*>(Make(194, At(10, 10)));
    ASSERT_NE(rack, nullptr);
    rack->AddToGame(nullptr);
    // The object was not placed by the game, so the tile it covers is entered by hand. The
    // approach tile is looked for around the covered tiles.
    rack->GetCoveredTiles().push_back(Tile(10, 10));
    TEntDravex* avatar = AddAvatar(At(2, 10));
    avatar->AddTortureToWitness(rack);
    avatar->Process();
    auto* move = Action<TCEntityActionMoveTo>(avatar, kActionMoveTo);
    ASSERT_NE(move, nullptr);
    TGridTile* beside = WorldToTile(move->GetTarget());
    ASSERT_NE(beside, nullptr);
    EXPECT_TRUE(beside->IsNeighbour(Tile(10, 10))) << "the rack's approach tile, not the rack itself";
    EXPECT_EQ(move->GetTarget().x, beside->mCentre.x);

    // Moves the avatar to the tile it was heading for, as if it had walked there. The same frame
    // that queued a walk before must now queue only the turn.
    Settle(avatar);
    avatar->SetPosition(beside->mCentre);
    EXPECT_TRUE(avatar->IsNearTortureToWitness(rack));
    avatar->Process();
    EXPECT_EQ(Queued(avatar), Types{kActionTurnToFace});
    avatar->ClearActions(0);
    avatar->RemoveTortureToWitness(rack);
}

TEST_F(AvatarBaseTest, TheEvacuationWalksToTheDepotsServicePointAndDepartsThere) {
    MakeRoom(1000, "Corridor", 0, 15, 0, 15);
    // Goods are handed over 10 units behind the depot's origin.
    TEntDepot* depot = AddDepot(At(5, 2), "Hotspot\nHotspotName=pos_dummy_spawn\nHotspotPosition=0,10,0\n");
    const TVector3 service = depot->GetInsidePoint();
    ASSERT_EQ(service.y, At(5, 7).y);
    TQuestionGui gui;

    // Close to the depot's origin but 12 from its service point.
    TEntDravex* avatar = AddAvatar(At(5, 1));
    avatar->SetTransferDepot(depot);
    avatar->Process();
    EXPECT_EQ(gui.Open(), 0) << "not near yet";
    auto* move = Action<TCEntityActionMoveTo>(avatar, kActionMoveTo);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->GetTarget().y, depot->GetEntryPoint().y) << "to the approach point";

    avatar->ClearActions(0);
    avatar->SetTransferDepot(depot);
    avatar->SetPosition(At(5, 5)); // 4 from the service point
    avatar->Process();
    ASSERT_EQ(gui.Open(), 1);
    EXPECT_TRUE(gui.Answer(true));
    // Saying yes does not depart yet. The transfer counts a departure only once the avatar stands
    // at the service point, as the last part shows.
    EXPECT_EQ(GetIslandTransfer().GetDepartures(), 0);

    // Standing at the service point, the transfer departs and nothing else
    // happens in the frame.
    avatar->ClearActions(0);
    avatar->SetTransferDepot(depot);
    avatar->SetPosition(service);
    avatar->Process();
    EXPECT_EQ(GetIslandTransfer().GetDepartures(), 1);
    EXPECT_FALSE(avatar->HasActions());
    avatar->ClearActions(0);
}

} // namespace

namespace {

// Acting evil: of the objects in the avatar's room with a free slot for it,
// the random pick's is used; objects elsewhere, or without such a slot, are
// never chosen, and a room without one queues nothing.
TEST_F(AvatarBaseTest, ActingEvilUsesARandomObjectOfItsRoomWithAFreeSlotForIt) {
    MakeRoom(1000, "Corridor", 0, 7, 0, 7);
    MakeRoom(1003, "Barracks", 8, 15, 0, 7);
    TEntDravex* avatar = AddAvatar(At(3, 3));
    // Called before an object exists, to show that a room with nothing to use leaves the queue
    // empty.
    avatar->ActEvil();
    EXPECT_TRUE(Queued(avatar).empty()) << "nothing to act evil with";
    const std::string evil = "Hotspot\nHotspotName=Hotspot01\nHotspotPosition=0,1,0\nNumInteractionSlots=1\n"
                             "InteractionReason=BeingEvil\nHotspotName=Hotspot01\n";
    AddDescription(88201, "Object", evil);
    AddDescription(88202, "Object",
                   "Hotspot\nHotspotName=Hotspot01\nHotspotPosition=0,1,0\nNumInteractionSlots=1\n"
                   "InteractionReason=Working\nHotspotName=Hotspot01\n");
    // Makes the object and also enters it on its tile from both sides: the object lists the tile
    // it covers, and the tile names its occupant. The search over the room's tiles depends on
    // this.
    auto place = [&](uint32_t description, int column, int row) {
        auto* object = dynamic_cast<TEntObject*>(Make(description, At(column, row)));
        EXPECT_NE(object, nullptr);
        object->AddToGame(nullptr);
        // Standing on its square as a placement leaves it.
        object->GetCoveredTiles().push_back(Tile(column, row));
        Tile(column, row)->mOccupant = object;
        return object;
    };
    std::vector<TEntObject*> candidates = {place(88201, 1, 1), place(88201, 6, 5)};
    place(88202, 2, 6);  // no slot for acting evil
    place(88201, 12, 3); // another room
    std::vector<TEntity*> found;
    // The pick is an index into the objects in the order in which the grid finds them, which need
    // not be the order they were made in. The test runs the same search and keeps the two usable
    // objects to know which index means which.
    GetWorldGrid().FindEntitiesOnTileList(Tile(3, 3)->GetRoom()->GetTiles(), ET_Object, found);
    std::vector<TEntObject*> order;
    for (TEntity* entity : found)
        if (std::find(candidates.begin(), candidates.end(), entity) != candidates.end())
            order.push_back(static_cast<TEntObject*>(entity));
    ASSERT_EQ(order.size(), 2u);
    bool picked[2] = {false, false};
    for (uint32_t seed : {1u, 7u, 99u, 12345u, 4242u, 31337u}) {
        SCOPED_TRACE(seed);
        // Seeds the game's random numbers and tells which of two entries the next pick will take.
        // It is repeated for each seed, directly before the avatar draws.
        const size_t expected = SeedGamePick(seed, 2);
        picked[expected] = true;
        avatar->ClearActions(0);
        avatar->ActEvil();
        auto* interact = Action<TCEntityActionInteract>(avatar, kActionInteract);
        ASSERT_NE(interact, nullptr);
        EXPECT_EQ(interact->GetObjectID(), order[expected]->GetEntityID());
        EXPECT_EQ(interact->GetSlotIndex(), 0);
    }
    // Six seeds are of use only if they give both results; otherwise code that always takes the
    // same object could pass.
    EXPECT_TRUE(picked[0] && picked[1]) << "the seeds reach both objects";
    avatar->ClearActions(0);
}

} // namespace

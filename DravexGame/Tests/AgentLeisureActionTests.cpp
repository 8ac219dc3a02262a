// The leisure actions of visitors (having fun, visiting an attraction,
// taking pictures, using the group's preferred object), the crawl through a
// crawl space, and an agent's anger at the body bag of its own agency: what
// they choose, what they queue, when they end and their record.
#include "DravexGame/AI/Agent/AgentActionsLeisure.h"
#include "DravexGame/AI/Agent/AgentActionsObject.h"
#include "DravexGame/AI/Agent/AgentActionsSearch.h"
#include "DravexGame/Characters/CharacterStateActions.h"
#include "DravexGame/Characters/CrawlActions.h"
#include "DravexGame/Characters/EntityActionAnim.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/EntityFactory.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Entities/TouristAttraction.h"
#include "DravexGame/Tests/AgentRoomTestSupport.h"
#include "DravexGame/Visuals/Core/GameClock.h"
#include "DravexGame/World/CrawlSpaces.h"
#include "DravexGame/World/GridArea.h"
#include "DravexGame/World/MoveRoute.h"
#include "TarnBase/Resources/Resource.h"

#include <functional>
#include <memory>

namespace {

using namespace agenttest;
using chartest::ReadText;
using chartest::WriteText;

// Description IDs, not entity IDs: several entities can be made from one of them. The descriptions
// added in SetUp carry the same number at the front of their file name, so a changed ID needs its
// file name changed too.
constexpr uint32_t kPoser = 3101;
constexpr uint32_t kSwing = 4690;
constexpr uint32_t kHotel = 4691;
constexpr uint32_t kBodyBag = 4692;
constexpr uint32_t kOtherBodyBag = 4693;
constexpr uint32_t kAgency = 4694;

// Gives each test a morning clock, one large room and the descriptions of the objects used here.
// The helpers drive an action directly through Evaluate, Start, IsFinished and Finish or Abort,
// without a behaviour choosing it. Evaluate has to come before Start because it also picks the
// object, attraction, model or area that Start works on.
class AgentLeisureTest : public TAgentRoomFixture {
protected:
    void SetUp() override {
        TAgentRoomFixture::SetUp();
        // The scales are all 100, so a scale value in a test can be read directly as a percentage.
        const char* scales = "Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n";
        AddAgentDescription(kAgent, scales);
        AddAgentDescription(kPoser, scales, "Photographed\n");
        // The shortest and longest fun time are both 2, which leaves no spread in the time the
        // agent stays. The interaction names the hotspot Seat, so the two names must match.
        worldtest::AddDescriptionText(
            "ObjType=Object\nObjName=Swing\nHotspot\nHotspotName=Seat\nHotspotPosition=0,2,0\n"
            "---\nHealth=10\n---\n---\nNumInteractionSlots=1\n"
            "InteractionReason=HavingFun\nHotspotName=Seat\n"
            "MinimumFunTime=2\nMaximumFunTime=2\nCoolDownTime=30\n",
            "04690_Swing.desc");
        // Attracts in the morning and releases at night. An hour between the two, such as the
        // evening, offers a visitor nothing.
        worldtest::AddDescriptionText("ObjType=TouristAttraction\nObjName=Hotel\n---\n---\n---\n---\n"
                                      "Facility\nType=Sleep\nAttractTime=Morning\nReleaseTime=Night\nRange=40\n",
                                      "04691_Hotel.desc");
        // The two body bags differ in nothing but their ID, so a different reaction to them can
        // only come from the ID that the agency names.
        for (uint32_t id : {kBodyBag, kOtherBodyBag}) {
            char name[32];
            std::snprintf(name, sizeof name, "%05u_BodyBag.desc", id);
            worldtest::AddDescriptionText("ObjType=Item\nObjName=BodyBag\n---\n---\n---\nItemType=BodyBag\n---\n",
                                          name);
        }
        // The time of day decides whether the hotel attracts, so each test starts from the same
        // hour: 10 * 3600 = 36000 seconds into the day.
        GetGameClock().SetDate(MakeGameClockDate(2004, 120, 10 * 3600)); // morning
        // Covers tiles 0 to 11 both ways. The tests that paint a wall clear the game first and
        // build their own rooms, and they do not read mRoom.
        mRoom = MakeRoom(0, 11, 0, 11, kCatwalkRoom);
    }
    void TearDown() override { TAgentRoomFixture::TearDown(); }
    // The agent joins the group before it is returned, because the actions read the group's
    // memory, its preferred object and its interesting items.
    TEntAgent* AgentIn(TEntAgentGroup* group, const TVector3& position, uint32_t description = kAgent) {
        TEntAgent* agent = MakeAgent(position, description);
        group->AddMember(agent);
        return agent;
    }
    // T must fit the ObjType of the description, since the result of the cast is used at once. The
    // entity enters the game as the local player's, which the preferred object test needs: that
    // action looks for objects the player owns.
    template <class T>
    T* Make(uint32_t description, const TVector3& position) {
        auto* entity = dynamic_cast<T*>(CreateEntity(description, position, kIdentityOrientation, NewEntityID()));
        entity->AddToGame(GetGameSession()->GetLocalPlayer());
        return entity;
    }
    // Frames of the agent until the action ends; false when it never does.
    bool RunUntilFinished(TEntAgent* agent, TAgentAction& action, const std::function<void()>& eachFrame = {}) {
        // At 30 frames a second, 3000 frames are 100 seconds of game time, so an action that never
        // ends fails the test instead of hanging it.
        for (int frame = 0; frame < 3000; ++frame) {
            // Asked before the frame runs, so an action that has already ended costs no frame. The
            // call can do work as well: the preferred object action queues its interaction again
            // from here.
            if (action.IsFinished(agent)) return true;
            mClock.Step(1.0 / 30.0);
            // Only this agent is processed. Whatever else has to move along, such as a posing
            // tourist, must be processed by eachFrame.
            agent->Process();
            if (eachFrame) eachFrame();
        }
        return false;
    }
    // A behaviour that reads the record, and its running action.
    TAgentAction* Reload(TAgentBehaviour& behaviour, const std::string& text) {
        // Loading has two steps: Load reads the text, and PostLoad can still refuse what was read,
        // for example when the ID belongs to an entity of the wrong type.
        ReadText(text.c_str(), [&](TAsciiInFilter& in) { EXPECT_TRUE(behaviour.Load(in)); });
        EXPECT_TRUE(behaviour.PostLoad());
        return behaviour.GetCurrentAction();
    }
    // Reload, then the running action of the type, whose behaviour writes
    // the record back byte for byte, with the list of its one action after
    // it.
    template <class T>
    T* RoundTrip(TAgentBehaviour& behaviour, const std::string& text) {
        // Null when the record started an action of another type, so callers assert on the result.
        // The action is the behaviour's running one, so the behaviour has to stay in scope while
        // it is used.
        auto* loaded = dynamic_cast<T*>(Reload(behaviour, text));
        // Takes the value of the first line, so the text must begin with StartAction=. For
        // "StartAction=29,0.100000,0.900000" the prefix is 12 characters and the line break is at
        // 32, which leaves the 20 characters "29,0.100000,0.900000". The saved ActionList must
        // repeat exactly these.
        const std::string start =
            text.substr(std::strlen("StartAction="), text.find('\n') - std::strlen("StartAction="));
        EXPECT_EQ(WriteText([&](TAsciiOutFilter& out) { behaviour.Save(out); }), text + "ActionList=" + start + "\n");
        return loaded;
    }
    // Keeps the order of the queue but skips everything that is not an animation, so the expected
    // lists need not mention the walks between them.
    static std::vector<uint32_t> Anims(TEntCharacter* character) {
        std::vector<uint32_t> ids;
        for (TCEntityAction* action : character->GetActionQueue().GetActions())
            if (auto* anim = dynamic_cast<TCEntityActionAnim*>(action)) ids.push_back(anim->GetAnimID());
        return ids;
    }
    // Builds the record of a behaviour whose running action refers to one entity. With entity ID
    // 17 and the key Model, the second line is "Model=17". Numbers passed in startAction need six
    // decimals if the record goes through RoundTrip, which compares the saved text byte for byte.
    static std::string Record(const char* startAction, const char* key, TEntity* entity) {
        char text[160];
        std::snprintf(text, sizeof text, "StartAction=%s\n%s=%u\nCurrentBest=1.000000\n", startAction, key,
                      entity->GetEntityID());
        return text;
    }
    TEntRoom* mRoom = nullptr;
    enttest::TGameTimeStepper mClock;
};

TEST_F(AgentLeisureTest, HavingFunUsesTheSlotForItsTimeAndThenTheObjectCoolsDown) {
    auto* swing = Make<TEntObject>(kSwing, At(6, 6));
    TEntAgent* agent = AgentIn(MakeGroup(kTouristGroup), At(2, 2));
    TAgentActionHaveFun fun;
    // The swing is already in the game, but the action looks only at what the group remembers, so
    // its score stays at zero until AddObject.
    EXPECT_FLOAT_EQ(fun.Evaluate(agent), 0.0f) << "nothing remembered";
    agent->GetGroupMemory()->AddObject(swing);
    agent->SetAgentFlags(kAgentPanicked);
    EXPECT_FLOAT_EQ(fun.Evaluate(agent), 0.0f) << "no fun in a panic";
    agent->ClearAgentFlags(kAgentPanicked);

    float value = fun.Evaluate(agent);
    EXPECT_GT(value, 0.0f);
    EXPECT_LE(value, 1.0f);
    EXPECT_EQ(fun.GetFunObject(), swing);
    fun.Start(agent);
    // Exactly 2, as the description's minimum and maximum fun time are equal.
    EXPECT_FLOAT_EQ(agent->GetInteractionTimer(), 2.0f);
    // Collected over the frames, because by the time the action ends the agent has left the slot
    // and no longer shows which object it used.
    bool played = false;
    ASSERT_TRUE(RunUntilFinished(agent, fun, [&] { played |= agent->GetInteractionObject() == swing; }));
    EXPECT_TRUE(played) << "the agent sat in the slot";
    EXPECT_FALSE(agent->IsInteracting()) << "the fun time ran out";
    fun.Finish(agent);
    EXPECT_EQ(fun.GetFunObject(), nullptr);

    EXPECT_FLOAT_EQ(fun.Evaluate(agent), 0.0f) << "the swing's description cools down for the agent";
    // The cool-down of the description is 30: after 29 there is 1 left and the swing still scores
    // zero, and 2 more bring the total to 31, past the end.
    agent->UpdateCooling(29.0f);
    EXPECT_FLOAT_EQ(fun.Evaluate(agent), 0.0f);
    agent->UpdateCooling(2.0f);
    // This call also picks the swing again, which Finish had cleared, and the Start below depends
    // on it.
    EXPECT_GT(fun.Evaluate(agent), 0.0f);

    // Replaced before it ends: the agent is asked to leave the slot.
    fun.Start(agent);
    fun.Abort(agent);
    EXPECT_EQ(agent->GetInteractionTermReq(), 1u);
    // A stay that is cut short sets off the cool-down too, not only one that ran its full time.
    EXPECT_TRUE(agent->IsCooling(kSwing));
}

TEST_F(AgentLeisureTest, AVisitBooksARideAtTheNearestAttractionAndEndsWhenTheAgentIsNoLongerListed) {
    // The farther hotel is made first, so choosing by order of creation would give the wrong one.
    // From (2,2) it is about 11.3 tiles away and the other one is 4.
    auto* far = Make<TEntTouristAttraction>(kHotel, At(10, 10));
    auto* near = Make<TEntTouristAttraction>(kHotel, At(6, 2));
    TEntAgent* agent = AgentIn(MakeGroup(kTouristGroup), At(2, 2));
    TAgentActionVisitAttraction visit;
    GetGameClock().SetDate(MakeGameClockDate(2004, 120, 20 * 3600)); // evening
    EXPECT_FLOAT_EQ(visit.Evaluate(agent), 0.0f) << "nothing offered in the evening";
    GetGameClock().SetDate(MakeGameClockDate(2004, 120, 10 * 3600)); // morning
    ASSERT_FLOAT_EQ(visit.Evaluate(agent), 1.0f);
    EXPECT_EQ(visit.GetAttraction(), near);

    visit.Start(agent);
    ASSERT_NE(near->FindBooking(agent), nullptr);
    EXPECT_EQ(near->FindBooking(agent)->mFacilityType, FacilitySleep);
    EXPECT_EQ(far->FindBooking(agent), nullptr);
    auto* walk = dynamic_cast<TCEntityActionMoveTo*>(agent->GetActionQueue().GetActions().front());
    ASSERT_NE(walk, nullptr);
    // With the walk removed, only the booking keeps the visit running. The visit ends when the
    // agent has neither a booking nor anything left to do.
    agent->ClearActions(0);
    EXPECT_FALSE(visit.IsFinished(agent)) << "booked: it waits for the lift";

    // The running visit comes back from the record and still finds its booking.
    EXPECT_EQ(WriteText([&](TAsciiOutFilter& out) { visit.Save(out); }),
              "Attraction=" + std::to_string(near->GetEntityID()) + "\n");
    TAgentBehaviour behaviour;
    auto* loaded =
        RoundTrip<TAgentActionVisitAttraction>(behaviour, Record("29,0.100000,0.900000", "Attraction", near));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetAttraction(), near);
    // The record holds just the ID of the attraction. The booking is kept by the attraction and
    // found by agent, so the loaded action sees the one made by the first action's Start.
    EXPECT_FALSE(loaded->IsFinished(agent));

    // The queue has been empty since ClearActions, so taking the booking away meets the second
    // condition for the end.
    near->RemoveBooking(agent);
    EXPECT_TRUE(visit.IsFinished(agent)) << "no longer listed and nothing left to do";
    visit.Finish(agent);

    // Given up: the booking goes; a destroyed attraction ends the visit.
    ASSERT_FLOAT_EQ(visit.Evaluate(agent), 1.0f);
    visit.Start(agent);
    visit.Abort(agent);
    EXPECT_EQ(near->FindBooking(agent), nullptr);
    // Ended (its way to the entrance cut), it gives the booking back too.
    ASSERT_FLOAT_EQ(visit.Evaluate(agent), 1.0f);
    visit.Start(agent);
    ASSERT_NE(near->FindBooking(agent), nullptr);
    visit.Finish(agent);
    EXPECT_EQ(near->FindBooking(agent), nullptr) << "no booking left behind";
    // Called for its choice of attraction, which Start needs after the Finish above.
    visit.Evaluate(agent);
    visit.Start(agent);
    // The visit is still running, so both IsFinished and Finish have to cope with an attraction
    // that is gone. The pointer near must not be used after this.
    near->Destroy();
    EXPECT_TRUE(visit.IsFinished(agent));
    visit.Finish(agent);
}

TEST_F(AgentLeisureTest, ATouristPhotographsAPosingFellowTouristWhoseBehaviourWaitsForThePose) {
    TEntAgentGroup* tourists = MakeGroup(kTouristGroup);
    TEntAgent* photographer = AgentIn(tourists, At(3, 3));
    TEntAgent* poser = AgentIn(tourists, At(5, 3), kPoser);
    TAgentActionTakePictures pictures;
    // A separate action, so that evaluating the poser leaves the photographer's action untouched.
    TAgentActionTakePictures none;
    EXPECT_FLOAT_EQ(none.Evaluate(poser), 0.0f) << "a poser takes no pictures";
    poser->SetAgentFlags(kAgentPanicked);
    EXPECT_FLOAT_EQ(pictures.Evaluate(photographer), 0.0f) << "a panicking tourist does not pose";
    poser->ClearAgentFlags(kAgentPanicked);
    EXPECT_GT(pictures.Evaluate(photographer), 0.0f);
    ASSERT_EQ(pictures.GetModel(), poser);

    pictures.Start(photographer);
    // Start switches the model's behaviour off so that it chooses nothing else during the pose.
    // The last action in the model's queue switches it on again, so the pose has to run to its
    // end.
    EXPECT_FALSE(poser->IsBehaviourEnabled());
    const auto& pose = poser->GetActionQueue().GetActions();
    ASSERT_FALSE(pose.empty());
    EXPECT_NE(dynamic_cast<TCEntityActionEnableBehaviour*>(pose.back()), nullptr) << "the pose ends it";
    // One of three poses is chosen, and the test accepts whichever it is.
    std::vector<uint32_t> poses = Anims(poser);
    ASSERT_EQ(poses.size(), 1u);
    EXPECT_TRUE(poses[0] == TResource::StrToID("pose_for_photo1") ||
                poses[0] == TResource::StrToID("pose_for_photo2") || poses[0] == TResource::StrToID("pose_for_photo3"));
    EXPECT_EQ(Anims(photographer), std::vector<uint32_t>{TResource::StrToID("take_pictures")});
    // The model has to be processed by the callback, or its pose would stand still while the
    // photographer works through its own queue.
    ASSERT_TRUE(RunUntilFinished(photographer, pictures, [&] { poser->Process(); }));
    // The photographer can be done before the pose is, so the model gets up to 600 more frames to
    // empty its queue and reach the action that gives its behaviour back.
    for (int frame = 0; frame < 600 && poser->HasActions(); ++frame) poser->Process();
    EXPECT_TRUE(poser->IsBehaviourEnabled()) << "the pose gave the behaviour back";
    pictures.Finish(photographer);
    EXPECT_EQ(pictures.GetModel(), nullptr);

    TAgentBehaviour behaviour;
    auto* loaded = RoundTrip<TAgentActionTakePictures>(behaviour, Record("30,0.000000,1.000000", "Model", poser));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetModel(), poser);
    // Load accepts the record because the ID is just a number to it. PostLoad refuses it, as the
    // entity behind the ID is a swing. Short numbers will do here, since nothing is written back.
    TAgentBehaviour wrong;
    ReadText(Record("30,0,1", "Model", Make<TEntObject>(kSwing, At(9, 9))).c_str(),
             [&](TAsciiInFilter& in) { EXPECT_TRUE(wrong.Load(in)); });
    EXPECT_FALSE(wrong.PostLoad()) << "a model that is not an agent";
}

TEST_F(AgentLeisureTest, ThePreferredObjectIsUsedUntilAScaleIsWornDown) {
    auto* swing = Make<TEntObject>(kSwing, At(6, 6));
    TEntAgentGroup* group = MakeGroup(kTouristGroup);
    TEntAgent* agent = AgentIn(group, At(2, 2));
    TAgentActionInteractWithObject use;
    EXPECT_FLOAT_EQ(use.Evaluate(agent), 0.0f) << "the group prefers nothing";
    // Gives 4790, a description of which nothing stands in the game, so there is a preference but
    // no object to meet it.
    group->SetPreferedObject(kSwing + 100, HavingFun);
    EXPECT_FLOAT_EQ(use.Evaluate(agent), 0.0f) << "the player owns none of those";
    group->SetPreferedObject(kSwing, HavingFun);
    ASSERT_FLOAT_EQ(use.Evaluate(agent), 1.0f);
    EXPECT_EQ(use.GetObject(), swing);

    use.Start(agent);
    EXPECT_TRUE(agent->HasActions());
    // Emptying the queue does not end this action: the next IsFinished fills it again, so polling
    // it changes the agent's queue. Only a worn scale stops the repetition.
    agent->ClearActions(0);
    EXPECT_FALSE(use.IsFinished(agent)) << "the interaction is queued again";
    EXPECT_TRUE(agent->HasActions());
    // The maximum is 100, so 39 is just under the 40 % limit.
    agent->SetScale(kScaleEndurance, 39.0f);
    EXPECT_TRUE(use.IsFinished(agent)) << "Endurance below 40 % of its maximum";
    use.Finish(agent);
    // Finish asks the agent to leave its interaction, because the action would otherwise go on
    // using the object with no time limit of its own.
    EXPECT_EQ(agent->GetInteractionTermReq(), 1u);
    EXPECT_EQ(use.GetObject(), nullptr);

    TAgentBehaviour behaviour;
    auto* loaded =
        RoundTrip<TAgentActionInteractWithObject>(behaviour, Record("36,0.000000,1.000000", "Object", swing));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetObject(), swing);
}

TEST_F(AgentLeisureTest, ACrawlSpaceLeadsOnlyToAnAreaThatCannotBeWalkedTo) {
    // A wall cuts the grid in two rooms; a third room lies beside the first.
    DestroyAllEntitiesAndEvents();
    // Fills column 5 from edge to edge, leaving columns 0 to 4 and 6 to 11 with no way round on
    // foot.
    Paint(5, 5, 0, 11, mWall);
    TEntRoom* west = MakeRoom(0, 4, 0, 5, kCatwalkRoom);
    TEntRoom* beside = MakeRoom(0, 4, 6, 11, kCatwalkRoom);
    TEntRoom* east = MakeRoom(6, 11, 0, 11, kCatwalkRoom);
    TGridArea* here = Tile(1, 1)->mArea;
    TGridArea* walkable = Tile(1, 8)->mArea;
    TGridArea* beyond = Tile(8, 8)->mArea;
    ASSERT_TRUE(here && walkable && beyond);
    ASSERT_TRUE(west && beside && east);
    TEntAgent* agent = AgentIn(MakeGroup(), At(1, 1));
    // These two checks hold up the rest of the test: one area has to be reachable on foot and the
    // other not, or a zero score below would prove nothing.
    ASSERT_TRUE(agent->CanReach(walkable->GetCentre()));
    ASSERT_FALSE(agent->CanReach(beyond->GetCentre()));

    // A crawl space opens through a hatch at each end: the areas of the
    // hatches in the game form the network (an outdoor hatch counts as well;
    // an inner part does not).
    for (const char* name : {"02100_CrawlSpaceHatch.desc", "02101_CrawlSpaceHatch.desc", "02102_HatchInner.desc"})
        worldtest::AddDescriptionText("ObjType=Object\nObjName=Hatch\n---\n---\n---\nNumInteractionSlots=0\n", name);
    TAgentActionUseCrawlSpace crawl;
    EXPECT_FLOAT_EQ(crawl.Evaluate(agent), 0.0f) << "no crawl space here";
    Make<TEntObject>(kCrawlHatch, At(1, 1));
    // The inner part does not count as an opening, so the network still has a single area although
    // something stands on both sides of the wall.
    Make<TEntObject>(kCrawlHatchInner, At(8, 8));
    EXPECT_FLOAT_EQ(crawl.Evaluate(agent), 0.0f) << "a single opening leads nowhere";
    TEntObject* walkableEnd = Make<TEntObject>(kCrawlHatchOutdoor, At(1, 8));
    // Asked from the second area, the list still begins with the first one: the area that is asked
    // about is not moved to the front.
    EXPECT_EQ(FindCrawlSpaceNetwork(walkable).mNodes, (std::vector<TGridArea*>{here, walkable}));
    EXPECT_TRUE(FindCrawlSpaceNetwork(beyond).mNodes.empty()) << "no hatch stands beyond the wall";
    EXPECT_FLOAT_EQ(crawl.Evaluate(agent), 0.0f) << "the far end can be reached on foot";
    // The network now loses its walkable end and gains one beyond the wall, so the far end can no
    // longer be reached on foot and the score rises above zero.
    walkableEnd->Destroy();
    Make<TEntObject>(kCrawlHatch, At(8, 9));
    EXPECT_EQ(FindCrawlSpaceNetwork(here).mNodes, (std::vector<TGridArea*>{here, beyond}));
    ASSERT_GT(crawl.Evaluate(agent), 0.0f);
    // The area's score is divided by 3 to give the value of the action: a score of 1 gives about
    // 0.333.
    EXPECT_FLOAT_EQ(crawl.Evaluate(agent), float(TAgentActionUseCrawlSpace::ScoreArea(agent, beyond)) / 3.0f);
    EXPECT_EQ(crawl.GetTarget(), beyond);

    crawl.Start(agent);
    auto* crawlTo = dynamic_cast<TCEntityActionCrawlTo*>(agent->GetActionQueue().GetActions().front());
    ASSERT_NE(crawlTo, nullptr);
    // Compared by area, as the crawl's destination may be any tile of the area behind the wall.
    EXPECT_EQ(WorldToTile(crawlTo->GetCrawlDest())->mArea, beyond);

    std::string saved = WriteText([&](TAsciiOutFilter& out) { crawl.Save(out); });
    // True only if the text begins with Position=. The target is an area, not an entity, so it is
    // saved as a place in the world and found again from there. That is why the record below is
    // put together by hand and not by Record.
    ASSERT_EQ(saved.rfind("Position=", 0), 0u) << saved;
    TAgentBehaviour behaviour;
    auto* loaded = RoundTrip<TAgentActionUseCrawlSpace>(behaviour, "StartAction=33,0.000000,1.000000\n" + saved +
                                                                       "CurrentBest=1.000000\n");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetTarget(), beyond);
}

// The agent takes the crawl space by its own agent action: its group's
// frames choose the action, the crawl walks it to the hatch, and as it
// climbs in it leaves the game and lets go of the action without losing the
// crawl's own steps, which bring it out beyond the wall.
TEST_F(AgentLeisureTest, AnAgentCrawlsThroughACrawlSpaceByItsOwnAgentAction) {
    DestroyAllEntitiesAndEvents();
    Paint(5, 5, 0, 11, mWall);
    MakeRoom(0, 4, 0, 11, kCatwalkRoom);
    MakeRoom(6, 11, 0, 11, kCatwalkRoom);
    TGridArea* beyond = Tile(8, 8)->mArea;
    ASSERT_NE(beyond, nullptr);
    for (const char* name : {"02100_CrawlSpaceHatch.desc", "02101_CrawlSpaceHatch.desc", "02102_HatchInner.desc"})
        worldtest::AddDescriptionText("ObjType=Object\nObjName=Hatch\n---\n---\n---\nNumInteractionSlots=0\n", name);
    Make<TEntObject>(kCrawlHatch, At(1, 1));
    Make<TEntObject>(kCrawlHatch, At(8, 9));
    // The behaviours are shared by the whole program, so the table is emptied here and again at
    // the end to keep Crawl out of other tests.
    GetAgentBehaviours().Reset();
    // The standard and the backup action are both the crawl, so the agent cannot fall back on
    // something else.
    ReadText("BehaviourEntry\nBehaviourName=Crawl\nStandardAction=AA_USECRAWLSPACEACTION 1.0 1.0\n"
             "BackupAction=AA_USECRAWLSPACEACTION 1.0 1.0\n",
             [](TAsciiInFilter& in) { GetAgentBehaviours().ReadFrom(in); });
    TEntAgent* agent = AgentIn(MakeGroup(), At(2, 2));
    ASSERT_FALSE(agent->CanReach(beyond->GetCentre()));
    agent->SetOverrideBehaviour("Crawl", false);
    bool hidden = false;
    // All entities are processed here, not the agent alone, since the choice of the action comes
    // from the group's frames. The planning queue is advanced in each frame as well.
    for (int frame = 0; frame < 3000; ++frame) {
        mClock.Step(1.0 / 30.0);
        ProcessEntities();
        AdvancePlanningQueue();
        // Stays set once the agent has been out of the game, as it is back in the game by the time
        // the loop ends.
        hidden = hidden || !agent->IsInGame();
        TGridTile* under = WorldToTile(agent->GetPosition());
        // Being in the far area is not enough: the agent must have vanished and come back first.
        // The tile is checked for null before its area is read.
        if (hidden && agent->IsInGame() && under && under->mArea == beyond) break;
    }
    EXPECT_TRUE(hidden) << "it climbed in";
    EXPECT_TRUE(agent->IsInGame());
    TGridTile* end = WorldToTile(agent->GetPosition());
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->mArea, beyond) << "and out beyond the wall";
    GetAgentBehaviours().Reset();
}

TEST_F(AgentLeisureTest, AreasAtTheFarEndScoreByTheirSizeAndWhetherTheGroupKnowsTheirRoom) {
    TEntAgent* agent = AgentIn(MakeGroup(), At(1, 1));
    TGridArea* area = Tile(1, 1)->mArea;
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(TAgentActionUseCrawlSpace::ScoreArea(agent, area), 1) << "a known room of no tile set";
    // Lies in the same room as the area above, so the drop from 1 to 0 comes from its size and not
    // from what the group knows.
    TGridArea small(mRoom);
    small.AddTiles({Tile(3, 3), Tile(3, 4), Tile(3, 5)});
    EXPECT_EQ(TAgentActionUseCrawlSpace::ScoreArea(agent, &small), 0) << "three tiles are too few";
}

// An investigator photographs an item where it lies: it walks into the
// item's own tile, not to one beside it.
TEST_F(AgentLeisureTest, AnInvestigatorWalksOntoTheTileOfTheItemItLooksAt) {
    TEntAgentGroup* group = MakeGroup();
    group->AddOperation(kPurposeInvestigate);
    // Items are listed by description ID, but the group must also remember the actual item, which
    // AddObject sees to below.
    group->AddInterestingItem(kOtherBodyBag);
    TEntAgent* agent = AgentIn(group, At(2, 2));
    auto* bag = Make<TEntItem>(kOtherBodyBag, At(5, 5));
    agent->GetGroupMemory()->AddObject(bag);
    TAgentActionInvestigateObject investigate;
    ASSERT_FLOAT_EQ(investigate.Evaluate(agent), 1.0f);
    investigate.Start(agent);
    // Compares the tiles themselves, so a neighbouring tile fails even if it is close enough to
    // reach the item.
    EXPECT_EQ(WorldToTile(investigate.GetAccessPoint()), WorldToTile(bag->GetPosition()));
    RunUntilFinished(agent, investigate);
    EXPECT_EQ(WorldToTile(agent->GetPosition()), WorldToTile(bag->GetPosition())) << "walked there";
}

TEST_F(AgentLeisureTest, AnAgentIsAngryAtTheBodyBagOfItsOwnAgencyAndItsGroupFearsTheBaseMore) {
    worldtest::AddDescriptionText("ObjType=LawAgency\nObjName=Agency\nBodyBagID=" + std::to_string(kBodyBag) + "\n",
                                  std::to_string(kAgency) + "_Agency.desc");
    // Created without Make, so the agency is not added to the game or to the player.
    TEntity* agency = CreateEntity(kAgency, TVector3(0.0f, 0.0f, 0.0f), kIdentityOrientation, NewEntityID());
    ASSERT_NE(agency, nullptr);
    TEntAgentGroup* group = MakeGroup();
    group->SetAgency(agency);
    group->AddOperation(kPurposeInvestigate);
    group->AddInterestingItem(kBodyBag);
    group->AddInterestingItem(kOtherBodyBag);
    TEntAgent* agent = AgentIn(group, At(2, 2));
    // Takes no part in the action. It shows that the effect reaches the rest of the group and not
    // just the agent that looked at the bag.
    TEntAgent* comrade = AgentIn(group, At(2, 3));
    // This is the BodyBagID of the group's agency, and the link by which the agent recognises a
    // bag of its own side.
    EXPECT_EQ(agent->GetDeathDropDescriptionID(), kBodyBag);

    struct {
        uint32_t bag;
        bool angry;
        float threat;
    } cases[] = {{kOtherBodyBag, false, 0.0f}, {kBodyBag, true, 0.5f}};
    for (const auto& c : cases) {
        auto* bag = Make<TEntItem>(c.bag, At(5, 5));
        agent->GetGroupMemory()->AddObject(bag);
        // Read anew for each bag, as the same two agents serve both cases and only the change
        // counts: 0 for the other bag and 0.5 for their own.
        float before = comrade->GetModifier(2);
        TAgentActionInvestigateObject investigate;
        ASSERT_FLOAT_EQ(investigate.Evaluate(agent), 1.0f) << c.bag;
        ASSERT_EQ(investigate.GetObject(), bag);
        investigate.Start(agent);
        std::vector<uint32_t> expected{TResource::StrToID("pictures_of_bodybag")};
        // The anger comes before the pictures and does not replace them.
        if (c.angry) expected.insert(expected.begin(), TResource::StrToID("angry_at_death"));
        EXPECT_EQ(Anims(agent), expected) << c.bag;
        // Skips the walk and the animations: with an empty queue and the agent at the access
        // point, the action is finished without running a frame.
        agent->ClearActions(0);
        agent->SetPosition(investigate.GetAccessPoint());
        ASSERT_TRUE(investigate.IsFinished(agent));
        investigate.Finish(agent);
        EXPECT_FLOAT_EQ(comrade->GetModifier(2) - before, c.threat) << c.bag;
        // Removed so that the next round has only its own bag to choose.
        bag->Destroy();
    }
    // The group lets go of the agency before it is destroyed, so it is not left holding a pointer
    // to it.
    group->SetAgency(nullptr);
    agency->Destroy();
}

} // namespace

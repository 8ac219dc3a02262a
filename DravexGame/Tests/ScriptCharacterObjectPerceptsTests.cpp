// The character, object and interaction percepts, each run by a network on
// real characters, objects and interaction slots: finished actions and
// animations, interaction endings, arriving at and leaving by hotspots, the
// interaction slots of an object and a character's condition.
#include "DravexGame/Characters/Agent.h"
#include "DravexGame/Characters/AgentGroup.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Scripts/ATNAgent.h"
#include "DravexGame/Scripts/ATNManager.h"
#include "DravexGame/Scripts/ATNResources.h"
#include "DravexGame/Scripts/ScriptElement.h"
#include "DravexGame/Tests/ATNTestSupport.h"
#include "DravexGame/Tests/CharacterActionTestSupport.h"
#include "Middleware/TarnAI/ATNCursor.h"
#include "Middleware/TarnGraphics/AnimationModel.h"
#include "TarnBase/General/Runtime/RootHash.h"
#include "TarnBase/Resources/Resource.h"
#include "TestSupport/DebugCapture.h"

#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

using namespace acttest;

namespace {

// Each name is used three times: as the percept in the script, as the name of the network around
// it and as the argument of Perceive(). A percept missing here has no network, so Perceive() could
// not run it.
const char* const kPercepts[] = {"TATNPerceptActionsFinished",
                                 "TATNPerceptAnimationFinished",
                                 "TATNPerceptAllAnimationsFinished",
                                 "TATNPerceptInteractionTerminationConditions",
                                 "TATNPerceptUrgentInteractionTerminationConditions",
                                 "TATNPerceptExitHotspotClear",
                                 "TATNPerceptArrivedAtHotspot",
                                 "TATNPerceptNumberInteractionSlotsInUseLessEqual",
                                 "TATNPerceptNumberInteractionSlotsInUseGreaterEqual",
                                 "TATNPerceptHotspotBlocked",
                                 "TATNPerceptCanInteractWithObject",
                                 "TATNPerceptIsCharacterMale",
                                 "TATNPerceptIsCharacterSafeToGrab",
                                 "TATNPerceptIsCharacterInteractingWithObject",
                                 "TATNPerceptIsBipedType",
                                 "TATNPerceptIsInPrison",
                                 "TATNPerceptIsCaptured",
                                 "TATNPerceptHasHeat"};

// One network a percept, named for it: its value picks the number the
// network writes into its first slot (1 when the test holds, 2 when not).
// The next two slots are the percept's resources; start integer 0 is its
// parameter.
std::string PerceptNetworks() {
    // For TATNPerceptIsCaptured the text gives a node Ask with "When=TATNPerceptIsCaptured $0 @R0
    // @R1 -> Yes". If the percept holds, the network goes to Yes and writes 1; otherwise Go=No
    // leads to the node that writes 2. Writing a number in both cases lets Perceive() tell a false
    // percept from a network that did not run.
    std::string text;
    for (const char* percept : kPercepts)
        text += std::string("Network=") + percept +
                "\nSlot=Out:Number\nSlot=R0:Resource\nSlot=R1:Resource\nNode=Ask\nWhen=" + percept +
                " $0 @R0 @R1 -> Yes\nGo=No\nNode=Yes\nEffect=TATNEffectCreateNumber 1 @Out\n"
                "Node=No\nEffect=TATNEffectCreateNumber 2 @Out\n";
    return text;
}

// Description ids of this file's own. One test also uses kUnmarked + 10, which is 5214, so a new
// constant must not take that value.
constexpr uint32_t kDancer = 5200;
constexpr uint32_t kWoman = 5201;
constexpr uint32_t kPair = 5202;
constexpr uint32_t kTrainer = 5203;
constexpr uint32_t kUnmarked = 5204;
constexpr uint32_t kAgentDescription = 5205;
constexpr uint32_t kAgentGroupDescription = 5206;
constexpr uint32_t kCell = 5207;
constexpr float kPi = 3.14159265f;

// Lies outside the 0 and 1 that Perceive() returns for a percept that ran, so comparing with
// either of those also fails when the percept threw.
constexpr float kThrew = -1.0f;

// Perceive() is the centre of the fixture: it starts the network named for a percept on a new
// agent, fills the slots with the test's resources, runs the manager and reads the number back.
// The other helpers build what goes into those slots: groups, single entities, animated dancers
// and objects with chosen interaction slots.
class ScriptCharacterObjectPerceptTest : public TCharacterActionFixture {
protected:
    void SetUp() override {
        TCharacterActionFixture::SetUp();
        // Supplies the model as text, so no model file is needed. Only "dancer.gr2" is answered,
        // with the two animations that the animation test plays or asks about.
        TElementClump::SetModelSource([](const char* name, std::string& text) {
            if (std::string(name) != "dancer.gr2") return false;
            text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\nAnimation=spin,2\nAnimation=wave,1\n";
            return true;
        });
        // Loads the networks after the base fixture is up. Perceive() finds them by name, so this
        // has to happen before its first call.
        mData.emplace(PerceptNetworks());
    }
    // Agents are stopped before the data their networks come from is dropped, and the model source
    // is removed last, after the base fixture has finished with its entities.
    void TearDown() override {
        for (TATNAgent* agent : mAgents)
            if (!agent->IsDeleted()) agent->Terminate();
        while (GetATNManager()->IsPassOpen()) GetATNManager()->Process();
        GetATNManager()->ClearEvents();
        mAgents.clear();
        mData.reset();
        TCharacterActionFixture::TearDown();
        TElementClump::SetModelSource(nullptr);
    }

    // The percept's value for the resources (null: an empty slot) and the
    // parameter, or kThrew with the message in mFailure.
    float Perceive(const char* percept, std::initializer_list<TATNObject*> resources, int32_t parameter = 0) {
        // A percept that throws shows up here only as debug text, so the capture has to be running
        // before the network does.
        TDebugCapture capture;
        TATNNetworkRef reference(TResource::StrToID(percept));
        // Becomes start integer 0, which the script reads as $0. Hotspot and animation ids, counts
        // and body types all travel this way.
        reference.AddInt(parameter);
        auto* agent = new TATNAgent(nullptr);
        agent->StartNetwork(reference);
        // Remembered for TearDown(), which ends the agents that are still running.
        mAgents.push_back(agent);
        TATNNetworkCursor* network = agent->GetCursor()->GetNetworkCursor(0);
        TCNumberATNResource* out = MakeNumberObject();
        // The test supplies the object for the Out slot itself, so that it can read the number
        // after the network has run.
        network->GetSlot(0)->SetDataWithNoTypeCheck(out);
        int slot = 1;
        // Slots 1 and 2 are R0 and R1, so at most two resources fit. Skipping the type check lets
        // a test put in a wrong class or null, leaving it to the percept to reject them.
        for (TATNObject* resource : resources) network->GetSlot(slot++)->SetDataWithNoTypeCheck(resource);
        GetATNManager()->Process();
        size_t failed = capture.Text().find(" failed: ");
        // " failed: " is nine characters long, so the text after it is the bare message: "X
        // failed: resource Character not found" leaves "resource Character not found", perhaps
        // with more output behind it. Tests therefore search within mFailure instead of comparing
        // it whole.
        mFailure = failed == std::string::npos ? std::string() : capture.Text().substr(failed + 9);
        if (!mFailure.empty()) return kThrew;
        // Any other number means that neither the Yes nor the No node was reached.
        EXPECT_TRUE(out->mValue == 1 || out->mValue == 2) << percept << " did not run";
        return out->mValue == 1 ? 1.0f : 0.0f;
    }

    // A group resource of the class holding the entities.
    static TCEntityGroupATNResource* Group(TCEntityGroupATNResource* group, std::initializer_list<TEntity*> members) {
        for (TEntity* member : members) group->AddMember(member);
        GetATNManager()->mDynamicContainer->AddObject(group);
        return group;
    }
    // The same members can be wrapped as characters or as plain entities. The class decides
    // whether a percept accepts the group, whatever the members are.
    static TCEntityGroupATNResource* Characters(std::initializer_list<TEntity*> members) {
        return Group(new TCCharacterGroupATNResource, members);
    }
    static TCEntityGroupATNResource* Entities(std::initializer_list<TEntity*> members) {
        return Group(new TCEntityGroupATNResource, members);
    }
    // The entity chooses the resource class. A character's resource is also accepted where a
    // percept asks for a character group, which the tests use to pass a single character.
    static TATNObject* Resource(TEntity* entity) { return entity->CreateATNResource(); }

    TEntity* Dancer(const TVector3& at) {
        // The description is added on the first call only, so a test can make several dancers from
        // it.
        if (!FindEntityDescription(kDancer)) AddDescription(kDancer, "BuildingBlock", "Filename=dancer.gr2\n");
        TEntity* dancer = Make(kDancer, at);
        dancer->AddToGame(Player(0));
        return dancer;
    }
    // An object of the description with the slots' lines.
    TEntObject* SlotObject(uint32_t id, const std::string& slots) {
        // The slot lines count only the first time an id is used; a later call with the same id
        // reuses the first description. Objects with different slots need different ids.
        if (!FindEntityDescription(id))
            AddDescription(id, "Object",
                           "Hotspot\nHotspotName=Hot0\nHotspotPosition=0,1,0\nHotspot\nHotspotName=Hot1\n"
                           "HotspotPosition=0,-1,0\n---\nHealth=10\n---\n---\n" +
                               slots);
        auto* object = static_cast<TEntObject*>(Make(id, TVector3(20, 20, 0)));
        object->AddToGame(Player(1));
        return object;
    }

    // Optional so that it can be built in SetUp() after the base fixture and dropped in TearDown()
    // before it.
    std::optional<atntest::TScopedATNData> mData;
    std::vector<TATNAgent*> mAgents;
    // Overwritten by each Perceive(), and empty if the percept did not throw, so it has to be read
    // before the next call.
    std::string mFailure;
};

// --- Typed reads ---

TEST_F(ScriptCharacterObjectPerceptTest, ResourcesOfTheWrongClassThrowAndRequiredOnesMustBeThere) {
    TEntity* walker = Walker(TVector3(2, 2, 0));
    TATNObject* number = MakeNumberObject();
    struct TCase {
        const char* mPercept;
        std::vector<TATNObject*> mResources;
        const char* mMessage;
    };
    // The messages name the resource by the role the percept gives it, such as Character or
    // Object, and not by its slot. In the third row the group does hold a character, but its class
    // is the plain entity group, which is enough to be refused.
    const TCase cases[] = {
        {"TATNPerceptIsCaptured", {number}, "resource Character could not be cast to type TCCharacterATNResource"},
        {"TATNPerceptCanInteractWithObject",
         {Resource(walker), Resource(walker)},
         "resource Object could not be cast to type TCObjectATNResource"},
        {"TATNPerceptActionsFinished",
         {Entities({walker})},
         "resource CharacterGroup could not be cast to type TCCharacterGroupATNResource"},
        {"TATNPerceptIsCharacterMale", {nullptr}, "resource Character not found"},
        {"TATNPerceptIsCharacterInteractingWithObject", {nullptr}, "resource Character not found"},
    };
    for (const TCase& c : cases) {
        TDebugCapture capture;
        // Perceive() takes an initializer list, whose length is fixed where it is written, so a
        // vector of one or two resources needs a branch for each length.
        float value = c.mResources.size() == 1 ? Perceive(c.mPercept, {c.mResources[0]})
                                               : Perceive(c.mPercept, {c.mResources[0], c.mResources[1]});
        EXPECT_EQ(value, kThrew) << c.mPercept;
        EXPECT_NE(mFailure.find(c.mMessage), std::string::npos) << c.mPercept << ": " << mFailure;
    }
}

TEST_F(ScriptCharacterObjectPerceptTest, EmptyNeededResourcesAndGoneEntitiesTestFalse) {
    TEntity* walker = Walker(TVector3(2, 2, 0));
    TEntObject* bench = Bench(TVector3(10, 10, 0));
    // Made while the walker is alive and kept after Destroy(), which gives a resource that is
    // present but has lost its entity.
    TATNObject* gone = Resource(walker);
    const char* const single[] = {"TATNPerceptInteractionTerminationConditions",
                                  "TATNPerceptUrgentInteractionTerminationConditions",
                                  "TATNPerceptNumberInteractionSlotsInUseLessEqual",
                                  "TATNPerceptHotspotBlocked",
                                  "TATNPerceptIsBipedType",
                                  "TATNPerceptIsInPrison",
                                  "TATNPerceptIsCaptured",
                                  "TATNPerceptHasHeat",
                                  "TATNPerceptExitHotspotClear"};
    // The parameter 10 matters for the LessEqual percept: a missing object counted as zero slots
    // in use would pass as 0 <= 10, so a result of 0 shows that the absence itself is what fails.
    for (const char* percept : single) EXPECT_EQ(Perceive(percept, {nullptr}, 10), 0.0f) << percept;
    EXPECT_EQ(Perceive("TATNPerceptArrivedAtHotspot", {nullptr, Resource(bench)}), 0.0f);
    EXPECT_EQ(Perceive("TATNPerceptCanInteractWithObject", {nullptr, Resource(bench)}), 0.0f);
    EXPECT_EQ(Perceive("TATNPerceptCanInteractWithObject", {Resource(walker), nullptr}), 0.0f);

    walker->Destroy();
    // The same percept throws when the slot is empty, as the test above shows. A resource without
    // its entity is a plain false instead.
    EXPECT_EQ(Perceive("TATNPerceptIsCharacterMale", {gone}), 0.0f) << "its entity is gone";
    EXPECT_EQ(Perceive("TATNPerceptIsCharacterSafeToGrab", {gone}), 0.0f);
}

// --- Actions and animations ---

TEST_F(ScriptCharacterObjectPerceptTest, ActionsFinishedWhenNoMemberHasQueuedActions) {
    TEntCharacter* idle = Walker(TVector3(2, 2, 0));
    TEntCharacter* busy = Walker(TVector3(4, 2, 0));
    // A wait of 60 seconds, long enough to stay queued while the percepts below run.
    busy->QueueAction(new TCEntityActionWait(TTime::MakeSecondsFromInt(60)), 0);
    EXPECT_EQ(Perceive("TATNPerceptActionsFinished", {Characters({})}), 1.0f) << "an empty group";
    EXPECT_EQ(Perceive("TATNPerceptActionsFinished", {nullptr}), 1.0f) << "no group";
    EXPECT_EQ(Perceive("TATNPerceptActionsFinished", {Characters({idle})}), 1.0f);
    // One busy member is enough to make the whole group unfinished.
    EXPECT_EQ(Perceive("TATNPerceptActionsFinished", {Characters({idle, busy})}), 0.0f);
    EXPECT_EQ(Perceive("TATNPerceptActionsFinished", {Resource(busy)}), 0.0f) << "a single character";
}

TEST_F(ScriptCharacterObjectPerceptTest, AnimationsFinishedOverEveryMember) {
    TEntity* dancer = Dancer(TVector3(4, 6, 0));
    TEntity* still = Dancer(TVector3(8, 6, 0));
    uint32_t spin = TResource::StrToID("spin");
    uint32_t wave = TResource::StrToID("wave");
    // Looped, so the animation does not come to an end while the cases are checked.
    dancer->PlayAnimation(spin, AnimationLoop);
    struct TCase {
        const char* mPercept;
        TATNObject* mGroup;
        uint32_t mAnimation;
        float mValue;
    };
    // With id 0 AnimationFinished is false even for a dancer that plays nothing. With a real id it
    // asks whether no member is playing that animation: spin fails because of the second dancer,
    // wave holds although that dancer is busy with spin, and an empty group passes.
    // AllAnimationsFinished needs no id and fails as soon as a member plays anything.
    const TCase cases[] = {
        {"TATNPerceptAnimationFinished", Entities({}), 0, 0.0f},
        {"TATNPerceptAnimationFinished", Entities({still}), 0, 0.0f},
        {"TATNPerceptAnimationFinished", Entities({}), spin, 1.0f},
        {"TATNPerceptAnimationFinished", Entities({still, dancer}), spin, 0.0f},
        {"TATNPerceptAnimationFinished", Entities({still, dancer}), wave, 1.0f},
        {"TATNPerceptAllAnimationsFinished", Entities({still}), 0, 1.0f},
        {"TATNPerceptAllAnimationsFinished", Entities({still, dancer}), 0, 0.0f},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Perceive(c.mPercept, {c.mGroup}, int32_t(c.mAnimation)), c.mValue)
            << c.mPercept << " " << c.mAnimation << " " << static_cast<TCEntityGroupATNResource*>(c.mGroup)->GetSize();
}

// --- Hotspots ---

TEST_F(ScriptCharacterObjectPerceptTest, ArrivedAtHotspotNeedsThePlaceAndTheFacing) {
    // The bench's Hot2 lies at (11, 10) and faces +x.
    TEntObject* bench = Bench(TVector3(10, 10, 0));
    TEntCharacter* walker = Walker(TVector3(2, 2, 0));
    int32_t hot2 = int32_t(TResource::StrToID("Hot2"));
    struct TCase {
        TVector3 mAt;
        float mTurn; // radians from +x
        int32_t mHotspot;
        float mValue;
    };
    // The cases enclose the tolerance from both sides. Being 0.005 off in place or in turn still
    // counts as arrived, while 0.02 off in either does not, whichever way the turn goes. A half
    // turn at the exact spot fails too, and so does a hotspot name the bench lacks.
    const TCase cases[] = {
        {TVector3(11.005f, 10, 0), 0.0f, hot2, 1.0f},
        {TVector3(11.005f, 10, 0), 0.02f, hot2, 0.0f},
        {TVector3(11, 10, 0), -0.02f, hot2, 0.0f},
        {TVector3(11, 10, 0), 0.005f, hot2, 1.0f},
        {TVector3(11, 10.02f, 0), 0.0f, hot2, 0.0f},
        {TVector3(11, 10, 0), kPi, hot2, 0.0f},
        {TVector3(11, 10, 0), 0.0f, int32_t(TResource::StrToID("NoSuchHotspot")), 0.0f},
    };
    for (const TCase& c : cases) {
        TQuaternion facing;
        // The turn as a direction in the plane: 0 gives (1, 0, 0), the way Hot2 faces.
        facing.MakeUnitYRotation(TVector3(std::cos(c.mTurn), std::sin(c.mTurn), 0));
        walker->SetPosOrient(c.mAt, facing);
        EXPECT_EQ(Perceive("TATNPerceptArrivedAtHotspot", {Resource(walker), Resource(bench)}, c.mHotspot), c.mValue)
            << c.mAt.x << "," << c.mAt.y << " turned " << c.mTurn;
    }
}

TEST_F(ScriptCharacterObjectPerceptTest, ExitHotspotClearLooksAtTheTileAndThenNextToIt) {
    // Hot2 of a bench at (9, 10) lies at (10, 10): tile (5, 5).
    TEntObject* bench = Bench(TVector3(9, 10, 0));
    int32_t hot2 = int32_t(TResource::StrToID("Hot2"));
    EXPECT_EQ(Perceive("TATNPerceptExitHotspotClear", {Resource(bench)}, hot2), 1.0f) << "an open tile";

    // Only the hotspot's own tile is closed, so the percept has to look at the neighbours to find
    // a place to step to.
    GetWorldGrid().GetTile(5, 5)->mFlags |= TileFlagSolid;
    EXPECT_EQ(Perceive("TATNPerceptExitHotspotClear", {Resource(bench)}, hot2), 1.0f) << "a free tile next to it";
    // Columns and rows 4 to 6 are tile (5, 5) and its eight neighbours, so nothing next to the
    // hotspot is left free.
    for (int row = 4; row <= 6; ++row)
        for (int column = 4; column <= 6; ++column) GetWorldGrid().GetTile(column, row)->mFlags |= TileFlagSolid;
    EXPECT_EQ(Perceive("TATNPerceptExitHotspotClear", {Resource(bench)}, hot2), 0.0f) << "walled in";

    // A hotspot that the bench does not have gives no place to check, and the answer is false.
    EXPECT_EQ(Perceive("TATNPerceptExitHotspotClear", {Resource(bench)}, int32_t(TResource::StrToID("Nowhere"))), 0.0f);
    // Off the grid (16 x 16 tiles reach x = 31), whatever the tiles.
    TEntObject* outside = Bench(TVector3(40, 10, 0));
    EXPECT_EQ(Perceive("TATNPerceptExitHotspotClear", {Resource(outside)}, hot2), 0.0f);
    // The low side of the grid as well, where the coordinates turn negative.
    TEntObject* below = Bench(TVector3(10, -1.5f, 0));
    EXPECT_EQ(Perceive("TATNPerceptExitHotspotClear", {Resource(below)}, int32_t(TResource::StrToID("Hot1"))), 0.0f);
}

// --- Interaction slots ---

TEST_F(ScriptCharacterObjectPerceptTest, SlotsInUseAreCountedAgainstTheSlotCount) {
    TEntObject* bench = Bench(TVector3(10, 10, 0));
    TEntCharacter* walker = Walker(TVector3(11, 10, 0));
    // The walker stands where Hot2 is and takes the slot with index 2, so exactly one slot is in
    // use for all the cases.
    ASSERT_TRUE(walker->BeginInteraction(bench, 2));
    ASSERT_EQ(bench->GetInteractionSlotsInUse(), 1);
    struct TCase {
        const char* mPercept;
        int32_t mCount;
        float mValue;
    };
    // Both comparisons include equality: with one slot in use, a count of 1 satisfies each of
    // them, while 0 fails LessEqual and 2 fails GreaterEqual.
    const TCase cases[] = {
        {"TATNPerceptNumberInteractionSlotsInUseLessEqual", 0, 0.0f},
        {"TATNPerceptNumberInteractionSlotsInUseLessEqual", 1, 1.0f},
        {"TATNPerceptNumberInteractionSlotsInUseGreaterEqual", 1, 1.0f},
        {"TATNPerceptNumberInteractionSlotsInUseGreaterEqual", 2, 0.0f},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Perceive(c.mPercept, {Resource(bench)}, c.mCount), c.mValue) << c.mPercept << " " << c.mCount;
}

TEST_F(ScriptCharacterObjectPerceptTest, HotspotBlockedWhenASlotsHotspotCannotBeWalkedTo) {
    // The bench serves as the counterexample: its slots' hotspots can be walked to, so nothing
    // counts as blocked.
    EXPECT_EQ(Perceive("TATNPerceptHotspotBlocked", {Resource(Bench(TVector3(10, 10, 0)))}), 0.0f);
    // The second slot names no hotspot: nowhere to stand.
    TEntObject* unmarked = SlotObject(kUnmarked, "NumInteractionSlots=2\nInteractionReason=Working\nHotspotName=Hot0\n"
                                                 "InteractionReason=Working\n");
    EXPECT_EQ(Perceive("TATNPerceptHotspotBlocked", {Resource(unmarked)}), 1.0f);
}

TEST_F(ScriptCharacterObjectPerceptTest, CanInteractWithObjectNeedsASlotTheCharacterMayTake) {
    TEntCharacter* first = Walker(TVector3(2, 2, 0));
    TEntCharacter* second = Walker(TVector3(4, 2, 0));
    // Two slots that exclude each other.
    TEntObject* pair = SlotObject(kPair, "NumInteractionSlots=2\nInteractionReason=Working\nHotspotName=Hot0\n"
                                         "ExclusionMask=1\nInteractionReason=Working\nHotspotName=Hot1\n"
                                         "ExclusionMask=1\n");
    EXPECT_EQ(Perceive("TATNPerceptCanInteractWithObject", {Resource(second), Resource(pair)}), 1.0f);
    // Occupying slot 0 marks slot 1 as excluded, since both carry the same mask. The object then
    // has an empty slot that nobody may take.
    ASSERT_TRUE(first->BeginInteraction(pair, 0));
    ASSERT_TRUE(pair->GetInteractionSlot(1)->mExcluded);
    EXPECT_EQ(Perceive("TATNPerceptCanInteractWithObject", {Resource(second), Resource(pair)}), 0.0f)
        << "the free slot is excluded by the occupied one";

    TEntObject* bench = Bench(TVector3(10, 10, 0));
    // Blocks slots 0 and 2 and leaves slot 1 open, so a single usable slot is enough for a true
    // answer. Blocking that one below turns it false.
    for (int i = 0; i < 3; ++i) bench->GetInteractionSlot(i)->mBlocked = i != 1;
    EXPECT_EQ(Perceive("TATNPerceptCanInteractWithObject", {Characters({second, first}), Resource(bench)}), 1.0f)
        << "a character group asks for its first member";
    bench->GetInteractionSlot(1)->mBlocked = true;
    EXPECT_EQ(Perceive("TATNPerceptCanInteractWithObject", {Resource(second), Resource(bench)}), 0.0f);

    // A training slot takes only a minion it can train.
    TEntObject* trainer = SlotObject(kTrainer, "NumInteractionSlots=1\nInteractionReason=Training\nHotspotName=Hot0\n");
    EXPECT_EQ(Perceive("TATNPerceptCanInteractWithObject", {Resource(second), Resource(trainer)}), 0.0f);
    // Has an id of its own, because SlotObject() would ignore the new slot lines for an id that is
    // already described. With no slots at all there is nothing to take.
    TEntObject* bare = SlotObject(kUnmarked + 10, "NumInteractionSlots=0\n");
    EXPECT_EQ(Perceive("TATNPerceptCanInteractWithObject", {Resource(second), Resource(bare)}), 0.0f);
}

// --- Interactions and conditions ---

TEST_F(ScriptCharacterObjectPerceptTest, InteractionStateOfACharacter) {
    TEntObject* bench = Bench(TVector3(10, 10, 0));
    TEntCharacter* walker = Walker(TVector3(11, 10, 0));
    TEntCharacter* other = Walker(TVector3(2, 2, 0));
    EXPECT_EQ(Perceive("TATNPerceptIsCharacterInteractingWithObject", {Resource(walker)}), 0.0f);
    // Safe to grab asks about the whole group: it holds while neither member interacts, fails
    // below once the second one does, and holds for an empty group.
    EXPECT_EQ(Perceive("TATNPerceptIsCharacterSafeToGrab", {Entities({walker, other})}), 1.0f);
    EXPECT_EQ(Perceive("TATNPerceptInteractionTerminationConditions", {Resource(walker)}), 1.0f)
        << "nothing to interact with: the interaction should end";

    ASSERT_TRUE(walker->BeginInteraction(bench, 2));
    EXPECT_EQ(Perceive("TATNPerceptIsCharacterInteractingWithObject", {Resource(walker)}), 1.0f);
    EXPECT_EQ(Perceive("TATNPerceptIsCharacterSafeToGrab", {Entities({other, walker})}), 0.0f);
    EXPECT_EQ(Perceive("TATNPerceptIsCharacterSafeToGrab", {Entities({})}), 1.0f);
    EXPECT_EQ(Perceive("TATNPerceptInteractionTerminationConditions", {Resource(walker)}), 0.0f);
    EXPECT_EQ(Perceive("TATNPerceptUrgentInteractionTerminationConditions", {Resource(walker)}), 0.0f);

    // Requests come in levels. Level 1 satisfies the ordinary ending percept but not the urgent
    // one, and level 2 satisfies the urgent one as well.
    walker->RaiseInteractionTermReq(1);
    EXPECT_EQ(Perceive("TATNPerceptInteractionTerminationConditions", {Resource(walker)}), 1.0f);
    EXPECT_EQ(Perceive("TATNPerceptUrgentInteractionTerminationConditions", {Resource(walker)}), 0.0f);
    walker->RaiseInteractionTermReq(2);
    EXPECT_EQ(Perceive("TATNPerceptUrgentInteractionTerminationConditions", {Resource(walker)}), 1.0f);
}

TEST_F(ScriptCharacterObjectPerceptTest, DescriptionsOfACharacter) {
    TEntCharacter* walker = Walker(TVector3(2, 2, 0));
    AddDescription(kWoman, "Character",
                   "Health=10\nLoyalty=10\nSmarts=10\nAttention=10\nEndurance=10\nAnimationType=F_M\nIsFemale=true\n");
    auto* woman = static_cast<TEntCharacter*>(Make(kWoman, TVector3(4, 2, 0)));
    woman->AddToGame(Player(1));
    ASSERT_TRUE(woman->GetCharacterDescription()->mIsFemale);
    // Makes sure that "F_M" was read as 4, so that the body type passed to the percept below
    // matches the description.
    ASSERT_EQ(woman->GetCharacterDescription()->mAnimationType, 4);
    EXPECT_EQ(Perceive("TATNPerceptIsCharacterMale", {Resource(walker)}), 1.0f);
    EXPECT_EQ(Perceive("TATNPerceptIsCharacterMale", {Resource(woman)}), 0.0f);
    // Body types: "M_M" (the default) is 3, "F_M" 4.
    EXPECT_EQ(Perceive("TATNPerceptIsBipedType", {Resource(walker)}, 3), 1.0f);
    EXPECT_EQ(Perceive("TATNPerceptIsBipedType", {Resource(woman)}, 3), 0.0f);
    EXPECT_EQ(Perceive("TATNPerceptIsBipedType", {Resource(woman)}, 4), 1.0f);
}

TEST_F(ScriptCharacterObjectPerceptTest, CapturedAndImprisoned) {
    TEntCharacter* walker = Walker(TVector3(6, 6, 0));
    EXPECT_EQ(Perceive("TATNPerceptIsCaptured", {Resource(walker)}), 0.0f);
    walker->SetCaptured(true);
    // Captured and imprisoned are separate conditions: the flag alone is enough for the first,
    // while the second also looks at where the character is.
    EXPECT_EQ(Perceive("TATNPerceptIsCaptured", {Resource(walker)}), 1.0f);
    EXPECT_EQ(Perceive("TATNPerceptIsInPrison", {Resource(walker)}), 0.0f) << "captured but not in a cell";

    AddDescription(kCell, "HoldingCell", "ObjName=Cell\n---\nHealth=100\n---\n---\n---\n");
    TEntity* cell = Make(kCell, TVector3(6, 6, 0));
    cell->AddToGame(Player(1));
    // The walker at (6, 6) stands on tile (3, 3), as a tile is two units wide. The cell is entered
    // as that tile's occupant by hand, and this is what turns the percept true.
    GetWorldGrid().GetTile(3, 3)->mOccupant = cell;
    EXPECT_EQ(Perceive("TATNPerceptIsInPrison", {Resource(walker)}), 1.0f);
    // Cleared so that the grid does not keep a pointer to the cell when the test's entities go
    // away.
    GetWorldGrid().GetTile(3, 3)->mOccupant = nullptr;
}

TEST_F(ScriptCharacterObjectPerceptTest, HasHeatWhenTheAgentsGroupHoldsSome) {
    AddDescription(kAgentDescription, "Agent",
                   "ObjName=Agent\nTextDescription=Agent\n---\nHealth=10\nLoyalty=10\nSmarts=10\nAttention=10\n"
                   "Endurance=10\n---\n---\n---\n");
    // The group names its agent type by the ObjName given above, so the two descriptions have to
    // agree on "Agent".
    AddDescription(kAgentGroupDescription, "AgentGroup",
                   "ObjName=Group\n---\nAgentType=Agent\nStandardBehaviour=Relax\nEscapeBehaviour=TotalPanic\n");
    auto* group = static_cast<TEntAgentGroup*>(Make(kAgentGroupDescription));
    group->AddToGame(nullptr);
    auto* agent = static_cast<TEntAgent*>(Make(kAgentDescription, TVector3(4, 4, 0)));
    agent->AddToGame(nullptr);
    auto* loner = static_cast<TEntAgent*>(Make(kAgentDescription, TVector3(6, 4, 0)));
    loner->AddToGame(nullptr);
    // Joining sets the agent's own link to the group, through which the percept finds the heat.
    // The loner is left out on purpose.
    group->AddMember(agent);
    ASSERT_EQ(agent->GetGroup(), group);

    EXPECT_EQ(Perceive("TATNPerceptHasHeat", {Resource(agent)}), 0.0f);
    group->SetCollectedHeat(0.5f);
    EXPECT_EQ(Perceive("TATNPerceptHasHeat", {Resource(agent)}), 1.0f);
    EXPECT_EQ(Perceive("TATNPerceptHasHeat", {Characters({agent, loner})}), 1.0f) << "the group's first member";
    // The collected heat goes back to zero first, so that the next true answer can come only from
    // the temporary heat. Either kind is enough.
    group->SetCollectedHeat(0.0f);
    group->SetTemporaryHeat(2.0f, 10.0f);
    EXPECT_EQ(Perceive("TATNPerceptHasHeat", {Resource(agent)}), 1.0f);
    EXPECT_EQ(Perceive("TATNPerceptHasHeat", {Resource(loner)}), 0.0f) << "an agent without a group";
    // A character that is not an agent gives a plain false and does not throw, although the
    // percept is about agents.
    EXPECT_EQ(Perceive("TATNPerceptHasHeat", {Resource(Walker(TVector3(2, 2, 0)))}), 0.0f) << "not an agent";
}

} // namespace

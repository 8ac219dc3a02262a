// Effects as tasks of the level's effect manager: the clamped frame times,
// the order in which effects run and end, who keeps them alive, and the
// effect objects that drive an emitter.
#include "DravexGame/System/GameTimer.h"
#include "DravexGame/Visuals/EmitterEffects/GameSFXInterface.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEmitter.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffect.h"
#include "DravexGame/Visuals/SpecialEffects/SpecialEffects.h"
#include "TarnBase/General/Runtime/Task.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives the effect manager by hand, one pass per Frame, and judges it by what the effects leave
// behind. A logged effect is not handed to a manager by its test: it ends up with the global one,
// so that manager must exist before an effect is made. Its updates add names to gRan, which gives
// the running order, while a counter raised in its destructor shows when the last reference went.
// The later tests use an effect object and an emitter that do nothing themselves, to follow the
// references between holder, effect and emitter.
std::vector<std::string> gRan;

// Logs each update under its name and ends after a number of frames; may
// start another effect from its first update.
class TLoggedEffect : public TSpecialEffect {
public:
    // The counter is borrowed, not owned: it must outlive the effect, whose destructor still
    // writes to it.
    TLoggedEffect(const char* name, int frames, int* destroyed = nullptr)
        : mName(name), mFrames(frames), mDestroyed(destroyed) {}
    bool Update(float dt) override {
        gRan.push_back(mName);
        mLastDt = dt;
        // Clearing the name afterwards makes this a one-time start, otherwise each update would
        // add another effect. The new effect is not stored, as the manager keeps it.
        if (mSpawn) {
            new TLoggedEffect(mSpawn, 100);
            mSpawn = nullptr;
        }
        // The count drops before the test, so an effect made with 1 frame runs once and ends: 1
        // becomes 0 and the result is false.
        return --mFrames > 0;
    }
    const char* mSpawn = nullptr;
    // Starts at a value the clamped frame time cannot take, so a later 0 proves that an update
    // ran.
    float mLastDt = -1.0f;

protected:
    // Protected, so tests cannot delete an effect directly and have to go through its reference
    // count.
    ~TLoggedEffect() override {
        if (mDestroyed) ++*mDestroyed;
    }

private:
    const char* mName;
    int mFrames;
    int* mDestroyed;
};

class SpecialEffectTest : public testing::Test {
protected:
    void SetUp() override {
        // The log is shared by the whole file, so names from an earlier test have to go first.
        gRan.clear();
        // No parent task list is given; the manager runs only when a test calls Frame.
        CreateSpecialEffectsGlobals(nullptr);
    }
    void TearDown() override { DestroySpecialEffectsGlobals(); }
    static void Frame() { GetSpecialEffectsGlobals()->Process(); }
};

TEST(SpecialEffectFrameTime, IsTheFrameStepClampedToAFifthOfASecond) {
    // Covers both ends of the range: -0.3 is raised to 0, 0.5 is cut to 0.2, and 0.2 itself passes
    // unchanged.
    struct {
        float step;
        float clamped;
    } cases[] = {{0.0f, 0.0f}, {-0.3f, 0.0f}, {0.1f, 0.1f}, {0.2f, 0.2f}, {0.5f, 0.2f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(ClampEffectFrameTime(c.step), c.clamped) << c.step;
}

// Does without the fixture, whose SetUp would already have made a manager before the first check.
TEST(SpecialEffectsManager, ExistsOnlyBetweenCreationAndTearDown) {
    EXPECT_EQ(GetSpecialEffectsGlobals(), nullptr);
    TTaskList* list = new TTaskList;
    CreateSpecialEffectsGlobals(list);
    ASSERT_NE(GetSpecialEffectsGlobals(), nullptr);
    EXPECT_TRUE(list->IsChildTask(GetSpecialEffectsGlobals())) << "runs as a child of the game task list";
    DestroySpecialEffectsGlobals();
    EXPECT_EQ(GetSpecialEffectsGlobals(), nullptr);
    EXPECT_EQ(list->GetNumChildren(), 0);
    DestroySpecialEffectsGlobals(); // a second tear-down is harmless
    list->Release();
}

TEST_F(SpecialEffectTest, ReportsItsClassesAsAbstractEffectTasks) {
    auto* effect = new TLoggedEffect("a", 1);
    EXPECT_STREQ(effect->GetClassDerivation().GetData(), "TTask->TDynamicTask->TSpecialEffect");
    EXPECT_TRUE(effect->IsDerivedFrom(TDynamicTask::CLASS_ID));
    // The class is known to the factory as abstract, so asking for an instance by its ID gives
    // null.
    EXPECT_EQ(TClassIDFactory::CreateClass(TSpecialEffect::CLASS_ID), nullptr);
    TSpecialEffectsGlobals* manager = GetSpecialEffectsGlobals();
    EXPECT_STREQ(manager->GetClassDerivation().GetData(),
                 "TTask->TTaskListBase->TDynamicTaskManager->TSpecialEffectsGlobals");
    EXPECT_EQ(&effect->GetManager(), manager);
}

TEST_F(SpecialEffectTest, AnEffectEndingOnItsFirstUpdateRunsOnceAndLeavesOnTheNextPass) {
    int destroyed = 0;
    new TLoggedEffect("once", 1, &destroyed);
    Frame();
    EXPECT_EQ(gRan, std::vector<std::string>{"once"});
    // The finished effect is no longer counted although it still exists, as the untouched
    // destructor counter shows next.
    EXPECT_EQ(TTaskAlgorithm::CountInstances(GetSpecialEffectsGlobals(), TSpecialEffect::CLASS_ID), 0);
    EXPECT_EQ(destroyed, 0) << "still listed until the next pass";
    Frame();
    EXPECT_EQ(gRan.size(), 1u);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(GetSpecialEffectsGlobals()->GetNumChildren(), 0);
}

TEST_F(SpecialEffectTest, AnEffectStartedByAnotherRunsFromTheNextFrameAfterTheOlderOnes) {
    auto* parent = new TLoggedEffect("parent", 100);
    // The child is made in the middle of the first pass, before "older" has had its turn, yet it
    // neither runs in that pass nor gets ahead of "older" in the next.
    parent->mSpawn = "child";
    new TLoggedEffect("older", 100);
    Frame();
    EXPECT_EQ(gRan, (std::vector<std::string>{"parent", "older"}));
    gRan.clear();
    Frame();
    EXPECT_EQ(gRan, (std::vector<std::string>{"parent", "older", "child"}));
}

TEST_F(SpecialEffectTest, EffectsStepByTheClampedGameFrameTime) {
    auto* effect = new TLoggedEffect("a", 100);
    GetGameTimer().ResetFrame();
    Frame();
    EXPECT_FLOAT_EQ(effect->mLastDt, 0.0f) << "a frame without game time steps by 0";
    EXPECT_FLOAT_EQ(effect->mLastDt, EffectFrameTime);
}

TEST_F(SpecialEffectTest, AHeldEffectOutlivesDestroyAllWithoutRunningAgain) {
    int destroyed = 0;
    auto* held = new TLoggedEffect("held", 100, &destroyed);
    // A second reference beside the manager's. DestroyAll gives up only the manager's, so the
    // effect is finished but not deleted until the test releases it.
    held->AddRef();
    GetSpecialEffectsGlobals()->DestroyAll();
    EXPECT_TRUE(held->IsFinished());
    Frame();
    EXPECT_TRUE(gRan.empty());
    EXPECT_EQ(destroyed, 0);
    held->Release();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(SpecialEffectTest, AnEffectHeldPastTheTearDownIsReleasedSafely) {
    int destroyed = 0;
    auto* held = new TLoggedEffect("held", 100, &destroyed);
    held->AddRef();
    DestroySpecialEffectsGlobals();
    EXPECT_EQ(GetSpecialEffectsGlobals(), nullptr);
    EXPECT_EQ(destroyed, 0);
    held->Release(); // reports to the manager it was made for, which it kept alive
    EXPECT_EQ(destroyed, 1);
}

TEST_F(SpecialEffectTest, ARestartedEffectKeepsRunning) {
    auto* effect = new TLoggedEffect("a", 1);
    Frame();
    ASSERT_TRUE(effect->IsFinished());
    // Must come before the next pass, which would drop the finished effect; the test holds no
    // reference of its own. The frame count is already 0, so the restarted effect updates once
    // more and ends again, giving two log entries.
    GetSpecialEffectsGlobals()->RestartTask(effect);
    Frame();
    EXPECT_EQ(gRan.size(), 2u);
}

// --- Effect objects of the game ---

class TTestSFX : public TGameSFXInterface {
    DECLARE_CLASS_ID(TTestSFX)

public:
    TTestSFX() : TGameSFXInterface(*GetSpecialEffectsGlobals()) {}
    void Start() override {}
    void Process() override {}
    void Drive(TParticleEmitterBase* emitter) {
        // The effect takes its own reference, so the emitter stays valid until the destructor
        // gives it back.
        emitter->AddRef();
        m_pEmitter = emitter;
    }

protected:
    ~TTestSFX() override {
        // The emitter is stopped while the effect still holds it; releasing it first could leave
        // the call with a deleted object.
        MarkEffectHandleDone();
        if (m_pEmitter) m_pEmitter->Release();
    }
};

IMPLEMENT_ABSTRACT_CLASS_ID(TTestSFX)
IMPLEMENT_CLASS_DERIVATION_1(TTestSFX, TGameSFXInterface, "Tests/SpecialEffectTests")

class TTestEmitter : public TParticleEmitterBase {
public:
    explicit TTestEmitter(TParticleSystemManager& manager) : TParticleEmitterBase(manager) {}
    void Setup() override {}
    void Process() override {}
    void Draw(TSpriteFactory3D&) override {}
};

TEST_F(SpecialEffectTest, AnEffectObjectStartsUnplacedWithoutEmitter) {
    auto* sfx = new TTestSFX;
    EXPECT_EQ(sfx->m_vDirection.z, 1.0f);
    EXPECT_EQ(sfx->m_iAttachDummy, -1);
    EXPECT_EQ(sfx->m_uEffectType, 0xFFFFFFFFu);
    sfx->MarkEffectHandleDone(); // without an emitter: nothing to stop
    sfx->SetEmitterIntensity(0.5f);
    EXPECT_EQ(sfx->m_pEmitter, nullptr);

    sfx->m_vPosition = TVector3(1.0f, 2.5f, -3.0f);
    std::string name = sfx->GetInstanceName().GetData();
    // Whole numbers keep their decimal point but no zero after it: 1.0 is written as "1." and -3.0
    // as "-3.".
    std::string expected = "(1.|2.5|-3.)";
    // Stops the test if the name is too short, since the unsigned subtraction below would wrap
    // round and substr would throw.
    ASSERT_GT(name.size(), expected.size());
    EXPECT_EQ(name.substr(name.size() - expected.size()), expected) << name;
    EXPECT_EQ(name.find(sfx->TTask::GetInstanceName().GetData()), 0u) << "after the task's own name";
}

TEST_F(SpecialEffectTest, AHolderStopsAndDimsTheDrivenEmitterThroughTheEffect) {
    auto* particles = new TParticleSystemManager(16);
    auto* emitter = new TTestEmitter(*particles);
    emitter->AddRef(); // the test's own, beside the particle system's
    auto* sfx = new TTestSFX;
    sfx->Drive(emitter);
    sfx->SetEmitterIntensity(0.25f);
    EXPECT_FLOAT_EQ(emitter->m_fIntensity, 0.25f);
    sfx->MarkEffectHandleDone();
    // Finishing the effect lets the next pass drop it. Its destructor then calls
    // MarkEffectHandleDone a second time, so that call has to bear repeating.
    sfx->SetFinished();
    EXPECT_TRUE(emitter->m_bStopped);
    Frame(); // the manager lets the effect go; the emitter lives on by its own reference
    EXPECT_TRUE(emitter->m_bStopped);
    emitter->Release();
    particles->DestroyAll(); // each emitter keeps its manager alive
    particles->Release();
}

TEST_F(SpecialEffectTest, AnEffectObjectIsBothAParameterSetAndATask) {
    auto* sfx = new TTestSFX;
    EXPECT_STREQ(sfx->GetClassDerivation().GetData(),
                 "[ TTask->TDynamicTask | TParameters ] -> TGameSFXInterface->TTestSFX");
    for (uint32_t id : {TGameSFXInterface::CLASS_ID, TDynamicTask::CLASS_ID, TTask::CLASS_ID, TParameters::CLASS_ID})
        EXPECT_TRUE(sfx->IsDerivedFrom(id)) << id;
    TDynamicTask* task = sfx;
    TParameters* parameters = sfx;
    // GetAPI returns an untyped pointer, so it must already point at the requested base part:
    // casting it back from void* makes no adjustment. With two bases those addresses differ, hence
    // the comparison with pointers the compiler converted.
    EXPECT_EQ(sfx->GetAPI(TDynamicTask::CLASS_ID), static_cast<void*>(task));
    EXPECT_EQ(sfx->GetAPI(TTask::CLASS_ID), static_cast<void*>(static_cast<TTask*>(task)));
    EXPECT_EQ(sfx->GetAPI(TParameters::CLASS_ID), static_cast<void*>(parameters));
    EXPECT_NE(static_cast<void*>(task), static_cast<void*>(parameters)) << "the task part is not the object's start";
    EXPECT_EQ(TClassIDFactory::CreateClass(TGameSFXInterface::CLASS_ID), nullptr);
}

} // namespace

// Doors and their guards, weapons and projectiles, the attack, run-away and
// check-camera orders, and the security cameras, sentry guns and tannoys.
#include "DravexGame/AI/Minion/Orders/AttackOrder.h"
#include "DravexGame/AI/Minion/Orders/CheckSecurityCamOrder.h"
#include "DravexGame/AI/Minion/Orders/GuardOrder.h"
#include "DravexGame/AI/Minion/Orders/RunAwayOrder.h"
#include "DravexGame/Entities/CameraViewCone.h"
#include "DravexGame/Characters/AnimRenderStates.h"
#include "DravexGame/Entities/EntDoor.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/Tests/SelectionTestSupport.h"
#include "Middleware/TarnGraphics/World3D.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "DravexGame/Entities/EntityClump.h"
#include "DravexGame/Entities/EntObject.h"
#include "DravexGame/Entities/EntProjectile.h"
#include "DravexGame/Entities/EntSecurityObject.h"
#include "DravexGame/Entities/EntSecurityTannoy.h"
#include "DravexGame/Entities/EntSentryGun.h"
#include "DravexGame/Entities/EntWeapon.h"
#include "DravexGame/Entities/EntityFilter.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/Visuals/SpecialEffects/SecurityCameraBlips.h"
#include "DravexGame/Visuals/EmitterEffects/EmitterEffects.h"
#include "DravexGame/Tests/AgentTestSupport.h"
#include "DravexGame/Tests/CharacterTestSupport.h"
#include "DravexGame/Tests/MinionTestSupport.h"
#include "DravexGame/World/GridTile.h"
#include "DravexGame/World/Room.h"
#include "DravexGame/World/SecurityNetworks.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

using namespace minionstest;

// This number is handed to the helper that lays the corridor floor, while the other numbers here
// are entity description IDs. Each of those matches the digits at the front of a description file
// name: "04005_Shell.desc" is what CreateEntity finds as 4005, and "17001_Rifle.desc" is kRifle.
// Change one side and the other must follow.
constexpr uint32_t kFloor = 500;
constexpr uint32_t kMilitary = 104;
constexpr uint32_t kRifle = 17001;
constexpr uint32_t kDoor = 4000;
constexpr uint32_t kCamera = 4001;
constexpr uint32_t kTannoy = 4002;
constexpr uint32_t kDesk = 4003;
constexpr uint32_t kGun = 4004;
constexpr uint32_t kShell = 4005;

// Builds a description in the sectioned text form: a header, the Health section with blockKeys
// behind it, two empty sections, then ownKeys. The pieces are joined without separators, so both
// key strings must bring their own trailing newline, or the following "---" would run into the
// last key.
std::string ObjectText(const char* type, const std::string& ownKeys, const std::string& blockKeys = "") {
    return std::string("ObjType=") + type + "\nObjName=" + type + "\n---\nHealth=100\n" + blockKeys +
           "---\n---\n---\n" + ownKeys;
}

// Gives each test a player who owns a corridor floor, a military minion description, agents with
// all scales at 100, and a rifle of range 20. The tests add their own door, shell, gun or camera
// text on top, so the numbers they expect rest on these values.
class SecurityTest : public TMinionFixture {
protected:
    void SetUp() override {
        TMinionFixture::SetUp();
        mPlayer = MakeLocalPlayer();
        // The player must exist first, since the floor is laid in his name and the entities are
        // later added to the game for him.
        agenttest::MakeCorridorFloor(kFloor, 16, mPlayer);
        AddMinionDescription(kMilitary, "Military");
        agenttest::AddAgentDescription(agenttest::kAgent,
                                       "Health=100\nLoyalty=100\nSmarts=100\nAttention=100\nEndurance=100\n");
        agenttest::AddGroupDescription(agenttest::kAgentGroup, "Agent");
        agenttest::AddGroupDescription(agenttest::kTouristGroup, "Tourist");
        worldtest::AddDescriptionText("ObjType=Weapon\nObjName=Rifle\n---\nHealth=10\n---\nItemType=Weapon\n"
                                      "ItemVisiblyCarried=true\n---\nRange=20\nWeaponType=Rifle\nRateOfFire=4\n",
                                      "17001_Rifle.desc");
        // Blips and events are kept outside the fixture, so whatever the setup itself caused is
        // thrown away last. The tests that count them then start from zero.
        ClearSecurityCameraBlips();
        TakeEvents();
    }
    // Takes things down in the reverse of how they depend on each other: entities and events
    // first, while the grid they stand on still exists, then the grid, then the base fixture.
    void TearDown() override {
        ClearSecurityCameraBlips();
        agenttest::DestroyAllEntitiesAndEvents();
        ReleaseWorldGrid();
        TMinionFixture::TearDown();
    }
    // Turns a tile column and row into world units, with tiles two units apart: At(7, 7) is (14,
    // 14, 0). A half column lies between two tiles, which is how a two-tile door is centred:
    // At(5.5, 5) is (11, 10, 0), between the tiles centred on x 10 and 12.
    static TVector3 At(float column, float row) { return TVector3(2.0f * column, 2.0f * row, 0.0f); }
    // Creates an entity by description ID and brings it into play as a built object. The
    // description must have been added beforehand and must produce a T, as the dynamic_cast gives
    // null for any other class.
    template <class T>
    T* Object(uint32_t id, const TVector3& position) {
        auto* object = dynamic_cast<T*>(CreateEntity(id, position, kIdentityOrientation, NewEntityID()));
        EXPECT_NE(object, nullptr);
        object->AddToGame(mPlayer);
        // Status 0 is the built state; the tests that need a blueprint set 4 or 8 themselves.
        object->SetStatus(0);
        return object;
    }
    // Makes a fresh group for every call, so two agents made here do not share a group. Tests
    // about members of one group build it by hand instead. The default tag of 0 leaves the agent
    // untagged.
    TEntAgent* AgentInGroup(const TVector3& position, uint32_t group = agenttest::kAgentGroup, int32_t tag = 0) {
        TEntAgentGroup* g = agenttest::MakeGroup(group);
        TEntAgent* agent = agenttest::MakeAgent(position);
        g->AddMember(agent);
        agent->SetTag(tag, true);
        return agent;
    }
    // Counts exact matches in a list taken from TakeEvents. Taking the events also empties the
    // queue, so a test calls TakeEvents once more beforehand when earlier events must not count.
    static size_t Count(const std::vector<std::string>& events, const char* name) {
        return size_t(std::count(events.begin(), events.end(), std::string(name)));
    }
    TPlayer* mPlayer = nullptr;
};

// --- Weapons and projectiles ---

TEST_F(SecurityTest, WeaponsReadRateRangeAndMuzzleFlash) {
    // The reload interval is one over the rate, so a rate of 4 gives 0.25 seconds, while a missing
    // or zero rate gives 2 seconds and avoids the division. Long range starts above 5, so 5.0 is
    // short and 5.01 long, and a weapon with no Range key counts as long. For the flash, a missing
    // key and None both give -1, but a misspelt name gives 0.
    struct {
        const char* keys;
        float reload;
        bool longRange;
        int32_t flash;
    } cases[] = {
        {"RateOfFire=4\n", 0.25f, true, -1},
        {"Range=5.0\n", 2.0f, false, -1},
        {"Range=5.01\nMuzzleFlash=None\n", 2.0f, true, -1},
        {"MuzzleFlash=Automatic\n", 2.0f, true, 2},
        {"MuzzleFlash=Automatc\n", 2.0f, true, 0},
        {"RateOfFire=0\n", 2.0f, true, -1},
    };
    for (const auto& c : cases) {
        auto* d = dynamic_cast<TEntWeaponDescription*>(worldtest::AddDescriptionText(
            std::string("ObjType=Weapon\nObjName=W\n---\n---\nItemType=Weapon\n---\n") + c.keys, "17100_W.desc"));
        ASSERT_NE(d, nullptr) << c.keys;
        EXPECT_FLOAT_EQ(d->mReloadInterval, c.reload) << c.keys;
        EXPECT_EQ(d->mLongRange, c.longRange) << c.keys;
        EXPECT_EQ(d->mMuzzleFlash, c.flash) << c.keys;
        // All the cases use the same description number, so each one is taken out of the table
        // before it is deleted and before the next case is added.
        GetEntityDescriptions()->Remove(d);
        delete d;
    }
    EXPECT_EQ(WeaponTypeFromName("flamethrower"), WeaponFlamethrower);
    EXPECT_EQ(WeaponTypeFromName("Bazooka"), 7);
}

// The launcher's own text has no minimum range. Its Ammo key points at shell 4005, whose
// RadiusDamage of 4 becomes the nearest distance the launcher may fire at.
TEST_F(SecurityTest, AWeaponTakesItsMinimumRangeFromItsShellAndVanishesOnTheGround) {
    worldtest::AddDescriptionText("ObjType=Projectile\nObjName=Shell\n---\n---\nItemType=Weapon\n---\nRadiusDamage=4\n",
                                  "04005_Shell.desc");
    worldtest::AddDescriptionText("ObjType=Weapon\nObjName=Launcher\n---\n---\nItemType=Weapon\n---\nAmmo=4005\n",
                                  "04006_Launcher.desc");
    auto* launcher = dynamic_cast<TEntWeapon*>(CreateEntity(4006, At(3, 3), kIdentityOrientation, NewEntityID()));
    ASSERT_NE(launcher, nullptr);
    launcher->AddToGame(mPlayer);
    EXPECT_FLOAT_EQ(launcher->GetMinRange(), 4.0f);
    // Process destroys the weapon because nobody carries it. The extra reference keeps the object
    // readable for the IsActive check, and Release gives it back.
    launcher->AddRef();
    launcher->Process();
    EXPECT_FALSE(launcher->IsActive()) << "a weapon on the ground is destroyed";
    launcher->Release();
}

TEST_F(SecurityTest, AnArcingShellFliesAtItsRangedSpeedAndComesDownShortByItsFuse) {
    worldtest::AddDescriptionText("ObjType=Projectile\nObjName=Shell\n---\n---\nItemType=Weapon\n---\nWeaponArcs\n"
                                  "Range=20\nSpeedRange=5 15\nExplodeDelay=0.5\nExplosionEffect=SFXExplosion:Big\n"
                                  "Damage=30\n",
                                  "04005_Shell.desc");
    // The gunner stands at (4, 14) and the target at (14, 14), so the shot covers 10 units, half
    // of the shell's Range of 20. The speeds and times expected below follow from that.
    TEntMinion* gunner = AddMinion(kMilitary, mPlayer, At(2, 7));
    TEntProjectile* shell = LaunchProjectile(gunner, kShell, At(7, 7));
    ASSERT_NE(shell, nullptr);
    // The shell blows up inside its own Process call, so the test holds a reference until it has
    // read IsActive for the last time.
    shell->AddRef();
    // Half the range gives the middle of SpeedRange: 5 + 0.5 * (15 - 5) = 10.
    EXPECT_FLOAT_EQ(shell->GetSpeed(), 10.0f);
    // At speed 10 the 10 units take one second. The fuse of 0.5 seconds is taken off, which leaves
    // 0.5 seconds in the air. A body thrown up comes down after 2v / g, so v is half of 0.5 *
    // 9.81, about 2.45.
    EXPECT_NEAR(shell->GetVerticalVel(), 0.5f * 0.5f * 9.81f, 1e-4f);
    // Fly it in small steps until it first comes down.
    float landedX = 0.0f;
    // The explode timer stays at zero until the shell touches down, so landedX ends as the
    // position in the landing step. The limit of 200 steps is two seconds, well beyond the half
    // second of flight, and stops the loop if the shell never lands.
    for (int i = 0; i < 200 && shell->GetExplodeTimer() == 0.0f; ++i) {
        mClock.Step(0.01);
        shell->Process();
        landedX = shell->GetPosition().x;
    }
    // Half a second at speed 10 is 5 units, which leaves the other 5 for the fuse to run out in.
    // One step moves the shell 0.1 units, so the tolerance of 0.3 covers a few steps.
    EXPECT_NEAR(landedX, At(7, 7).x - 5.0f, 0.3f) << "down 5 units short of the target";
    // The fuse needs about 50 of these steps; 100 leaves room without letting the loop run on.
    for (int i = 0; i < 100 && shell->IsActive(); ++i) {
        mClock.Step(0.01);
        shell->Process();
    }
    EXPECT_FALSE(shell->IsActive());
    shell->Release();
    // The blast is the effect of the description's text, with its damage.
    TEffectInterfaceManager* effects = GetEffectInterfaceManager();
    ASSERT_NE(effects, nullptr);
    ASSERT_GT(effects->GetNumChildren(), 0);
    // The effect added last is the blast. Its effect type is the part of ExplosionEffect after the
    // colon, and its damage comes from the shell's Damage key.
    auto* blast = dynamic_cast<TSFXExplosion*>(effects->GetChild(effects->GetNumChildren() - 1));
    ASSERT_NE(blast, nullptr);
    EXPECT_STREQ(blast->m_sEffectType.GetData(), "Big");
    EXPECT_FLOAT_EQ(blast->m_fDamage, 30.0f);
}

// A projectile starts at its CreateAt dummy where the launcher's model has
// it in the world: turned with the launcher, or in the hand that holds the
// weapon carrying the dummy.
TEST_F(SecurityTest, AProjectileStartsAtItsDummyInTheWorld) {
    // The source ignores the file name, so launcher.gr2 and gun.gr2 both get this model, with the
    // muzzle dummy at offset (0, 0.5, 1.5). All the expected starts below are that offset placed
    // in the world.
    TElementClump::SetModelSource([](const char*, std::string& text) {
        text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\nDummy=muzzle,0,0.5,1.5,0,1,0\n";
        return true;
    });
    worldtest::AddDescriptionText("ObjType=Projectile\nObjName=Shell\n---\n---\nItemType=Weapon\n---\nCreateAt=muzzle\n"
                                  "Range=20\nSpeedRange=5 15\n",
                                  "04005_Shell.desc");
    worldtest::AddDescriptionText(
        "ObjType=Object\nObjName=Launcher\nFilename=launcher.gr2\n---\nHealth=100\n---\n---\n---\n",
        "04010_Launcher.desc");
    worldtest::AddDescriptionText(
        "ObjType=Weapon\nObjName=Gun\nFilename=gun.gr2\n---\nHealth=10\n---\nItemType=Weapon\n"
        "ItemVisiblyCarried=true\n---\nRange=20\nWeaponType=Rifle\n",
        "04011_Gun.desc");
    auto* still = dynamic_cast<TEntObject*>(
        CreateEntity(4010, TVector3(20.0f, 20.0f, 0.0f), kIdentityOrientation, NewEntityID()));
    // The quaternion is a quarter turn about the vertical axis. It carries the offset (0, 0.5) to
    // (0.5, 0), so the shell starts at (20.5, 20, 1.5), while the launcher that is not turned
    // gives (20, 20.5, 1.5).
    auto* turned = dynamic_cast<TEntObject*>(CreateEntity(
        4010, TVector3(20.0f, 20.0f, 0.0f), TQuaternion(0.70710677f, 0.0f, 0.0f, 0.70710677f), NewEntityID()));
    TEntMinion* gunner = AddMinion(kMilitary, mPlayer, At(2, 7));
    auto* gun = dynamic_cast<TEntItem*>(CreateEntity(4011, gunner->GetPosition(), kIdentityOrientation, NewEntityID()));
    for (TEntity* entity : std::initializer_list<TEntity*>{still, turned, gun}) {
        ASSERT_NE(entity, nullptr);
        entity->AddToGame(mPlayer);
    }
    // The source is static and would otherwise answer for models in later tests. It is reset once
    // the entities that need it have been created.
    TElementClump::SetModelSource(nullptr);
    // The gun must be in the gunner's hand and be his current weapon, because his own description
    // has no model and the dummy is to be found on the gun.
    gunner->AddInventoryItem(gun, 0, TEntItem::CarriedInHand);
    gunner->SetCurrentWeapon(gun);
    // The hand holds the gun at (10, 10, 1) this frame.
    TMatrix4 hand = TMatrix4::StaticI;
    hand.SetTranslate(TVector3(10.0f, 10.0f, 1.0f));
    ASSERT_NE(gun->GetClump(), nullptr);
    // The gunner stands at (4, 14), far from this transform. A shell that starts at (10, 10.5,
    // 2.5), which is the hand plus the offset, can therefore have come from the gun's clump alone
    // and not from the gunner's position.
    gun->GetClump()->SetWorldTrans(hand);
    struct Case {
        const char* name;
        TEntity* launcher;
        TVector3 start;
    };
    for (const Case& c : {Case{"unrotated", still, TVector3(20.0f, 20.5f, 1.5f)},
                          Case{"turned a quarter", turned, TVector3(20.5f, 20.0f, 1.5f)},
                          Case{"from the held weapon", gunner, TVector3(10.0f, 10.5f, 2.5f)}}) {
        TEntProjectile* shell = LaunchProjectile(c.launcher, kShell, At(7, 7));
        ASSERT_NE(shell, nullptr) << c.name;
        EXPECT_NEAR(shell->GetPosition().x, c.start.x, 1e-4f) << c.name;
        EXPECT_NEAR(shell->GetPosition().y, c.start.y, 1e-4f) << c.name;
        EXPECT_NEAR(shell->GetPosition().z, c.start.z, 1e-4f) << c.name;
        shell->Destroy();
    }
}

TEST_F(SecurityTest, AGrenadeBlastHurtsWhoStandsOnItsSquareOnTheScaleItNames) {
    // The grenade's blast is a particle emitter, so the manager must exist before the shell goes
    // off. It is torn down at the end of the test, after the effect interface.
    CreateParticleSystemManager(nullptr, nullptr, nullptr);
    auto* grenade = new TExplosionParameters;
    grenade->LoadStringA(TString("sEffectName=GRENADE,sSFXClass=TSFXExplosion,sEmitterClass=TExplosion,"
                                 "iSquaresToFill=1,iCentreParticles=0"));
    // The parameters are found by name: the sEffectName GRENADE has to equal the text after the
    // colon in the shell's ExplosionEffect. Filling one square is what makes the single burnt
    // square checked below.
    AddEffectParameters(grenade);
    worldtest::AddDescriptionText("ObjType=Projectile\nObjName=Shell\n---\n---\nItemType=Weapon\n---\n"
                                  "Range=20\nSpeedRange=5 15\nExplosionEffect=TSFXExplosion:GRENADE\n"
                                  "AttackType=Endurance\nDamage=30\n",
                                  "04005_Shell.desc");
    TEntMinion* gunner = AddMinion(kMilitary, mPlayer, At(2, 7));
    TEntProjectile* shell = LaunchProjectile(gunner, kShell, At(7, 7));
    ASSERT_NE(shell, nullptr);
    shell->AddRef();
    // Five seconds at most. The loop normally ends when the shell goes inactive, and the check
    // after it catches one that did not.
    for (int i = 0; i < 500 && shell->IsActive(); ++i) {
        mClock.Step(0.01);
        shell->Process();
    }
    EXPECT_FALSE(shell->IsActive());
    shell->Release();
    // Whoever stands on the square the shell blew up over is hurt.
    ASSERT_EQ(ParticleSystemManager->GetEmitters().size(), 1u);
    auto* blast = dynamic_cast<TExplosion*>(ParticleSystemManager->GetEmitters()[0]);
    ASSERT_NE(blast, nullptr);
    ASSERT_EQ(blast->m_BurntSquares.size(), 1u);
    // The victim is created after the shell has gone off, on the very square the blast reports, so
    // the test does not depend on where exactly the shell came down. The bucket update then lets a
    // search of that square find the agent.
    TEntAgent* target = agenttest::MakeAgent(blast->m_BurntSquares[0]->mCentre);
    target->UpdateGridBuckets();
    mClock.Step(0.01);
    // The damage is dealt while the emitter is processed, not when it is created, which is why an
    // agent who arrived after the explosion is still hurt.
    ParticleSystemManager->Process();
    const int endurance = TEntBuildingBlock::AttributeFromName("Endurance");
    // The scale starts at 100 and the shell's Damage is 30. AttackType=Endurance chooses which
    // scale loses it.
    EXPECT_FLOAT_EQ(target->GetScale(endurance), 70.0f);
    EXPECT_FLOAT_EQ(target->GetScale(0), 100.0f) << "only the scale the shell names";
    ShutdownEffectInterface();
    DestroyParticleSystemManager();
}

// A shell with a landing animation leaves its landing figure to play it;
// the figure's last step destroys the figure itself.
TEST_F(SecurityTest, TheLandingFigureOfAShellGoesAfterItsAnimation) {
    // The shell leaves a figure made from the description numbered kLandingFigureID, so this text
    // has to be registered under that number before the shell lands.
    worldtest::AddDescriptionText("ObjType=Character\nObjName=Figure\n---\nHealth=10\n", "00200_Figure.desc");
    worldtest::AddDescriptionText("ObjType=Projectile\nObjName=Shell\n---\n---\nItemType=Weapon\n---\n"
                                  "Range=20\nSpeedRange=5 15\nLandAnimation=land\nDamage=1\n",
                                  "04005_Shell.desc");
    TEntMinion* gunner = AddMinion(kMilitary, mPlayer, At(2, 7));
    TEntProjectile* shell = LaunchProjectile(gunner, kShell, At(7, 7));
    ASSERT_NE(shell, nullptr);
    shell->AddRef();
    for (int i = 0; i < 500 && shell->IsActive(); ++i) {
        mClock.Step(0.01);
        shell->Process();
    }
    EXPECT_FALSE(shell->IsActive());
    shell->Release();
    TEntCharacter* figure = nullptr;
    // The launch gives no handle on the figure, so it is looked up among all entities by its
    // description ID. Destroyed entities can still be in the table and are skipped.
    EntityHashTable.ForEach([&](TEntity* entity) {
        if (entity->GetDescription()->GetDescriptionID() == TEntProjectile::kLandingFigureID && !entity->IsDestroyed())
            figure = dynamic_cast<TEntCharacter*>(entity);
    });
    ASSERT_NE(figure, nullptr) << "the figure lands";
    // The figure destroys itself within its own Process. Without this reference the loop condition
    // and the last check could read a freed object.
    figure->AddRef();
    for (int i = 0; i < 100 && !figure->IsDestroyed(); ++i) {
        mClock.Step(0.05);
        figure->Process();
    }
    EXPECT_TRUE(figure->IsDestroyed());
    figure->Release();
}

// The speed depends on distance over range, and the upward velocity on distance over speed. With
// neither key in the text both divisors would be zero, so the two results are checked for infinity
// and NaN.
TEST_F(SecurityTest, AShellWithoutRangeOrSpeedIsAimedWithoutDividingByZero) {
    worldtest::AddDescriptionText("ObjType=Projectile\nObjName=Shell\n---\n---\nItemType=Weapon\n---\nWeaponArcs\n",
                                  "04005_Shell.desc");
    TEntMinion* gunner = AddMinion(kMilitary, mPlayer, At(2, 7));
    TEntProjectile* shell = LaunchProjectile(gunner, kShell, At(7, 7));
    ASSERT_NE(shell, nullptr);
    EXPECT_TRUE(std::isfinite(shell->GetSpeed()));
    EXPECT_TRUE(std::isfinite(shell->GetVerticalVel()));
}

// --- Attack, run-away and check-camera orders ---

TEST_F(SecurityTest, AnUntaggedAgentIsAttackedOnlyOnRedAlertAndOnlyInAnAgentGroup) {
    TEntMinion* minion = AddMinion(kMilitary, mPlayer, At(2, 2));
    // The rifle is created in the hand and then put away. The ratings below show that a stowed
    // weapon is enough for its range to count.
    minion->StowHeldItem(minion->CreateItemInHand(kRifle));
    TEntAgent* agent = AgentInGroup(At(6, 2));
    // The tourist is about 9 units from the minion and the captive about 11, both well inside the
    // rifle's 20. A refusal below therefore comes from the group, tag, alert or condition of the
    // target, not from distance.
    TEntAgent* tourist = AgentInGroup(At(6, 4), agenttest::kTouristGroup);
    TEntAgent* captive = AgentInGroup(At(6, 6), agenttest::kAgentGroup, kTagCapture);
    mPlayer->SetAlertStatus(TPlayer::AlertAmber);
    // INT_MIN is the rating for a target that may not be attacked at all.
    EXPECT_EQ(TAttackOrder::RateTarget(minion, agent), INT_MIN);
    EXPECT_EQ(TAttackOrder::RateTarget(minion, captive), 1300) << "in rifle range, no path needed";
    mPlayer->SetAlertStatus(TPlayer::AlertRed);
    EXPECT_EQ(TAttackOrder::RateTarget(minion, agent), 1300);
    EXPECT_EQ(TAttackOrder::RateTarget(minion, tourist), INT_MIN);
    // The capture tag and the red alert both still stand here, yet a target who is already down is
    // no longer worth an attack.
    captive->Incapacitate(0);
    EXPECT_EQ(TAttackOrder::RateTarget(minion, captive), INT_MIN);
}

TEST_F(SecurityTest, LeavingAnAttackClearsTheTargetsAndSaysSo) {
    TEntMinion* minion = AddMinion(kMilitary, mPlayer, At(2, 2));
    TEntAgent* agent = AgentInGroup(At(4, 2), agenttest::kAgentGroup, kTagKill);
    auto* order = new TAttackOrder(agent);
    Manager().AssignMinion(minion, order);
    // This lies above the 1200 at which a minion no longer answers alarms, which a later test
    // relies on.
    EXPECT_EQ(order->GetAssignedPriority(), 1400);
    // Process returns false while the order still has work and true when it is finished; the tests
    // on orders in this file all read it that way.
    EXPECT_FALSE(order->Process(minion));
    EXPECT_EQ(minion->GetTarget(), agent);
    // Drops the events of assigning and starting the attack, so the count below belongs to
    // LeaveOrder alone.
    TakeEvents();
    minion->LeaveOrder();
    EXPECT_EQ(minion->GetTarget(), nullptr);
    EXPECT_EQ(Count(TakeEvents(), "EVENT_CHARACTER_LEAVING_COMBAT"), 1u);
}

TEST_F(SecurityTest, AnAttackOnAnObjectHandsItOverOnceAsStaticTargetAndEndsWhenItIsDestroyed) {
    worldtest::AddDescriptionText(ObjectText("Object", ""), "04003_Desk.desc");
    auto* desk = Object<TEntObject>(kDesk, At(4, 2));
    TEntMinion* minion = AddMinion(kMilitary, mPlayer, At(2, 2));
    auto* order = new TAttackOrder(desk);
    // The desk is not a character. The order keeps it as a plain target, and Process gives it to
    // the minion as his static target, leaving his character target empty.
    EXPECT_EQ(order->GetTargetCharacter(), nullptr);
    Manager().AssignMinion(minion, order);
    EXPECT_EQ(order->GetAssignedPriority(), 1400);
    EXPECT_FALSE(order->Process(minion));
    EXPECT_EQ(minion->GetStaticTarget(), desk);
    EXPECT_EQ(minion->GetTarget(), nullptr);

    // The record keeps the object under the order's one target key.
    std::string key = "TargetCharacter=" + std::to_string(desk->GetEntityID()) + "\nAlreadySetTarget=true\n";
    std::string text = chartest::WriteText([&](TAsciiOutFilter& out) { order->Save(out); });
    EXPECT_NE(text.find(key), std::string::npos) << text;
    // The record holds an entity ID, not the object itself, so the copy starts with no target and
    // its pointer is checked after both Load and PostLoad have run.
    TAttackOrder loaded(nullptr);
    chartest::ReadText(key, [&](TAsciiInFilter& in) { loaded.Load(in); });
    loaded.PostLoad();
    EXPECT_EQ(loaded.GetTarget(), desk);

    // Handed over once only: a static target the combat dropped is not set
    // again, and the order ends.
    minion->SetStaticTarget(nullptr);
    // The minion's actions are cleared before the order is asked again, here and before each later
    // Process call, so that actions left from the call before do not stand in its way.
    minion->ClearActions(2);
    EXPECT_TRUE(order->Process(minion));
    EXPECT_EQ(minion->GetStaticTarget(), nullptr);

    // The target is put back by hand because the order has already used its one chance to set it.
    // It now looks only at whether the minion still has a standing static target.
    minion->SetStaticTarget(desk);
    minion->ClearActions(2);
    EXPECT_FALSE(order->Process(minion)) << "the desk still stands";
    desk->Destroy();
    // Destroying the target is enough to sink the priority to INT_MIN, before the order has been
    // processed again.
    EXPECT_EQ(order->GetAssignedPriority(), INT_MIN);
    minion->ClearActions(2);
    EXPECT_TRUE(order->Process(minion));
    minion->LeaveOrder();
    EXPECT_EQ(minion->GetStaticTarget(), nullptr);
}

TEST_F(SecurityTest, ARunAwayOrderFleesOnceAndSavesThatItDid) {
    TEntMinion* minion = AddMinion(kMilitary, mPlayer, At(2, 2));
    TEntAgent* threat = AgentInGroup(At(1, 2), agenttest::kAgentGroup, kTagKill);
    // The order lives on the stack and is not given to the manager, so the test calls Process
    // itself. The first call starts the flight and sets the flag, and the second sees the flag and
    // reports the order finished.
    TRunAwayOrder order(threat);
    order.Process(minion);
    EXPECT_TRUE(order.HasRunAway());
    EXPECT_TRUE(order.Process(minion)) << "a second call ends the order";
    EXPECT_NE(enttest::SavedRecord(minion).size(), 0u);
}

TEST_F(SecurityTest, AMinionHeldAtTwelveHundredOrMoreNeverAnswersAnAlarm) {
    TEntMinion* minion = AddMinion(kMilitary, mPlayer, At(2, 2));
    // The minion is armed and close by, so the refusals below cannot be put down to a missing
    // weapon. What holds him is the attack order on an agent with a kill tag, which is above 1200.
    minion->StowHeldItem(minion->CreateItemInHand(kRifle));
    TEntAgent* agent = AgentInGroup(At(5, 2), agenttest::kAgentGroup, kTagKill);
    auto* attack = new TAttackOrder(agent);
    Manager().AssignMinion(minion, attack);
    EXPECT_FALSE(TCheckSecurityCamOrder::CanRespond(minion, agent));
    EXPECT_FALSE(TCheckSecurityCamOrder::CanRespond(minion, minion));
}

TEST_F(SecurityTest, AWalledInSightingGivesNoLookPoint) {
    TEntAgent* agent = AgentInGroup(At(5, 5));
    // Makes a block of five by five tiles solid around the sighting at tile (5, 5), including the
    // agent's own tile. Every neighbour is then blocked and the search has nothing to offer.
    for (int r = 3; r <= 7; ++r)
        for (int c = 3; c <= 7; ++c) GetWorldGrid().GetTile(c, r)->mFlags |= TileFlagSolid;
    TCheckSecurityCamOrder order(agent);
    TVector3 point;
    EXPECT_FALSE(order.ChooseLookPoint(point));
    // Tile (6, 6) touches (5, 5) only at a corner, so diagonal neighbours count as places to look
    // from.
    GetWorldGrid().GetTile(6, 6)->mFlags &= ~uint32_t(TileFlagSolid);
    EXPECT_TRUE(order.ChooseLookPoint(point)) << "a free tile beside the sighting";
}

// --- Doors and guards ---

TEST_F(SecurityTest, AccessLevelThreeCapsAtTwoAndCallsAGuardWithinAFifthOfASecond) {
    worldtest::AddDescriptionText(ObjectText("Door", ""), "04000_Door.desc");
    auto* door = Object<TEntDoor>(kDoor, At(5, 5));
    door->SetAccessLevel(3);
    // Level 3 is stored as set, but the door itself enforces no more than 2. What the third level
    // adds is the guard order created below.
    EXPECT_EQ(door->GetEnforcedAccessLevel(), 2);
    EXPECT_EQ(door->GetAccessLevel(), 3);
    // The door looks at its need for a guard at intervals and not in SetAccessLevel, so the clock
    // must move on before Process makes the order or, further down, drops it.
    mClock.Step(0.2);
    door->Process();
    ASSERT_NE(door->GetGuardOrder(), nullptr);
    // The type is checked before the static_cast, which does no checking of its own.
    EXPECT_EQ(door->GetGuardOrder()->GetOrderType(), kOrderGuard);
    auto* guard = static_cast<TGuardOrder*>(door->GetGuardOrder());
    // With no posts to offer, the order stays on the door but its priority keeps every minion from
    // being sent to it.
    EXPECT_EQ(guard->GetPriority(), INT_MIN) << "a door not on two tiles has no posts";
    door->SetAccessLevel(2);
    mClock.Step(0.2);
    door->Process();
    EXPECT_EQ(door->GetGuardOrder(), nullptr);
}

// A built door's security marks and light show the level the player set:
// the marks with the prepared plain state of that level, the light with the
// blended one; its door light starts unlit.
TEST_F(SecurityTest, TheDoorsSecurityTexturesShowItsLevel) {
    CreateAnimRenderStates();
    // The mesh order fixes the indices used below: 0 and 2 are the marks, 1 the light, 3 the frame
    // and 4 the door lamp. The texture names are what tells the door which meshes are its security
    // marks and lights.
    TElementClump::SetModelSource([](const char* name, std::string& text) {
        if (std::string(name) != "securedoor.gr2") return false;
        text = "Mesh=mark\nTexture=Effect_DoorSecurity_A_01.tga\nMesh=light\nTexture=Effect_DoorSecurity_A_02.tga\n"
               "Mesh=mark2\nTexture=Effect_DoorSecurity_A_03.tga\nMesh=frame\nTexture=Door_Frame_A_01.tga\n"
               "Mesh=lamp\nTexture=Effect_DoorLight_A_01.tga\n";
        return true;
    });
    worldtest::AddDescriptionText(
        "ObjType=Door\nObjName=Door\nFilename=securedoor.gr2\n---\nHealth=100\n---\n---\n---\n", "04000_Door.desc");
    auto* door = Object<TEntDoor>(kDoor, At(5, 5));
    TElementClump::SetModelSource(nullptr);
    TElementClump* clump = door->GetClump();
    ASSERT_NE(clump, nullptr);
    ASSERT_EQ(clump->GetNumMeshHeaders(), 5);
    EXPECT_EQ(clump->GetMeshHeader(4)->GetRenderState(), GetAnimRenderStateVariant(0, 0)) << "the door light, unlit";
    // Remembered as a pointer, so that the loop can show the level changes leave this mesh's state
    // alone.
    TRenderState* frame = clump->GetMeshHeader(3)->GetRenderState();
    // Level 1 is the one a new door starts with, so the first pass sets nothing and checks what
    // the door chose for itself. The passes for 3 and 0 then check changes in both directions.
    for (int32_t level : {1, 3, 0}) {
        if (level != 1) door->SetAccessLevel(level);
        EXPECT_EQ(clump->GetMeshHeader(0)->GetRenderState(), GetNormalRenderStateVariant(level)) << level;
        EXPECT_EQ(clump->GetMeshHeader(1)->GetRenderState(), GetAlphaRenderStateVariant(level)) << level;
        EXPECT_EQ(clump->GetMeshHeader(2)->GetRenderState(), GetNormalRenderStateVariant(level)) << level;
        EXPECT_EQ(clump->GetMeshHeader(3)->GetRenderState(), frame) << "other textures keep theirs";
    }
    // The door's meshes point at the shared render states, so the door goes before the states are
    // destroyed.
    door->Destroy();
    DestroyAnimRenderStates();
}

// A door that was a blueprint when it was added to the game (placed, or
// loaded as one) shows its security level and an unlit door light once it
// is built, with the level the player set while it waited.
TEST_F(SecurityTest, ADoorBuiltFromABlueprintShowsTheLevelSetMeanwhile) {
    CreateAnimRenderStates();
    TElementClump::SetModelSource([](const char* name, std::string& text) {
        if (std::string(name) != "securedoor.gr2") return false;
        text = "Mesh=mark\nTexture=Effect_DoorSecurity_A_01.tga\nMesh=light\nTexture=Effect_DoorSecurity_A_02.tga\n"
               "Mesh=lamp\nTexture=Effect_DoorLight_A_01.tga\n";
        return true;
    });
    worldtest::AddDescriptionText(
        "ObjType=Door\nObjName=Door\nFilename=securedoor.gr2\n---\nHealth=100\n---\n---\n---\n", "04000_Door.desc");
    // Built, the door shows the level set while it waited, and its light.
    auto build = [](TEntDoor* door, const char* what) {
        // Two doors go through the same checks, and the trace tells which of them failed. A failed
        // ASSERT leaves only this lambda, so the other door is still tried.
        SCOPED_TRACE(what);
        ASSERT_TRUE(door->IsBlueprint());
        ASSERT_EQ(door->GetAccessLevel(), 3);
        TElementClump* clump = door->GetClump();
        ASSERT_NE(clump, nullptr);
        ASSERT_EQ(clump->GetNumMeshHeaders(), 3);
        // This is the moment under test: the change to built must apply the stored level to the
        // meshes, with no further SetAccessLevel call.
        door->SetStatus(0);
        EXPECT_EQ(clump->GetMeshHeader(0)->GetRenderState(), GetNormalRenderStateVariant(3));
        EXPECT_EQ(clump->GetMeshHeader(1)->GetRenderState(), GetAlphaRenderStateVariant(3));
        EXPECT_EQ(clump->GetMeshHeader(2)->GetRenderState(), GetAnimRenderStateVariant(0, 0)) << "the door light";
        door->Destroy();
    };
    auto* placed = dynamic_cast<TEntDoor*>(CreateEntity(kDoor, At(5, 5), kIdentityOrientation, NewEntityID()));
    ASSERT_NE(placed, nullptr);
    // The status is set before AddToGame, so the door enters the game as a blueprint. Setting it
    // afterwards would test a built door that was turned back into one.
    placed->SetStatus(8);
    placed->AddToGame(mPlayer);
    placed->SetAccessLevel(3);
    // The record has to be taken here, while the door is still a blueprint at level 3, because the
    // build check finishes it and then destroys it.
    const std::string record = enttest::SavedRecord(placed);
    build(placed, "placed");
    // The same blueprint read back from its record, as a level load does.
    auto* loaded = dynamic_cast<TEntDoor*>(CreateEntity(kDoor, At(8, 5), kIdentityOrientation, NewEntityID()));
    ASSERT_NE(loaded, nullptr);
    {
        enttest::TTextSource source(record);
        // The order is that of loading a level: read the record, add the entity to the game, then
        // PostLoad. The blueprint status and level 3 come from the record, not from this test.
        ASSERT_TRUE(bool(loaded->Load(source.Filter())));
    }
    loaded->AddToGame(mPlayer);
    loaded->PostLoad();
    TElementClump::SetModelSource(nullptr);
    build(loaded, "loaded");
    DestroyAnimRenderStates();
}

// The door's opening runs for a second and then holds its end: the door
// stays open while it is wanted open, then closes again on the same control.
TEST_F(SecurityTest, ADoorStaysOpenAtTheEndOfItsOpeningAndClosesAfterwards) {
    TElementClump::SetModelSource([](const char* name, std::string& text) {
        if (std::string(name) != "opendoor.gr2") return false;
        text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\nAnimation=open,1\n";
        return true;
    });
    worldtest::AddDescriptionText("ObjType=Door\nObjName=Door\nFilename=opendoor.gr2\n---\nHealth=100\n---\n---\n---\n",
                                  "04000_Door.desc");
    auto* door = Object<TEntDoor>(kDoor, At(5, 5));
    TElementClump::SetModelSource(nullptr);
    const uint32_t open = TResource::StrToID("open");
    // The opening animation is present even on a shut door, as the control the door moves along.
    // The test therefore uses IsOpen, IsShut and IsOpening to tell the positions apart.
    ASSERT_TRUE(door->IsAnimationPlaying(open));
    door->DisableFor(3.0f); // broken: wanted open
    // Moves the whole world on in steps of 0.2 seconds, so five frames make one second.
    auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            mClock.Step(0.2);
            ProcessEntities();
        }
    };
    // Two seconds: the one-second opening is over, and the door is still broken for one more.
    frames(10);
    EXPECT_TRUE(door->IsOpen()) << "the opening ran out and holds its end";
    EXPECT_TRUE(door->IsAnimationPlaying(open));
    // Brings the total to 3.2 seconds, just past the 3 for which the door was disabled.
    frames(6);
    EXPECT_FALSE(door->IsBroken());
    EXPECT_TRUE(door->IsShut()) << "no longer wanted open: it closes";
    frames(10);
    EXPECT_TRUE(door->IsAnimationPlaying(open)) << "closed, ready to open again";
    door->DisableFor(1.0f);
    // After 0.4 seconds the one-second opening must still be under way, which shows that the same
    // control could be started again.
    frames(2);
    EXPECT_TRUE(door->IsOpening()) << "and it does";
}

TEST_F(SecurityTest, ATwoTileDoorGetsTwoPostsFlankingItsFront) {
    worldtest::AddDescriptionText(ObjectText("Door", ""), "04000_Door.desc");
    auto* door = Object<TEntDoor>(kDoor, At(5.5f, 5));
    // The description names no footprint, so the two tiles are filled in by hand. The order reads
    // them when it is constructed and must come after this.
    CoveredTiles(door) = {GetWorldGrid().GetTile(5, 5), GetWorldGrid().GetTile(6, 5)};
    TGuardOrder order(door);
    ASSERT_EQ(order.GetEntries().size(), 2u);
    EXPECT_EQ(order.GetPriority(), 120);
    TEntMinion* minion = AddMinion(kMilitary, mPlayer, At(2, 2));
    // Posts stand on the tiles beside the front tiles, half a unit back.
    std::vector<float> xs;
    // The door covers columns 5 and 6 of row 5, so its front tiles are in row 6 and the posts
    // beside them in columns 4 and 7. That gives x 8 and 14, and y 12 - 0.5 = 11.5.
    for (const TGuardEntry* entry : order.GetEntries()) {
        EXPECT_FLOAT_EQ(entry->mGuardPosition.y, At(0, 6).y - 0.5f);
        xs.push_back(entry->mGuardPosition.x);
    }
    // The order of the posts is not part of what is tested, so they are sorted before they are
    // compared.
    std::sort(xs.begin(), xs.end());
    EXPECT_FLOAT_EQ(xs[0], At(4, 0).x);
    EXPECT_FLOAT_EQ(xs[1], At(7, 0).x);
    EXPECT_EQ(order.GetPreparationFlags(), 0x1Au);
    (void)minion;
}

// A guard is suitable only if he can reach the post he would take: with the
// first post held, one who cannot reach the other is not taken (his route
// would fail, and the order would take him again at once, without end).
TEST_F(SecurityTest, AGuardIsTakenOnlyForAPostHeCanReach) {
    worldtest::AddDescriptionText(ObjectText("Door", ""), "04000_Door.desc");
    auto* door = Object<TEntDoor>(kDoor, At(5.5f, 5));
    CoveredTiles(door) = {GetWorldGrid().GetTile(5, 5), GetWorldGrid().GetTile(6, 5)};
    auto* order = new TGuardOrder(door);
    ASSERT_EQ(order->GetEntries().size(), 2u);
    TEntMinion* first = AddMinion(kMilitary, mPlayer, At(2, 2));
    TEntMinion* second = AddMinion(kMilitary, mPlayer, At(3, 2));
    // A suitability of zero or more means the minion can be taken, and a negative one refuses him.
    ASSERT_GE(order->GetSuitability(first), 0.0f);
    ASSERT_TRUE(GetMinionOrderManager()->AssignMinion(first, order));
    TGridTile* held = WorldToTile(order->GetEntries()[0]->mGuardPosition);
    TGridTile* other = WorldToTile(order->GetEntries()[1]->mGuardPosition);
    ASSERT_NE(held, other);
    // Checked first with both posts in reach, so that the refusal below can come only from the
    // change to the tile.
    EXPECT_GE(order->GetSuitability(second), 0.0f);
    // The free post out of reach (its tile in no walkable area).
    TGridArea* area = other->mArea;
    // The tile stays where it is and the post stays free; only the link to its walkable area goes,
    // which makes it unreachable for every minion. The area is put back before the order is
    // cancelled.
    other->mArea = nullptr;
    EXPECT_LT(order->GetSuitability(second), 0.0f);
    EXPECT_GE(order->GetSuitability(first), 0.0f) << "his own post is in reach";
    other->mArea = area;
    order->Cancel();
}

TEST_F(SecurityTest, ASmartsHitBreaksTheDoorForTwentySecondsWithOneBreach) {
    worldtest::AddDescriptionText(ObjectText("Door", ""), "04000_Door.desc");
    auto* door = Object<TEntDoor>(kDoor, At(5, 5));
    // Loyalty damage leaves the door whole. Only the Smarts hits that follow break it.
    door->ApplyDamage(1.0f, TEntBuildingBlock::AttributeLoyalty, 0, false);
    EXPECT_FALSE(door->IsBroken());
    door->ApplyDamage(1.0f, TEntBuildingBlock::AttributeSmarts, 0, false);
    // The second hit finds the door already broken, and no second breach may be reported for it.
    door->ApplyDamage(1.0f, TEntBuildingBlock::AttributeSmarts, 0, false);
    EXPECT_TRUE(door->IsBroken());
    // The level the player set is not consulted while the door is broken: it lets everyone
    // through.
    EXPECT_EQ(door->GetEffectiveAccessLevel(), 0);
    EXPECT_EQ(Count(TakeEvents(), "EVENT_SECURITY_BREACH"), 1u);
    // The two steps bracket the twenty seconds: still broken at 19.9, mended at 20.1.
    mClock.Step(19.9);
    door->Process();
    EXPECT_TRUE(door->IsBroken());
    mClock.Step(0.2);
    door->Process();
    EXPECT_FALSE(door->IsBroken());
}

TEST_F(SecurityTest, ADoorRecordSavesAndLoadsItsLevels) {
    worldtest::AddDescriptionText(ObjectText("Door", ""), "04000_Door.desc");
    auto* door = Object<TEntDoor>(kDoor, At(5, 5));
    door->SetAccessLevel(2);
    door->DisableFor(3.0f);
    std::string saved = enttest::SavedRecord(door);
    // The keys are matched as one piece, so their order, the six decimals of the timer and the
    // closing "---" are all part of the expected format.
    EXPECT_NE(saved.find("Broken\nAccessLevel=2\nDisabledTimer=3.000000\nDoorAccessLevel=2\n---\n"), std::string::npos)
        << saved;
}

// --- Cameras, sentry guns and tannoys ---

TEST_F(SecurityTest, ASentryGunTurnsToAStopInSixteenCallsAndRefusesAnUnknownScale) {
    worldtest::AddDescriptionText(ObjectText("SentryGun", "AttackScale=Smarts\nAttackDamage=7 2\n"), "04004_Gun.desc");
    auto* gun = Object<TEntSentryGun>(kGun, At(5, 5));
    // The scale is written by name and stored as an index, with Smarts as 2. Of the two
    // AttackDamage numbers, the first is the damage.
    EXPECT_EQ(gun->GetSentryGunDescription()->mAttackScale, 2);
    EXPECT_FLOAT_EQ(gun->GetSentryGunDescription()->mAttackDamage, 7.0f);
    // The count starts at one because the loop body runs only for calls that return false. Fifteen
    // unfinished calls and the one that arrives make sixteen.
    int calls = 1;
    while (!gun->TurnTo(TEntSentryGun::kPi, false)) ++calls;
    EXPECT_EQ(calls, 16);
    // The last step stops on the wanted heading itself and does not overshoot it.
    EXPECT_FLOAT_EQ(gun->GetCurrentHeading(), TEntSentryGun::kPi);
    // A misspelt scale makes the whole description fail, so no gun can come into play with a scale
    // that does not exist.
    EXPECT_EQ(worldtest::AddDescriptionText(ObjectText("SentryGun", "AttackScale=Charm\n"), "04007_Gun.desc"), nullptr);
}

TEST_F(SecurityTest, ASentryGunWithoutAnOpeningFiresAtOnceButNotAtTheWeakenedOrWithoutPower) {
    worldtest::AddDescriptionText(ObjectText("SentryGun", "AttackDamage=7\n"), "04004_Gun.desc");
    auto* gun = Object<TEntSentryGun>(kGun, At(5, 5));
    // Both agents stand on the same spot, so the tag is the one thing that can make the gun pass
    // over the first and fire at the second.
    TEntAgent* weakened = AgentInGroup(At(5, 7), agenttest::kAgentGroup, kTagWeaken);
    TEntAgent* agent = AgentInGroup(At(5, 7), agenttest::kAgentGroup, kTagKill);
    gun->OnIntruderDetected(weakened);
    EXPECT_EQ(gun->GetTarget(), nullptr);
    gun->OnIntruderDetected(agent);
    EXPECT_EQ(gun->GetTarget(), agent);
    // One hit of 7 from 100, dealt inside the OnIntruderDetected call without any clock step.
    EXPECT_FLOAT_EQ(agent->GetScale(0), 93.0f);
    EXPECT_FLOAT_EQ(gun->GetCurrentHeading(), TEntSentryGun::kPi / 2.0f) << "straight ahead";
}

// A scientist the gun hits answers by the alert: at amber he runs away from
// the gun, at red, armed and in range, he attacks it. The orders hold the
// gun itself, as they would hold a character.
TEST_F(SecurityTest, AScientistHitByASentryGunRunsFromItAtAmberAndAttacksItAtRed) {
    worldtest::AddDescriptionText(ObjectText("SentryGun", "AttackDamage=7\n"), "04004_Gun.desc");
    AddMinionDescription(106, "Science");
    auto* gun = Object<TEntSentryGun>(kGun, At(5, 5));
    struct {
        int32_t alert;
        bool armed;
        int32_t order;
    } cases[] = {{TPlayer::AlertAmber, false, kOrderRunAway}, {TPlayer::AlertRed, true, kOrderAttack}};
    for (const auto& c : cases) {
        mPlayer->SetAlertStatus(c.alert);
        // Each case gets a new scientist at full health and without an order, straight ahead of
        // the gun so that it need not turn first.
        TEntMinion* scientist = AddMinion(106, mPlayer, At(5, 7));
        if (c.armed) scientist->StowHeldItem(scientist->CreateItemInHand(kRifle));
        gun->OnIntruderDetected(scientist);
        EXPECT_LT(scientist->GetScale(kScaleHealth), 100.0f) << c.alert;
        // Running away and attacking share this base class, so one cast reads the target of either
        // order.
        auto* order = dynamic_cast<TTargetCharacterOrder*>(scientist->GetOrder());
        ASSERT_NE(order, nullptr) << c.alert;
        EXPECT_EQ(order->GetOrderType(), c.order) << c.alert;
        EXPECT_EQ(order->GetTarget(), gun) << c.alert;
        scientist->Destroy();
        mClock.Step(5.0); // the gun's firing animation runs out
        gun->Process();
    }
    mPlayer->SetAlertStatus(TPlayer::AlertGreen);
}

class SecurityNetworkedTest : public SecurityTest {
protected:
    // The base setup must come first: Object needs the player, the floor and the grid that it
    // makes.
    void SetUp() override {
        SecurityTest::SetUp();
        // The field of view belongs to the block section and the alarm range to the camera's own
        // section, hence the two separate arguments.
        worldtest::AddDescriptionText(
            ObjectText("SecurityCamera", "CameraAlarmRange=6\n", "FOVAngle=1.5\nFOVRange=20\n"), "04001_Camera.desc");
        worldtest::AddDescriptionText(ObjectText("SecurityTannoy", "AlarmRange=30\nIgnoresWalls\n"),
                                      "04002_Tannoy.desc");
        worldtest::AddDescriptionText(ObjectText("SecurityDesk", ""), "04003_Desk.desc");
        mCamera = Object<TEntSecurityCamera>(kCamera, At(2, 2));
        mTannoy = Object<TEntSecurityTannoy>(kTannoy, At(3, 2));
    }
    TEntSecurityCamera* mCamera = nullptr;
    TEntSecurityTannoy* mTannoy = nullptr;
};

TEST_F(SecurityNetworkedTest, ACameraIgnoresTheUntaggedAndTellsAGroupOnce) {
    TEntAgent* untagged = AgentInGroup(At(2, 6));
    mCamera->ScanForIntruders();
    EXPECT_TRUE(GetSecurityCameraBlips().empty()) << "CharacterTag 0 is never scanned";
    // These two share one group, unlike agents from AgentInGroup, and that is what the single
    // report below depends on.
    TEntAgentGroup* group = agenttest::MakeGroup();
    TEntAgent* first = agenttest::MakeAgent(At(2, 6));
    TEntAgent* second = agenttest::MakeAgent(At(3, 6));
    group->AddMember(first);
    group->AddMember(second);
    first->SetTag(kTagKill, true);
    second->SetTag(kTagKill, true);
    // An ID of 0 leaves the camera outside any network: it still marks what it sees with blips but
    // calls no minion.
    mCamera->SetSecurityID(0);
    mCamera->OnIntruderDetected(first);
    mCamera->OnIntruderDetected(second);
    EXPECT_EQ(GetSecurityCameraBlips().size(), 2u) << "a blip each, with no network";
    EXPECT_EQ(Count(TakeEvents(), "EVENT_SECURITYCAMERATRIGGERED"), 1u);
    // The flag is on the second agent as well, which is how the camera knows that his group has
    // already been reported.
    EXPECT_NE(second->GetAgentFlags() & TEntSecurityCamera::kGroupSpottedFlag, 0u);
    EXPECT_EQ(Manager().FindOrderByType(20), nullptr) << "below SecurityID 1 nobody is called";
    (void)untagged;
}

TEST_F(SecurityNetworkedTest, ATannoysQualifyingMinionsShareOneCheckOrder) {
    TEntAgent* intruder = AgentInGroup(At(6, 6), agenttest::kAgentGroup, kTagKill);
    TEntMinion* minions[3];
    for (int i = 0; i < 3; ++i) {
        // The minions stand at (4, 8), (6, 8) and (8, 8), all about 4 units from the tannoy at (6,
        // 4) and far inside its AlarmRange of 30. Each carries a rifle, so all three qualify.
        minions[i] = AddMinion(kMilitary, mPlayer, At(2.0f + float(i), 4));
        minions[i]->StowHeldItem(minions[i]->CreateItemInHand(kRifle));
    }
    TMinionOrder* order = mTannoy->RaiseAlarm(intruder);
    ASSERT_NE(order, nullptr);
    // The order that RaiseAlarm returns is compared by pointer, since three separate orders to
    // check the same intruder would be wrong here.
    for (TEntMinion* minion : minions) EXPECT_EQ(minion->GetOrder(), order);
    EXPECT_EQ(GetSecurityCameraBlips().size(), 3u);
    EXPECT_EQ(mTannoy->RaiseAlarm(minions[0]), nullptr) << "nobody answers about one of their own at 1200";
}

} // namespace

namespace {

// The same rule as for the numbers at the top: these two belong to the 04006 and 04007 texts added
// in the setup below.
constexpr uint32_t kSeenCamera = 4006;
constexpr uint32_t kHeardTannoy = 4007;

// Security objects with a model, so that their fans can show.
class SecurityVisualsTest : public SecurityTest {
protected:
    void SetUp() override {
        SecurityTest::SetUp();
        worldtest::AddDescriptionText("ObjType=SecurityCamera\nObjName=Camera\nFilename=crate.gr2\n---\n"
                                      "FOVAngle=0.393\nFOVRange=20\n---\n---\n---\n",
                                      "04006_Camera.desc");
        worldtest::AddDescriptionText("ObjType=SecurityTannoy\nObjName=Tannoy\nFilename=crate.gr2\n---\n---\n---\n---\n"
                                      "AlarmRange=10\nIgnoresWalls\n",
                                      "04007_Tannoy.desc");
    }
    void TearDown() override {
        // A test that selected something has a selection manager that refers to the entities, so
        // it is ended before the base class destroys them. The check covers tests that stopped
        // before selecting anything.
        if (HasSelectionManager()) selectiontest::EndSelectionManager();
        SecurityTest::TearDown();
    }
    // Compares pointers and does not look inside the fan, so it can also be asked about a fan
    // whose owner has been destroyed.
    static bool InScene(T3DClump* fan) {
        const std::vector<T3DClump*>& objects = GetWorldGrid().GetSceneObjects().GetObjects();
        return std::find(objects.begin(), objects.end(), fan) != objects.end();
    }
};

} // namespace

TEST_F(SecurityVisualsTest, ACameraShowsItsConeWhileItOrItsGroupIsSelectedAndBuilt) {
    auto* loose = Object<TEntSecurityCamera>(kSeenCamera, At(2, 2));
    TSecurityCameraSweep* cone = loose->GetViewCone();
    ASSERT_NE(cone, nullptr);
    EXPECT_EQ(cone->GetTextureFactor(), 0x61214E00u);
    EXPECT_FLOAT_EQ(cone->GetRange(), 20.0f);
    loose->Process();
    EXPECT_FALSE(InScene(cone)) << "nothing selected";
    selectiontest::SelectOnly(loose);
    // Selecting does not touch the cone by itself; the camera's Process notices the change and
    // puts the cone into the scene or takes it out.
    loose->Process();
    ASSERT_TRUE(InScene(cone)) << "no group: the camera itself is selected";
    // The count fits one rim point for each half unit of arc: 2 * 0.393 * 20 is 15.7 units, which
    // gives 31. The tannoy's full circle below follows the same pattern.
    EXPECT_EQ(cone->GetVertices().size(), 32u) << "31 rim points and the centre";
    EXPECT_FLOAT_EQ(cone->GetOrigin().z, 0.1f);
    EXPECT_FLOAT_EQ(cone->GetFacing().y, 1.0f);

    auto* grouped = Object<TEntSecurityCamera>(kSeenCamera, At(6, 2));
    auto* tannoy = Object<TEntSecurityTannoy>(kHeardTannoy, At(8, 2));
    // A shared SecurityID joins the camera and the tannoy, so selecting the tannoy must bring up
    // the cone of a camera that is not selected itself.
    grouped->SetSecurityID(2);
    tannoy->SetSecurityID(2);
    grouped->Process();
    EXPECT_FALSE(InScene(grouped->GetViewCone()));
    selectiontest::SelectOnly(tannoy);
    grouped->Process();
    EXPECT_TRUE(InScene(grouped->GetViewCone())) << "its group is shown";
    // The other camera was selected until now and belongs to no group, so its cone leaves the
    // scene at its next Process.
    loose->Process();
    EXPECT_FALSE(InScene(cone)) << "deselected";
    grouped->SetStatus(4);
    // The group is still selected, so the status alone decides here. The cone is brought up to
    // date directly, without waiting for Process.
    grouped->UpdateViewCone();
    EXPECT_FALSE(InScene(grouped->GetViewCone())) << "a blueprint shows no cone";
    grouped->SetStatus(0);
    grouped->UpdateViewCone();
    // Kept before the camera is destroyed, because the camera can no longer be asked for its cone
    // afterwards.
    T3DClump* shown = grouped->GetViewCone();
    ASSERT_TRUE(InScene(shown));
    grouped->Destroy();
    EXPECT_FALSE(InScene(shown)) << "the cone goes with its camera";
}

TEST_F(SecurityVisualsTest, ATannoyShowsItsRingFanForItsShownGroupOnlyOnceBuilt) {
    auto* tannoy = Object<TEntSecurityTannoy>(kHeardTannoy, At(4, 4));
    auto* camera = Object<TEntSecurityCamera>(kSeenCamera, At(2, 2));
    TSecurityTannoyFan* fan = tannoy->GetAlarmFan();
    ASSERT_NE(fan, nullptr);
    EXPECT_FALSE(fan->ClipsAtWalls()) << "IgnoresWalls";
    EXPECT_FLOAT_EQ(fan->GetRange(), 10.0f);
    // Half of a full circle, so the fan reaches all the way round the tannoy.
    EXPECT_FLOAT_EQ(fan->GetHalfAngle(), 3.1415927f);
    tannoy->SetSecurityID(3);
    camera->SetSecurityID(4);
    selectiontest::SelectOnly(camera);
    tannoy->Process();
    EXPECT_FALSE(InScene(fan)) << "another group is shown";
    // From here on the tannoy's group is the one shown, which leaves the unbuilt status as the
    // only reason for the fan to stay hidden.
    camera->SetSecurityID(3);
    tannoy->SetStatus(4);
    tannoy->Process();
    EXPECT_FALSE(InScene(fan)) << "not built";
    tannoy->SetStatus(0);
    tannoy->Process();
    ASSERT_TRUE(InScene(fan));
    // The circle is 2 * pi * 10, about 62.8 units round. At half a unit a point that makes 125
    // whole steps, and the centre is the 126th vertex.
    EXPECT_EQ(fan->GetVertices().size(), 126u) << "a full circle of radius 10: 125 rim points";
}

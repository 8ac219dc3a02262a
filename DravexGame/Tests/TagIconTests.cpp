// The tag marker: its model and chain in the scene, found by the pick
// through the tag manager; its turn towards the camera, the smoothed follow
// and bob; the flash and colour of a marker above a site whose order gains
// a worker.
#include "DravexGame/AI/Minion/MinionOrderManager.h"
#include "DravexGame/AI/Minion/Orders/BuildRoomOrder.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/World/WorldLayout.h"
#include "DravexGame/GUI/GameCamera.h"
#include "DravexGame/GUI/TagIcon.h"
#include "DravexGame/Tests/MinionTestSupport.h"
#include "DravexGame/World/BuildOrder.h"
#include "DravexGame/WorldMap/TagManager.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "Middleware/TarnGraphics/LightControl.h"

#include <cmath>

namespace {

using namespace minionstest;

constexpr float kPi = 3.14159265358979323846f;
constexpr uint32_t kSiteDescription = 700;

class TagIconTest : public TMinionFixture {
protected:
    void SetUp() override {
        TMinionFixture::SetUp();
        AddDescription(TEntTagManager::kDescriptionID, "TagManager");
        AddMinionDescription(100, "Basic");
        TElementClump::SetModelSource([](const char* name, std::string& text) {
            if (std::string(name) != "Indicator_Tag_A.COL") return false;
            text = "Radius=0.6\nBounds=-0.5,-0.05,-0.5,0.5,0.05,0.5\nMesh=tag\n";
            return true;
        });
        LookAlong(0.0f);
    }
    void TearDown() override {
        TElementClump::SetModelSource(nullptr);
        TMinionFixture::TearDown();
    }
    // The camera's goal heading becomes the angle.
    static void LookAlong(float heading) {
        const TVector3 from(0.0f, 0.0f, 20.0f);
        const TVector3 to(from.x + 10.0f * std::cos(heading), from.y + 10.0f * std::sin(heading), 0.0f);
        GetGameCamera().SetView(from, to, TVector3(0.0f, 0.0f, 1.0f));
    }
    static TVector3 At(const TElementClump* clump) { return clump->GetWorldTrans().GetTranslate(); }
};

TEST_F(TagIconTest, TheMarkerFloatsAboveItsEntityOnAChainAndThePickFindsIt) {
    TEntMinion* minion = AddMinion(100, nullptr, TVector3(4.0f, 6.0f, 0.0f));
    auto* icon = new TTagIcon(minion, 77);
    TElementClump* model = icon->GetModel();
    EXPECT_EQ(model->GetCollections(), std::vector<std::string>{"Indicator_Tag_A.COL"});
    EXPECT_EQ(model->GetBoundsMax(), TVector3(0.5f, 0.05f, 0.5f)) << "read from the collection";
    ASSERT_EQ(model->GetTextureSwaps().size(), 1u);
    EXPECT_EQ(model->GetTextureSwaps()[0], std::make_pair(TTagIcon::GetModelTexture(), 77u));
    EXPECT_EQ(model->GetLighting(), icon->GetLight());
    EXPECT_FLOAT_EQ(icon->GetLight()->GetAmbient().r, 0.25f);
    EXPECT_EQ(At(model), TVector3(4.0f, 6.0f, 3.5f));
    EXPECT_TRUE(GetWorldGrid().IsInScene(model));
    EXPECT_EQ(TEntTagManager::FindTag(model), icon) << "the pick finds the icon by its model";
    EXPECT_EQ(model->GetUserPointer(), TEntTagManager::GetCurrent());

    // 3.5 units of chain: 28 links from the entity up to the marker; only
    // the middle ones show.
    const std::vector<TElementClump*>& chain = icon->GetChain();
    ASSERT_EQ(chain.size(), 28u);
    EXPECT_EQ(At(chain.front()), TVector3(4.0f, 6.0f, 0.0f));
    EXPECT_EQ(At(chain.back()), TVector3(4.0f, 6.0f, 3.5f));
    EXPECT_NEAR(At(chain[14]).z, 3.5f * 14.0f / 27.0f, 1e-5f);
    EXPECT_FALSE(GetWorldGrid().IsInScene(chain.front()));
    EXPECT_FALSE(GetWorldGrid().IsInScene(chain.back()));
    for (size_t i = 1; i + 1 < chain.size(); ++i) EXPECT_TRUE(GetWorldGrid().IsInScene(chain[i])) << i;

    icon->SetTexture(78);
    icon->SetTexture(78);
    EXPECT_EQ(model->GetTextureSwaps().size(), 2u) << "swapped once, when it differs";
    EXPECT_EQ(model->GetTextureSwaps()[1], std::make_pair(77u, 78u));

    // Its entity gone, it leaves the scene with its chain.
    minion->Destroy();
    icon->Update(0.1f);
    EXPECT_FALSE(icon->IsShown());
    EXPECT_FALSE(GetWorldGrid().IsInScene(model));
    for (const TElementClump* link : chain) EXPECT_FALSE(GetWorldGrid().IsInScene(link));
    icon->Release();
}

TEST_F(TagIconTest, ItTurnsTheShortWayToTheCameraAndFollowsItsEntitySmoothly) {
    TEntMinion* minion = AddMinion(100, nullptr, TVector3(4.0f, 6.0f, 0.0f));
    auto* icon = new TTagIcon(minion, 77);
    EXPECT_FLOAT_EQ(icon->GetAngle(), 0.0f);
    LookAlong(0.9f * kPi);
    icon->Update(0.1f);
    EXPECT_NEAR(icon->GetAngle(), 0.27f * kPi, 1e-4f);
    // From 0.27 pi to -0.9 pi the short way is forwards through pi.
    LookAlong(-0.9f * kPi);
    icon->Update(0.1f);
    EXPECT_NEAR(icon->GetAngle(), 0.27f * kPi + 0.3f * 0.83f * kPi, 1e-4f);

    // 0.15 of the way a frame in x and y; the bob rides on top of 3.5.
    minion->SetPosition(TVector3(14.0f, 6.0f, 2.0f));
    icon->Update(0.1f);
    EXPECT_NEAR(icon->GetSmoothedPosition().x, 5.5f, 1e-4f);
    EXPECT_NEAR(icon->GetSmoothedPosition().z, 0.0f, 1e-6f) << "z only decays towards the ground";
    const TVector3 at = At(icon->GetModel());
    EXPECT_NEAR(at.x, 5.5f, 1e-4f);
    EXPECT_NEAR(at.z, 3.5f + 0.25f * std::sin(2.3561945f * 0.3f), 1e-4f);
    EXPECT_EQ(At(icon->GetChain().back()), at) << "the last link hangs from the marker";
    EXPECT_EQ(At(icon->GetChain().front()), TVector3(14.0f, 6.0f, 2.0f));
    icon->Stop();
    icon->Release();
}

// The icons have no frame of their own: the entity pass runs them at its
// end, so a marker follows its walking entity and ends with it.
TEST_F(TagIconTest, TheEntityPassRunsTheMarkersFrameUntilItsEntityGoes) {
    TEntMinion* minion = AddMinion(100, nullptr, TVector3(4.0f, 6.0f, 0.0f));
    auto* icon = new TTagIcon(minion, 77);
    ASSERT_NE(TEntTagManager::GetCurrent(), nullptr);
    minion->SetPosition(TVector3(14.0f, 6.0f, 0.0f));
    for (int frame = 0; frame < 60; ++frame) ProcessEntities();
    EXPECT_NEAR(At(icon->GetModel()).x, 14.0f, 0.01f) << "the marker walked the 10 m with it";
    EXPECT_TRUE(icon->IsShown());
    minion->Destroy();
    ProcessEntities();
    EXPECT_FALSE(icon->IsShown()) << "it ends with its entity";
    EXPECT_FALSE(GetWorldGrid().IsInScene(icon->GetModel()));
    icon->Release();
}

// The tagged entity is destroyed, and freed, by another hand than the one
// that stops its icon: the icon finds it gone at its next frame rather than
// reading the freed entity.
TEST_F(TagIconTest, AnEntityFreedBeforeItsMarkersNextFrameEndsTheMarker) {
    AddDescription(701, "Object");
    TEntity* crate = Make(701, TVector3(4.0f, 6.0f, 0.0f));
    auto* icon = new TTagIcon(crate, 77);
    ProcessEntities();
    ASSERT_EQ(icon->GetEntity(), crate);
    crate->Destroy(); // its only reference: it is freed here
    EXPECT_EQ(icon->GetEntity(), nullptr) << "a gone entity reads as none at once";
    ProcessEntities();
    EXPECT_FALSE(icon->IsShown()) << "it ends with its entity";
    icon->Release();
}

TEST_F(TagIconTest, AWorkerJoiningTheSiteOrderFlashesTheMarkerWhiteThenItSettles) {
    AddDescription(kSiteDescription, "BuildOrder");
    auto* site = dynamic_cast<TEntBuildOrder*>(
        CreateEntity(kSiteDescription, TVector3(6.0f, 6.0f, 0.0f), kIdentityOrientation, NewEntityID()));
    ASSERT_NE(site, nullptr);
    site->AddToGame(nullptr);
    TTagIcon* tag = site->GetTag();
    ASSERT_NE(tag, nullptr);
    ASSERT_EQ(tag->GetCarriedOrder(), site->GetBuildRoomOrder());
    auto grey = [tag] { return tag->GetLight()->GetAmbient(); };

    // Nobody works: it eases from the start grey towards dark grey, at 0.2
    // a second of the difference.
    tag->Update(0.5f);
    EXPECT_NEAR(grey().r, 0.25f - 0.1f * 0.1f, 1e-5f);
    EXPECT_EQ(grey().r, grey().b);

    TEntMinion* worker = AddMinion(100, nullptr, TVector3(2.0f, 2.0f, 0.0f));
    Manager().AssignMinion(worker, site->GetBuildRoomOrder());
    ASSERT_EQ(site->GetBuildRoomOrder()->GetAssignedCount(), 1);
    const float before = grey().r;
    tag->Update(0.5f);
    EXPECT_FLOAT_EQ(tag->GetFlashTimer(), 2.0f);
    EXPECT_NEAR(grey().g, before + 0.1f * (1.0f - before), 1e-5f) << "towards white";
    // A long frame counts as one second, for the flash and the colour.
    float last = grey().r;
    tag->Update(5.0f);
    EXPECT_FLOAT_EQ(tag->GetFlashTimer(), 1.0f);
    EXPECT_NEAR(grey().r, last + 0.2f * (1.0f - last), 1e-5f);
    last = grey().r;
    tag->Update(1.0f);
    EXPECT_LE(tag->GetFlashTimer(), 0.0f);
    EXPECT_NEAR(grey().r, last + 0.2f * (0.25f - last), 1e-5f) << "back towards light grey while someone works";
    for (int i = 0; i < 40; ++i) tag->Update(1.0f);
    EXPECT_NEAR(grey().r, 0.25f, 1e-3f);
    site->Destroy();
}

} // namespace

// Hotspots of entity models: their names and description-file records, and
// the transforms that put model-space points, directions and rotations into
// the world by the entity's placement.
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/Tests/EntityTestSupport.h"

#include "DravexGame/Entities/EntityClump.h"
#include "TarnBase/Resources/Resource.h"
#include "TestSupport/DebugCapture.h"

#include <cmath>
#include <string>

using namespace enttest;

namespace {

// Checks how a hotspot gets its name id, how its record is read from a description file, and how
// the EntityLocal functions carry hotspots into the world. The record tests feed text to a reader
// and look at both the result and what is left unread. The transform tests place an entity by
// position and a turn about z, then compare against its facing, which is the y axis of its
// rotation. One entity description has no model and the other has a tiny one served from memory,
// so both kinds of placement are covered.
constexpr float kPi = 3.14159265f;

// Compares each component within 1e-4, because turned values pass through float trigonometry and
// rarely come out exact.
void ExpectNear(const TVector3& actual, const TVector3& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

TEST(HotspotTest, NamesGiveTheirIDAndAnEmptyNameGivesZero) {
    THotspot named("pos_dummy_door", TVector3(1, 2, 3), TQuaternion::IDENTITY);
    EXPECT_EQ(named.mNameID, TResource::StrToID("pos_dummy_door"));
    // Setting an empty or null name has to clear the id of the earlier name, not leave it
    // standing.
    named.SetName("");
    EXPECT_EQ(named.mNameID, 0u);
    named.SetName(nullptr);
    EXPECT_EQ(named.mNameID, 0u);
    EXPECT_EQ(THotspot("", TVector3(0, 0, 0), TQuaternion::IDENTITY).mNameID, 0u);
}

TEST(HotspotTest, RecordLinesReadInAnyOrderUpToTheFirstUnknownLine) {
    const char* const orders[] = {
        "HotspotPosition=1,2,3\nHotspotOrientation=0.5,0.5,0.5,0.5\nHotspotName=Seat\n",
        "HotspotName=Seat\nHotspotOrientation=0.5,0.5,0.5,0.5\nHotspotPosition=1,2,3\n",
        "HotspotOrientation=0.5,0.5,0.5,0.5\nHotspotName=Seat\nHotspotPosition=1,2,3\n",
    };
    for (const char* text : orders) {
        // The Filename line belongs to whatever follows the hotspot in the description. The reader
        // has to stop in front of it without consuming it, which the MatchKeyword call proves by
        // still finding it.
        TTextSource source(std::string(text) + "Filename=next.gr2\n");
        THotspot hotspot;
        EXPECT_EQ(hotspot.ReadAscii(source.Filter()).GetCode(), 0) << text;
        EXPECT_EQ(hotspot.mNameID, TResource::StrToID("Seat")) << text;
        EXPECT_EQ(hotspot.mPosition, TVector3(1, 2, 3)) << text;
        EXPECT_EQ(hotspot.mOrientation, TQuaternion(0.5f, 0.5f, 0.5f, 0.5f)) << text;
        EXPECT_EQ(MatchKeyword(&source.Filter(), 1, "Filename"), 0) << "the unknown line is left for the next reader";
    }
}

TEST(HotspotTest, AShortOrientationIsReportedWithTheLineAndTheRecordGoesOn) {
    // The capture has to exist before the read, since it collects what is reported while it lives.
    TDebugCapture capture;
    TTextSource source("HotspotOrientation=1,0\nHotspotName=Seat\n");
    THotspot hotspot;
    hotspot.ReadAscii(source.Filter());
    EXPECT_TRUE(capture.Has("four numbers were expected, 2 found")) << capture.Text();
    EXPECT_TRUE(capture.Has("line 1")) << capture.Text();
    // The name line comes after the bad one, so finding its id shows that reading went on.
    EXPECT_EQ(hotspot.mNameID, TResource::StrToID("Seat"));
}

class HotspotTransformTest : public TEntityFixture {
protected:
    void SetUp() override {
        TEntityFixture::SetUp();
        // Serves the text of crate.gr2 from memory, so no model file is needed; other names are
        // reported as not found.
        TElementClump::SetModelSource([](const char* name, std::string& text) {
            if (std::string(name) != "crate.gr2") return false;
            text = "Radius=1\nMesh=m\nVertex=0,0,0,0,0,1\n";
            return true;
        });
        AddDescription(7001, "BuildingBlock");
        AddDescription(7002, "BuildingBlock", "Filename=crate.gr2\n");
    }
    void TearDown() override {
        TEntityFixture::TearDown();
        // Cleared so that tests outside this fixture do not get the crate from the source set
        // here.
        TElementClump::SetModelSource(nullptr);
    }
    // An entity at the position, facing the way of a turn about z.
    TEntity* Placed(uint32_t description, const TVector3& position, float turn) {
        // The turn is in radians.
        TEntity* entity = Make(description, position);
        entity->SetPosOrient(position, TQuaternion(TVector3(0, 0, 1), turn));
        return entity;
    }
};

TEST_F(HotspotTransformTest, AtTheOriginWithoutATurnPointsStayAndOffsetsSubtract) {
    TEntity* entity = Placed(7001, TVector3(0, 0, 0), 0.0f);
    TVector3 p(1.5f, -2.0f, 0.25f);
    ExpectNear(EntityLocalToWorld(p, *entity), p, "point");
    TVector3 q(10, 20, 1);
    // The offset form answers where an entity must stand for its point p to land on q. Without a
    // turn that is q - p: 10 - 1.5, 20 + 2 and 1 - 0.25. The entity's present position plays no
    // part, as the moved one shows.
    ExpectNear(EntityLocalOffsetToWorld(p, *entity, q), TVector3(8.5f, 22.0f, 0.75f), "offset");

    TEntity* moved = Placed(7001, TVector3(4, 6, 0), 0.0f);
    ExpectNear(EntityLocalOffsetToWorld(p, *moved, q), TVector3(8.5f, 22.0f, 0.75f),
               "q - p, however the entity stands");
}

TEST_F(HotspotTransformTest, ModelAxesFollowTheEntitysFacing) {
    const float turns[] = {0.0f, kPi / 2.0f, 2.5f};
    for (float turn : turns) {
        TEntity* entity = Placed(7001, TVector3(4, 6, 1), turn);
        TVector3 facing;
        entity->GetOrientation().GetUnitYRotVector(facing);
        THotspot ahead("ahead", TVector3(0, 2, 0), TQuaternion::IDENTITY);
        // A point two units along the model's y axis should lie two facings away from the entity's
        // position, whatever the turn.
        TVector3 expected(4 + 2 * facing.x, 6 + 2 * facing.y, 1 + 2 * facing.z);
        ExpectNear(EntityLocalToWorld(ahead, *entity), expected, "two units ahead");
        ExpectNear(EntityLocalDirectionToWorld(ahead, *entity), facing, "an unturned hotspot faces as the entity");

        // A hotspot turned a quarter about z faces the entity's facing turned
        // the same way.
        THotspot side("side", TVector3(0, 0, 0), TQuaternion(TVector3(0, 0, 1), kPi / 2.0f));
        // Stands at another place on purpose: only its facing is used, as the expected direction.
        TEntity* turned = Placed(7001, TVector3(0, 0, 0), turn + kPi / 2.0f);
        TVector3 turnedFacing;
        turned->GetOrientation().GetUnitYRotVector(turnedFacing);
        ExpectNear(EntityLocalDirectionToWorld(side, *entity), turnedFacing, "turned hotspot");

        // The world rotation of a hotspot tilted about x faces where the
        // hotspot's world direction points.
        THotspot tilted("tilted", TVector3(0, 0, 0), TQuaternion(TVector3(1, 0, 0), 0.7f));
        TVector3 rotationFacing;
        EntityLocalRotationToWorld(tilted, *entity).GetUnitYRotVector(rotationFacing);
        // The rotation and the direction come from two separate functions, so they are checked
        // against each other under a tilt, where an error in the order of the turns would show.
        ExpectNear(rotationFacing, EntityLocalDirectionToWorld(tilted, *entity), "tilted hotspot");
    }
}

TEST_F(HotspotTransformTest, AnOffsetPlacementPutsThePointOnTheTarget) {
    TEntity* entity = Placed(7001, TVector3(3, -1, 0), 1.1f);
    TVector3 p(0.5f, 1.5f, 0.2f);
    TVector3 q(12, 9, 0.5f);
    // Uses the entity's rotation but not its position. The entity is then put at the result with
    // the same orientation, since another turn would swing the point away from q.
    TVector3 position = EntityLocalOffsetToWorld(p, *entity, q);
    entity->SetPosOrient(position, entity->GetOrientation());
    ExpectNear(EntityLocalToWorld(p, *entity), q, "the point lands on the target");
}

TEST_F(HotspotTransformTest, AMovedEntityPlacesItsHotspotsBeforeItsModelFollows) {
    TEntity* crate = Placed(7002, TVector3(4, 6, 0), 0.0f);
    // The clump checked below is the model instance, so this covers an entity with a model matrix,
    // unlike the 7001 ones.
    crate->AddToGame(Player(0));
    ASSERT_NE(crate->GetClump(), nullptr);
    ExpectNear(EntityLocalToWorld(TVector3(1, 0, 0), *crate), TVector3(5, 6, 0), "where it was placed");

    // A move sets the position; the model's matrix follows at the next
    // transform update, but the hotspots are already at the new place.
    crate->SetPosition(TVector3(20, 30, 2));
    ExpectNear(EntityLocalToWorld(TVector3(1, 0, 0), *crate), TVector3(21, 30, 2), "moved");

    // A quarter turn about z takes the model's x axis to the world's -y and
    // its y axis to the world's x, as for an entity facing +x.
    crate->SetPosOrient(TVector3(20, 30, 2), TQuaternion(TVector3(0, 0, 1), kPi / 2.0f));
    // The point one unit along the model's x axis ends up one below the position's y: 30 - 1 = 29.
    ExpectNear(EntityLocalToWorld(TVector3(1, 0, 0), *crate), TVector3(20, 29, 2), "turned");
    THotspot forward("f", TVector3(0, 0, 0), TQuaternion::IDENTITY);
    ExpectNear(EntityLocalDirectionToWorld(forward, *crate), TVector3(1, 0, 0),
               "directions turn without the translation");
}

} // namespace

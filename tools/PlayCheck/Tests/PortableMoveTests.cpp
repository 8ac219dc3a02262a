// The saved branch's moves as its load plays them: a point at an entity the
// load numbers afresh names the place aimed at instead, on the world-map
// table as on the island.
#include "DravexGame/System/GameTask.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "DravexGame/WorldMap/WorldMapTableScene.h"
#include "Middleware/TarnGraphics/ElementClump.h"
#include "tools/PlayCheck/PlayRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using enttest::TEntityFixture;

class PortableMoveTest : public TEntityFixture {
protected:
    void SetUp() override {
        TElementClump::SetModelSource([](const char* name, std::string& text) {
            if (std::string(name) != "WorldMap_Table_A.gr2") return false;
            text = "Radius=100\nBounds=-100,-50,-1,100,50,0\nDummy=Pos_Dummy_Camera_World,0,-40,40,0,0,1\n";
            return true;
        });
        TEntityFixture::SetUp();
        if (!GetGameTaskManager()) {
            CreateGameTaskManager();
            mMadeTasks = true;
        }
    }
    void TearDown() override {
        if (mTable) mTable->SetFinished();
        GetGameTaskManager()->DestroyAll();
        TEntityFixture::TearDown();
        if (mMadeTasks) DestroyGameTaskManager();
        TElementClump::SetModelSource(nullptr);
    }
    TWorldMapTableScene* mTable = nullptr;
    bool mMadeTasks = false;
};

// Over the table the move kept a point at an entity the load gives another
// ID, which the loaded branch then could not find: its mouse stayed where
// it was and the click landed elsewhere.
TEST_F(PortableMoveTest, APointAtAnEntityTheLoadNumbersAfreshNamesItsPlaceOnTheTableToo) {
    AddDescription(17304, "Object", "ObjName=Crate\n");
    TEntity* kept = Make(17304, TVector3(2.0f, 4.0f, 0.0f));
    TEntity* made = Make(17304, TVector3(6.0f, 8.0f, 0.0f));
    const uint32_t firstNewID = made->GetEntityID();
    const std::string keptMove = "point " + std::to_string(kept->GetEntityID());
    const std::string madeMove = "point " + std::to_string(made->GetEntityID());
    mTable = new TWorldMapTableScene;
    for (bool onTable : {false, true}) {
        SCOPED_TRACE(onTable ? "on the table" : "on the island");
        mTable->SetActive(onTable);
        EXPECT_EQ(playcheck::PortableMove(keptMove, firstNewID), keptMove);
        EXPECT_EQ(playcheck::PortableMove(madeMove, firstNewID), "point 6.0000 8.0000 0.0000");
        EXPECT_EQ(playcheck::PortableMove("button 0 down", firstNewID), "button 0 down");
    }
}

// A replayed move may point at an ID that the recorded play gave an entity
// and this play did not: the point moved nothing here, while the load,
// numbering what it makes from its own counter, gave the ID to an object
// placed since the branch point, which its click then selected and its
// Delete sold. Such a point is left out of the load's moves.
TEST_F(PortableMoveTest, APointAtAnIDNoEntityHasIsNothingForTheLoad) {
    AddDescription(17304, "Object", "ObjName=Crate\n");
    TEntity* made = Make(17304, TVector3(6.0f, 8.0f, 0.0f));
    const uint32_t firstNewID = made->GetEntityID();
    const std::string absent = "point " + std::to_string(firstNewID + 1);
    EXPECT_EQ(playcheck::PortableMove(absent, firstNewID), "");
    // Made later in this play under that ID, it is named by its place.
    TEntity* later = Make(17304, TVector3(2.0f, 4.0f, 0.0f));
    ASSERT_EQ(later->GetEntityID(), firstNewID + 1);
    EXPECT_EQ(playcheck::PortableMove(absent, firstNewID), "point 2.0000 4.0000 0.0000");
}

} // namespace

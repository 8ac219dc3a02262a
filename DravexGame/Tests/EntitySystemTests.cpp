/*
 * Checks how entity descriptions are loaded from .desc files and emptied again. Each test writes
 * its files, calls Prepare with the settings text, releases the description set and only then
 * loads it, so the count returned starts from an empty set. The set outlives a single test, so the
 * fixture releases it again in TearDown.
 */
#include "DravexGame/AI/Minion/ResearchManager.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntitySystem.h"
#include "DravexGame/Entities/EntityTypes.h"
#include "DravexGame/Tests/GameTreeFixture.h"
#include "TarnBase/Tests/FileTestSupport.h"

namespace {

class EntitySystemTest : public gametree::TGameTreeFixture {
protected:
    void TearDown() override {
        ReleaseEntityDescriptionSet();
        gametree::TGameTreeFixture::TearDown();
    }
};

// The trees the program mounts at start-up are where the descriptions come
// from; a language tree's name tables serve the source tree's files.
TEST_F(EntitySystemTest, TheStartupStepLoadsTheMountedDescriptions) {
    Write("Resource/EntityDescriptions/00001_Avatar.desc", "ObjType=Dravex\nObjName=Avatar\n---\nHealth=50\n---\n");
    Write("Resource/EntityDescriptions/20000_Rock.desc", "ObjType=BuildingBlock\nObjName=Rock\n");
    // This file has no ObjType line. It is refused with a message naming the file and line, and
    // the other two still load, which makes the count 2 and not 3.
    Write("Resource/EntityDescriptions/20001_Broken.desc", "ObjName=Broken\n");
    // The line before <BEGIN> is the description file's name without its extension. Rock has no
    // such block, so its short name is the <MISSING> placeholder.
    Write("LResource/en_UK/EntShortNames.txt", "00001_Avatar\n<BEGIN>\nThe Boss\n<END>\n");
    Prepare("[Localisation]\nLocale=en_UK\nLocaleDefault=en_UK\n[ERBs]\nERBPolicy=2\n");
    ReleaseEntityDescriptionSet();
    TDebugCapture capture;
    EXPECT_EQ(LoadEntityDescriptionSet(), 2);
    EXPECT_NE(capture.Text().find("Entity description set: 2 descriptions loaded"), std::string::npos);
    EXPECT_NE(capture.Text().find("20001_Broken.desc at line 1"), std::string::npos) << capture.Text();
    TEntityDescription* avatar = FindEntityDescription(1);
    ASSERT_NE(avatar, nullptr);
    EXPECT_STREQ(avatar->GetShortName(), "The Boss");
    EXPECT_EQ(avatar->GetType(), ET_Dravex);
    EXPECT_STREQ(FindEntityDescription(20000)->GetShortName(), "<MISSING> (20000_Rock)");
}

// The critical research failures named by object descriptions last as long
// as the program: its shutdown empties them with the descriptions.
TEST_F(EntitySystemTest, TheShutdownEmptiesTheCriticalFailuresTheDescriptionsNamed) {
    Write("Resource/EntityDescriptions/14208_Lab.desc", "ObjType=Object\nObjName=Lab\n---\n---\n---\n---\nHealth=100\n"
                                                        "ResearchTimeRequired=20\nResearchCriticalFailure=14205\n");
    Write("Resource/EntityDescriptions/14205_Gizmo.desc", "ObjType=Object\nObjName=Gizmo\n");
    Prepare("");
    ReleaseEntityDescriptionSet();
    EXPECT_EQ(LoadEntityDescriptionSet(), 2);
    EXPECT_TRUE(IsResearchCriticalFailure(14208, 14205));
    mApplication->ApplicationShutdown();
    delete mApplication;
    // TearDown still runs after this body and must not find a pointer to the deleted application.
    mApplication = nullptr;
    // The question is put by ID, so it can be asked although the descriptions are gone.
    EXPECT_FALSE(IsResearchCriticalFailure(14208, 14205));
}

} // namespace

// Tile pattern files: headers, defines, cell terms, rotated copies, the facts
// a set teaches its result descriptions, and "#include" through the
// resource manager.
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/PatternGenerator.h"
#include "DravexGame/World/PatternMatchData.h"
#include "TarnBase/Files/RealFile.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/Tests/WorldTestSupport.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/MemoryFile.h"
#include "TarnBase/Resources/ResourceBank.h"
#include "TarnBase/Resources/ResourceManager.h"
#include "TestSupport/ScratchDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Call this before reading a set that names the id, since a set teaches only descriptions that
// already exist.
TEntSceneryDescription* AddScenery(uint32_t id, const char* name, bool mined = false) {
    TEntSceneryDescription* d = worldtest::AddSceneryDescription(id, name);
    d->mCanBeMined = mined;
    return d;
}

// Parses pattern files from strings without a grid. The fixture holds a reference to each set it
// reads and releases them before the descriptions are cleared; the keyword reader's line state is
// shared, so it is reset between tests.
class PatternSetTest : public testing::Test {
protected:
    void TearDown() override {
        for (TPatternSet* set : mSets) set->ReleaseRef();
        worldtest::ClearDescriptions();
        ResetKeywordLine();
    }
    // The tag also decides the set's own ID, which is the hash of the tag as if it were a file
    // name.
    TPatternSet* Read(const std::string& text, const char* tag = "Test.pat") {
        mSets.push_back(worldtest::ReadPatternSet(text, tag));
        return mSets.back();
    }
    std::vector<TPatternSet*> mSets;
};

TEST_F(PatternSetTest, APatternWithoutARotationLineYieldsFourTurns) {
    TPatternSet* set = Read("TilePattern=3,2 for 20010\n?,?,F/*\nI,?,?\n");
    const auto& patterns = set->GetPatterns();
    ASSERT_EQ(patterns.size(), 4u);
    // Odd quarter turns swap width and height. All four copies keep index 1, because the index
    // counts patterns in the file and not copies.
    int sizes[4][2] = {{3, 2}, {2, 3}, {3, 2}, {2, 3}};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(patterns[size_t(r)]->GetWidth(), sizes[r][0]);
        EXPECT_EQ(patterns[size_t(r)]->GetHeight(), sizes[r][1]);
        EXPECT_EQ(patterns[size_t(r)]->GetRotation(), r);
        EXPECT_EQ(patterns[size_t(r)]->GetIndex(), 1);
    }
    // Cell (2, 0) as read is (0, 0) of rotation 1, (0, 1) of 2, (1, 2) of 3.
    EXPECT_TRUE(patterns[0]->Cell(2, 0).IsResultCell());
    // For this 3 by 2 pattern, turn 1 moves (x, y) to (y, 2 - x), turn 2 to (2 - x, 1 - y) and
    // turn 3 to (1 - y, x).
    EXPECT_TRUE(patterns[1]->Cell(0, 0).IsResultCell());
    EXPECT_TRUE(patterns[2]->Cell(0, 1).IsResultCell());
    EXPECT_TRUE(patterns[3]->Cell(1, 2).IsResultCell());
    EXPECT_EQ(patterns[0]->Cell(0, 1).mRequired & 0x10000u, 0x10000u);
    EXPECT_EQ(patterns[2]->Cell(2, 0).mRequired & 0x10000u, 0x10000u);
    EXPECT_EQ(set->GetLargestPatternSize(), 3);
}

TEST_F(PatternSetTest, RotationLinesLimitTheCopies) {
    TPatternSet* limited = Read("LimitedRotationSymmetry\nTilePattern=2,1 for 1\n*,*\n");
    ASSERT_EQ(limited->GetPatterns().size(), 2u);
    // Only turns 0 and 1 are stored, so asking for turn 2 or 3 gives the copy that looks the same
    // after a half turn.
    EXPECT_EQ(limited->FindPattern(2), limited->GetPatterns()[0]);
    EXPECT_EQ(limited->FindPattern(3), limited->GetPatterns()[1]);

    TPatternSet* full = Read("FullRotationSymmetry\nTilePattern=1,1 for 1\n*\nTilePattern=1,1 for 2\n*\n");
    ASSERT_EQ(full->GetPatterns().size(), 5u) << "the setting holds for the next pattern only";
    EXPECT_EQ(full->GetPatterns()[1]->GetIndex(), 2);
    // Position 0 is the first pattern, and positions 1 to 4 are turns 0 to 3 of the second, so
    // turn 2 sits at position 3.
    EXPECT_EQ(full->FindPattern(2), full->GetPatterns()[3]);

    TPatternSet* three =
        Read("FullRotationSymmetry\nTilePattern=1,1 for 1\n*\nFullRotationSymmetry\nTilePattern=1,1 for 2\n*\n"
             "FullRotationSymmetry\nTilePattern=1,1 for 3\n*\n");
    // Each of the three patterns has only its unturned copy, so there is nothing to return for
    // turn 2.
    EXPECT_EQ(three->FindPattern(2), nullptr);
}

TEST_F(PatternSetTest, DefinesNameResultsAndUnknownNamesSkipTheirRows) {
    // Defined names are looked up without regard to case. The pattern for the undefined NOTHING is
    // dropped, but its height of 1 still tells the reader to pass over one row.
    TPatternSet* set = Read("#define WALL 20010\nFullRotationSymmetry\nTilePattern=1,1 for wall\n*\n"
                            "TilePattern=1,1 for NOTHING\nName=Row\nName=Jungle Floors\n");
    ASSERT_EQ(set->GetPatterns().size(), 1u);
    ASSERT_EQ(set->GetPatterns()[0]->GetResults().size(), 1u);
    EXPECT_EQ(set->GetPatterns()[0]->GetResults()[0], 20010u);
    EXPECT_STREQ(set->GetName().GetData(), "Jungle Floors") << "the skipped row is not a keyword line";
    EXPECT_EQ(set->GetOwnID(), TResource::StrToID("Test.pat"));
}

TEST_F(PatternSetTest, CellTermsIgnoreCaseAndNegate) {
    TPatternSet* set = Read("FullRotationSymmetry\nTilePattern=4,2 for 7, 8\n"
                            "ta / f, ~F/~*, ~?/bogus/#3, @2/TARP/~D\nB\n");
    TTilePattern* p = set->GetPatterns()[0];
    EXPECT_EQ(p->GetResults(), (std::vector<uint32_t>{7, 8}));
    EXPECT_EQ(p->Cell(0, 0).mRequired, 0x40000u);
    // F forbids both wall bits, 0x30000. In the next cell the negated F moves the same mask to
    // mRequired, where the label adds 0x10.
    EXPECT_EQ(p->Cell(0, 0).mForbidden, 0x30000u);
    EXPECT_EQ(p->Cell(1, 0).mRequired, 0x30000u | 0x10u);
    EXPECT_EQ(p->Cell(1, 0).mLabels, 1u) << "a negated * still labels";
    // Neither the negated ? nor the unknown word adds a requirement.
    EXPECT_EQ(p->Cell(2, 0).mRequired, 0x10u) << "only the label's indoor rule";
    // Numbered labels are single bits: #3 is 1 << 2, or 4, while * is bit 0.
    EXPECT_EQ(p->Cell(2, 0).mLabels, 4u);
    EXPECT_EQ(p->Cell(3, 0).mLabels, 0x2000u);
    EXPECT_EQ(p->Cell(3, 0).mRequired, 0x2000u) << "@ labels are not labelled cells";
    EXPECT_EQ(p->Cell(3, 0).mForbidden, 0x40u);
    EXPECT_EQ(p->Cell(0, 1).mForbidden, 0x1000u);
    // The two masks are joined so that one comparison shows both are empty.
    EXPECT_EQ(p->Cell(1, 1).mForbidden | p->Cell(1, 1).mRequired, 0u) << "the row stops short";
    EXPECT_FALSE(set->IsIndoorTileSet()) << "results that name no description teach the set nothing";
}

TEST_F(PatternSetTest, ResultsAlternateAcrossTheGrid) {
    TPatternSet* set = Read("TilePattern=1,1 for 5,6\n*\n");
    TTilePattern* p = set->GetPatterns()[0];
    // With two results, tiles whose column and row add up to an even number get the first and the
    // others the second, like a chessboard.
    EXPECT_EQ(p->GetResultForTile(0, 0), 5u);
    EXPECT_EQ(p->GetResultForTile(1, 1), 5u);
    EXPECT_EQ(p->GetResultForTile(1, 0), 6u);
    EXPECT_EQ(p->GetResultForTile(0, 1), 6u);
}

TEST_F(PatternSetTest, ResultsLearnTheirSetWallsAndFloors) {
    TEntSceneryDescription* floor = AddScenery(20000, "JungleFloor");
    floor->mIsWalkable = true;
    TEntSceneryDescription* rock = AddScenery(20001, "Rock", true);
    TEntSceneryDescription* wall = AddScenery(20002, "Wall");
    wall->mIsWalkable = true;
    // The cast is valid only because the "Object" type yields a scenery description. mIsSpecial
    // has to be set before the read, which looks at it when the pattern's result is resolved.
    auto* table = static_cast<TEntSceneryDescription*>(worldtest::AddDescription(30000, "Object", "Table"));
    table->mIsSpecial = true;

    TPatternSet* set = Read("TilePattern=1,1 for 20000\nF/*\nTilePattern=1,1 for 20001\n*\n"
                            "IsWallOverlay\nOverlayPattern=2,1 for 20002\nI/*,?\n"
                            "TilePattern=1,1 for 30000\n*\n");
    EXPECT_EQ(floor->GetPatternSet(), set);
    EXPECT_EQ(set->GetDefaultFloor(), floor) << "named floor, not minable";
    EXPECT_TRUE(wall->mHasInternalWalls);
    EXPECT_TRUE(wall->mIsWallOverlay);
    // No IsOutdoorTileSet line was read, so the set counts as indoor.
    EXPECT_TRUE(set->IsIndoorTileSet());
    EXPECT_FALSE(set->IsOutdoorTileSet());
    // Each result description ends with the last floor candidate of its kind.
    EXPECT_EQ(floor->GetConstructedFrom(), floor);
    EXPECT_EQ(rock->GetConstructedFrom(), rock);
    EXPECT_EQ(wall->GetConstructedFrom(), nullptr) << "overlays are not linked";
    EXPECT_TRUE(table->mUseRoomTileSetForBaseTiles);

    const auto& patterns = set->GetPatterns();
    // No pattern has a rotation line, so each takes four places: the floor 0 to 3, the rock 4 to
    // 7, the overlay 8 to 11 and the table 12 to 15.
    TTilePattern* floorPattern = patterns[0];
    // 0x30000 comes from the F term; 0x10 is the bit that an indoor set forbids on its labelled
    // cells and an outdoor set requires.
    EXPECT_EQ(floorPattern->Cell(0, 0).mForbidden, 0x30000u | 0x10u | 1u);
    TTilePattern* overlay = patterns[8];
    ASSERT_TRUE(overlay->IsOverlay());
    EXPECT_EQ(overlay->Cell(0, 0).mForbidden & 0x800002u, 0x800002u);
    // One quarter turn takes cell (0, 0) of the 2 by 1 overlay to (0, 1) and shifts its bit from
    // 0x800000 to 0x1000000.
    EXPECT_EQ(patterns[9]->Cell(0, 1).mForbidden & 0x1000000u, 0x1000000u) << "rotation 1 moves the overlay bit";
    TTilePattern* object = patterns[12];
    // Patterns for special descriptions all get index 0 instead of a number in the file's count.
    EXPECT_EQ(object->GetIndex(), 0);
    EXPECT_TRUE(object->IsSpecial());
    EXPECT_EQ(patterns[15]->GetIndex(), 0) << "the copies too";
    EXPECT_EQ(object->Cell(0, 0).mForbidden & 0x501u, 0x501u);

    // Passing false takes back the bits the result had added. The check leaves out 0x10, and 0x400
    // lies outside its mask, so nothing is said about those two.
    object->ApplyResultBits(false, table);
    EXPECT_EQ(object->Cell(0, 0).mForbidden & 0x7C0001FFu & ~0x10u, 0u);
}

TEST_F(PatternSetTest, AnOutdoorLineAfterTheFirstPatternLeavesBothKinds) {
    TEntSceneryDescription* grass = AddScenery(21500, "Grass");
    TPatternSet* set = Read("FullRotationSymmetry\nTilePattern=1,1 for 21500\n*\nIsOutdoorTileSet\n");
    // The first pattern made the set indoor and the later line adds outdoor as well. The cell that
    // was already read then neither requires nor forbids 0x10.
    EXPECT_TRUE(set->IsIndoorTileSet());
    EXPECT_TRUE(set->IsOutdoorTileSet());
    EXPECT_EQ(set->GetPatterns()[0]->Cell(0, 0).mRequired & 0x10u, 0u);
    EXPECT_EQ(set->GetPatterns()[0]->Cell(0, 0).mForbidden & 0x10u, 0u);
    EXPECT_EQ(grass->GetPatternSet(), set);

    TPatternSet* outdoor = Read("IsOutdoorTileSet\nFullRotationSymmetry\nTilePattern=1,1 for 21500\n*\n", "Out.pat");
    // Here the line comes before the first pattern, so the outdoor rule applies and 0x10 is
    // required.
    EXPECT_EQ(outdoor->GetPatterns()[0]->Cell(0, 0).mRequired & 0x10u, 0x10u);
    EXPECT_EQ(grass->GetPatternSet(), outdoor) << "a later set replaces the earlier";
}

TEST_F(PatternSetTest, TileSetLinesAndFriends) {
    TPatternSet* set =
        Read("#define OTHER Caves\nFriendTileSet=Lab.pat\nBestFriendTileSet=OTHER\nListFriendTileSet=Hall\n"
             "DefineTileSetA=Lab\nAllowDuplicates\nTilePattern=1,1 for 1\nTA/*\n");
    EXPECT_TRUE(set->IsFriend(PatternNameToID("Lab")));
    // A best friend counts as an ordinary friend too, and its name went through the define OTHER
    // first.
    EXPECT_TRUE(set->IsFriend(PatternNameToID("Caves.pat")));
    EXPECT_EQ(set->GetBestFriends().size(), 1u);
    // The stored name had no extension and another case, yet both forms give the same ID.
    EXPECT_TRUE(set->IsListFriend(PatternNameToID("hall.PAT")));
    TTilePattern* p = set->GetPatterns()[0];
    EXPECT_EQ(p->mTileSetA, PatternNameToID("Lab.pat"));
    EXPECT_TRUE(p->mAllowDuplicates);
    EXPECT_TRUE(p->mUsesTA);
    // The pattern has a TA cell but no TB cell, and only labels that occur are noted.
    EXPECT_FALSE(set->GetPatterns()[0]->mUsesTB);
}

TEST_F(PatternSetTest, OversizedPatternsAreSkippedWithTheirRows) {
    // The width is too large, but the height of 2 is still used to skip rows a and b, so reading
    // resumes at the Name line.
    TPatternSet* set = Read("TilePattern=100000,2 for 1\na\nb\nName=After\n");
    EXPECT_TRUE(set->GetPatterns().empty());
    EXPECT_STREQ(set->GetName().GetData(), "After");
}

TEST(PatternNames, IdsAndQuarterTurns) {
    EXPECT_EQ(PatternNameToID("Jungle"), TResource::StrToID("Jungle.pat"));
    EXPECT_EQ(PatternNameToID("Jungle.PAT"), TResource::StrToID("Jungle.PAT"));
    // Only a real extension with its dot counts, so the bare word "pat" is extended like any other
    // name.
    EXPECT_EQ(PatternNameToID("pat"), TResource::StrToID("pat.pat"));
    struct Case {
        float w;
        int step;
    } cases[] = {{1.0f, 0}, {0.7071f, 1}, {0.0f, 2}, {-0.1f, 2}, {-0.7071f, 3}};
    // w is the cosine of half the turn. For -0.1 the half angle is about 96 degrees, so the turn
    // is about 191 degrees and rounds to two quarter turns.
    for (const Case& c : cases) EXPECT_EQ(QuaternionToRotationStep(c.w), c.step) << c.w;
}

// Pattern files mounted as resources, for "#include".
class PatternIncludeTest : public testing::Test {
protected:
    typedef TResourceManager_I::TName TName;
    void SetUp() override {
        mManager.Initialise();
        mManager.RegisterFactory(TPatternSet::mFactory);
        mManager.SetUseSourceResources(true);
        // The rule gives every .pat file the type TPatternSet with the file name as its tag. The
        // rules file stays outside src, the folder that gets mounted.
        mDir.WriteFile("rules.rre", "PATHRULE \"./<*.pat>\" Tag=\"$1\" Type=\"TPatternSet\"\n");
        std::filesystem::create_directories(mDir / "src");
    }
    // The sets are let go while the manager is still running, and the factory is removed only
    // after the shutdown.
    void TearDown() override {
        ReleaseAllPatternSets();
        mManager.Shutdown();
        mManager.UnregisterFactory(TPatternSet::mFactory);
        ResetKeywordLine();
    }
    void Write(const std::string& name, const std::string& text) { mDir.WriteFile("src/" + name, text); }
    // Each test writes its pattern files first and mounts the folder afterwards.
    void Mount() {
        mManager.AddBank(0, TName((mDir / "src").c_str()), TName((mDir / "rules.rre").c_str()), true, TName());
    }
    // Returns null if the resource is not a pattern set. Otherwise the caller holds a reference
    // and has to release it.
    TPatternSet* Get(const char* name) { return dynamic_cast<TPatternSet*>(mManager.GetResource(name, 0)); }

    TScratchDir mDir;
    TResourceManager& mManager = static_cast<TResourceManager&>(GetResourceManager());
};

TEST_F(PatternIncludeTest, IncludedFilesShareDefinesAndNumberTheirOwnPatterns) {
    Write("Main.pat", "#define FLOOR 5\n#include Part.pat\nFullRotationSymmetry\nTilePattern=1,1 for FLOOR\n*\n");
    Write("Part.pat", "FullRotationSymmetry\nTilePattern=1,1 for FLOOR\n*\n#include Missing.pat\n");
    Mount();
    TPatternSet* set = Get("Main.pat");
    ASSERT_NE(set, nullptr);
    // Part.pat is included above Main's own pattern, so its pattern comes first. The include of a
    // file that does not exist is passed over without failing the load.
    ASSERT_EQ(set->GetPatterns().size(), 2u);
    EXPECT_EQ(set->GetPatterns()[0]->GetResults()[0], 5u);
    EXPECT_EQ(set->GetPatterns()[1]->GetIndex(), 1) << "each file counts from 1";
    EXPECT_EQ(set->GetOwnID(), TResource::StrToID("Main.pat"));
    set->ReleaseRef();
    // Part.pat was loaded as a set of its own, so it is listed beside Main.pat even after the
    // caller's reference is gone.
    EXPECT_EQ(GetAllPatternSets().size(), 2u);
}

TEST_F(PatternIncludeTest, IncludeCyclesAndDeepChainsStop) {
    Write("Loop.pat", "FullRotationSymmetry\nTilePattern=1,1 for 1\n*\n#include Loop.pat\n");
    std::string chain;
    // Each file adds one pattern and includes the next, so the pattern count equals the depth
    // reached. The chain has to be at least as long as kMaxPatternIncludeDepth for the limit to
    // show.
    for (int i = 0; i < 20; ++i)
        Write("Chain" + std::to_string(i) + ".pat",
              "FullRotationSymmetry\nTilePattern=1,1 for 1\n*\n#include Chain" + std::to_string(i + 1) + ".pat\n");
    Mount();
    TPatternSet* loop = Get("Loop.pat");
    ASSERT_NE(loop, nullptr);
    // The file's include of itself adds nothing, so its single pattern is not repeated.
    EXPECT_EQ(loop->GetPatterns().size(), 1u);
    loop->ReleaseRef();
    TPatternSet* deep = Get("Chain0.pat");
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->GetPatterns().size(), size_t(kMaxPatternIncludeDepth));
    deep->ReleaseRef();
}

} // namespace

namespace {

TEST(PatternGenerator, AnObjectsFootprintReadsBackAsAnOutdoorPattern) {
    TScratchDir dir;
    std::string file = dir / "Crate.pat";
    // A model that covers the left column of a 4 x 2 unit box.
    auto hits = [](const TVector3& from) { return from.x < 0.0f; };
    // The box is 4 units wide and 4 deep, which gives 2 by 2 tiles of 2 units. Points with x below
    // 0 hit the model, so the left cell of each row is labelled and the right one left open.
    ASSERT_TRUE(WriteGeneratedPatternFile(file.c_str(), "Crate", 10003, TVector3(-2.0f, -2.0f, 0.0f),
                                          TVector3(2.0f, 2.0f, 1.0f), hits));
    std::string text;
    {
        std::ifstream in(file);
        std::stringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    // The outdoor line has to stand before the pattern, or the set would end up as both kinds when
    // read back.
    EXPECT_NE(text.find("IsOutdoorTileSet\n\n// Crate\n\nTilePattern=2,2 for 10003\nF/*,  ?\nF/*,  ?\n"),
              std::string::npos)
        << text;
    // Missing folders are not created; the writer reports false.
    EXPECT_FALSE(WriteGeneratedPatternFile((dir / "no/such/dir/x.pat").c_str(), "X", 1, TVector3(0, 0, 0),
                                           TVector3(2, 2, 0), hits));
}

} // namespace

namespace {

TEST_F(PatternIncludeTest, APlacementRecordSavesAndChecksItsIndex) {
    Write("Rec.pat", "TilePattern=1,1 for 1\n*\n");
    Mount();
    TPatternSet* set = Get("Rec.pat");
    ASSERT_NE(set, nullptr);
    TPatternMatchData data;
    // The record stores the position in GetPatterns(), here 2. GetIndex() would not do, as it is 1
    // for all four copies.
    data.Set(set, set->GetPatterns()[2], 3, -4);
    set->ReleaseRef();
    std::string path = mDir / "record.txt";
    {
        TRealFile file;
        ASSERT_TRUE(file.Open(TFileObj::TFileName(path.c_str()), TFileObj::FlagWriteable));
        TAsciiOutFilter out;
        out.Open(&file);
        data.Save(out);
        out.SPrintf("Status=0\n");
        // The filter is closed before the file under it, and both before the text is read back.
        out.CloseLayer();
        file.Close();
    }
    EXPECT_EQ(worldtest::ReadWholeFile(path),
              "PatternX=3\nPatternY=-4\nPatternFilename=Rec.pat\nPatternIndex=2\nStatus=0\n");

    struct Case {
        const char* text;
        // The set has four copies, so 2 is valid while 4 is one past the end and -1 lies below the
        // range. An index that comes before its file name has no set to refer to yet.
        int index; // expected pattern, -1 none
    } cases[] = {{"PatternFilename=Rec.pat\nPatternIndex=2\nPatternRangeIndexUsed=1\n", 2},
                 {"PatternFilename=Rec.pat\nPatternIndex=4\n", -1},
                 {"PatternFilename=Rec.pat\nPatternIndex=-1\n", -1},
                 {"PatternIndex=1\nPatternFilename=Rec.pat\n", -1},
                 {"PatternFilename=Nothing.pat\nPatternIndex=0\n", -1}};
    for (const Case& c : cases) {
        mDir.WriteFile("in.txt", c.text);
        TRealFile file;
        ASSERT_TRUE(file.Open(TFileObj::TFileName((mDir / "in.txt").c_str()), TFileObj::FlagReadable));
        TAsciiInFilter in;
        in.Open(&file);
        // The reader's line state outlives a filter, so without this a line from one case could
        // leak into the next.
        ResetKeywordLine();
        TPatternMatchData loaded;
        // Load succeeds even for a bad index or an unknown file. The caller can tell only from
        // GetPattern() being null.
        EXPECT_TRUE(loaded.Load(in));
        const TTilePattern* expected =
            c.index >= 0 && loaded.GetPatternSet() ? loaded.GetPatternSet()->GetPatterns()[size_t(c.index)] : nullptr;
        EXPECT_EQ(loaded.GetPattern(), expected) << c.text;
        in.CloseLayer();
        file.Close();
    }
}

} // namespace

// Construction sites: their price in dynamite crates, the entrance workers
// use, deliveries and surplus deliveries, entities holding the work up,
// construction sounds, cancelling and the site's record.
#include "DravexGame/AI/Minion/Orders/BuildRoomOrder.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Entities/EntItem.h"
#include "DravexGame/Entities/GameEventNames.h"
#include "DravexGame/GUI/SelectionManager.h"
#include "DravexGame/GUI/TagIcon.h"
#include "DravexGame/GUI/TileIndicatorSet.h"
#include "DravexGame/GUI/WorldGuiController.h"
#include "DravexGame/WorldMap/TagManager.h"
#include "DravexGame/Scripts/HotspotTransforms.h"
#include "DravexGame/Entities/StrongRoom.h"
#include "DravexGame/System/GameTimer.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/Resources/Resource.h"
#include "DravexGame/Tests/EntityTestSupport.h"
#include "DravexGame/Tests/GameAudioTestSupport.h"
#include "DravexGame/Tests/SiteTestSupport.h"
#include "DravexGame/World/EntScenery.h"
#include "DravexGame/World/PatternSet.h"
#include "Middleware/TarnGraphics/RenderState.h"

#include <vector>

namespace {

using namespace roomtest;
using sitetest::kSite;

// These tests take a construction site through its life: a floor plan sets its price and entrance,
// crates pay for it, the phases carry it to a finished room, and destroying it early cancels it.
// The site, its room description and the tile helpers come from the site fixture; what this class
// adds is a count of queued game events, by which most outcomes are judged. Phase 0 waits for
// crates, 3 is the construction, and from 4 on an end is no cancellation, so several tests set
// phase 4 before they let a site go. Where timing matters the clock is moved first and the site
// processed after, as the site reads the game time.
class BuildOrderTest : public sitetest::TSiteFixture {
protected:
    // Counts what is still queued, so the numbers add up over a test until ClearEvents is called.
    size_t CountEvents(const TEventID& event) {
        size_t count = 0;
        for (const TGameEvent& queued : GetATNManager()->GetPendingEvents()) count += queued.GetEvent() == event;
        return count;
    }
};

TEST_F(BuildOrderTest, ThePriceIsPaidInCratesOfFiveThousand) {
    // The price is tiles times unit cost, paid in crates of 5000 with the remainder in the first.
    // 10 x 600 = 6000 gives two crates, the first of 1000; 12 x 1000 = 12000 gives three, the
    // first of 2000. An even 5000 leaves a full first crate, and an empty plan still asks for one
    // full crate.
    const struct {
        int tiles;
        int32_t unitCost;
        int32_t crates;
        int32_t first;
    } cases[] = {{10, 600, 2, 1000}, {10, 500, 1, 5000}, {0, 600, 1, 5000}, {12, 1000, 3, 2000}};
    for (const auto& c : cases) {
        mRoom->mUnitCost = c.unitCost;
        TEntBuildOrder* site = Site();
        TEntBuildOrder::TFloorPlan plan = Plan(1, 10, 1, 1);
        // Cuts the ten tiles to none or pads them with repeats of tile (1, 1). The price goes by
        // the entries in the plan, not by distinct tiles.
        plan.resize(size_t(c.tiles), {Tile(1, 1), mFloor});
        site->SetFloorPlan(plan, mRoom);
        EXPECT_EQ(site->GetDynamiteNeeded(), c.crates) << c.tiles << " x " << c.unitCost;
        EXPECT_EQ(site->GetFirstCrateCost(), c.first) << c.tiles << " x " << c.unitCost;
        // The work takes the same half hour for each size, even for the empty plan.
        EXPECT_FLOAT_EQ(site->GetManHoursRequired(), 0.5f);
        // A site holds its tiles until it goes, so each case clears the ground for the next.
        site->Destroy();
    }
}

TEST_F(BuildOrderTest, TheEntranceIsTheLastQualifyingPairInPlanOrder) {
    // Gives the depot a floor from which the site can be reached. The first plan still finds no
    // entrance, as there is no depot yet.
    MakeRoom(0, 11, 0, 11);
    TEntBuildOrder* site = Site();
    // No depot can be reached: no entrance.
    site->SetFloorPlan(Plan(4, 5, 4, 4), mRoom);
    EXPECT_FALSE(site->HasValidEntryPoint());
    EXPECT_EQ(site->GetPosition().x, 8.0f) << "the first floor-plan tile's centre";

    // The entrance is looked for in SetFloorPlan, so adding a depot changes nothing until the plan
    // is set again.
    GetDepotPoints().push_back({nullptr, Tile(0, 0)->mCentre, true});
    site->SetFloorPlan(Plan(4, 5, 4, 4), mRoom);
    EXPECT_TRUE(site->HasValidEntryPoint());
    // Tile (5, 4) comes last; its last qualifying neighbour is the one above.
    EXPECT_EQ(site->GetInsideTile(), Tile(5, 4));
    EXPECT_EQ(site->GetOutsideTile(), Tile(5, 5));
    // With an entrance the site stands on its inside tile: tile 5 has its centre at 10, where the
    // first tile of the plan, 4, had it at 8.
    EXPECT_EQ(site->GetPosition().x, 10.0f);

    // A walled neighbour never qualifies.
    Tile(5, 5)->mFlags |= TileFlagExternalWalls;
    // The wall counts only once the plan is set anew. With (5, 5) ruled out, the choice falls back
    // to the neighbour below, (5, 3).
    site->SetFloorPlan(Plan(4, 5, 4, 4), mRoom);
    EXPECT_EQ(site->GetOutsideTile(), Tile(5, 3));
    site->Destroy();
}

TEST_F(BuildOrderTest, SitesHoldTheirTilesUntilTheyGo) {
    TEntBuildOrder* site = Site();
    site->SetFloorPlan(Plan(2, 3, 2, 3), mRoom);
    EXPECT_EQ(FindBuildOrderForTile(Tile(3, 3)), site);
    EXPECT_EQ(FindBuildOrderForTile(Tile(4, 3)), nullptr);
    // Tiles are 2 units wide and centred on twice their index, so columns and rows 2 to 3 reach
    // from 3 to 7, and 6.9 is just inside.
    EXPECT_TRUE(site->FloorPlanHoldsPosition(TVector3(5.0f, 6.9f, 0.0f)));
    site->Destroy();
    EXPECT_EQ(FindBuildOrderForTile(Tile(3, 3)), nullptr);
    // Destroy also takes the site off the list of all sites, which is what the lookup by tile
    // depends on.
    EXPECT_TRUE(TEntBuildOrder::GetSites().empty());
}

// A piece put on its tiles takes the status they call for: on a planned
// site it is a blueprint waiting for the work, on a blocked site one that
// shows the site blocked, anywhere else it is built. So it goes for a piece
// placed through the game's placement and for a tile's building block.
TEST_F(BuildOrderTest, APiecePutOnItsTilesTakesTheStatusTheyCallFor) {
    TWorldGuiController controller{true};
    // The controller lives on the stack, so it is unset again at the end, before it goes out of
    // scope.
    SetGameGuiController(&controller);
    AddScenery(510, true);
    TPatternSet* set = ReadSet("IsTileSetIndifferent\nTilePattern=1,1 for 510\n*\n", "Plinth.pat");
    Site(2, 3, 2, 2);
    TEntBuildOrder* blocked = Site(6, 7, 6, 6);
    // The obstacle stands on (11, 11), away from both plans. Being listed as invalidated is enough
    // to block the second site.
    TEntity* obstacle = CreateEntity(510, Tile(11, 11)->mCentre, kIdentityOrientation, NewEntityID());
    obstacle->AddToGame(GetGameSession()->GetNeutralPlayer());
    blocked->AddInvalidatedEntity(obstacle);
    // Both sites mark their tiles as planned, so the blocked one differs from the other only by
    // its listed entity.
    ASSERT_TRUE(Tile(2, 2)->mFlags & TileFlagPlannedSite);
    ASSERT_TRUE(Tile(6, 6)->mFlags & TileFlagPlannedSite);
    // Column 2 lies on the waiting site, 6 on the blocked one and 9 on free floor. Status 8 is the
    // waiting blueprint, 9 the blocked one and 0 a built piece.
    const struct {
        int column;
        int32_t placed;
        int32_t rebuilt;
    } cases[] = {{2, 8, 8}, {6, 9, 9}, {9, 0, 0}};
    for (const auto& c : cases) {
        ASSERT_TRUE(controller.TestPlacement(c.column, c.column, set, false, true)) << c.column;
        auto* piece = dynamic_cast<TEntScenery*>(LastPlacedObject());
        ASSERT_NE(piece, nullptr) << c.column;
        EXPECT_EQ(piece->GetStatus(), c.placed) << "placed on column " << c.column;
        // The neighbour belongs to the same plan: (3, 2) beside (2, 2) and (7, 6) beside (6, 6).
        // On the free floor neither tile is planned.
        TGridTile* next = Tile(c.column + 1, c.column);
        // The tile makes the piece itself from the description and keeps it in mBuildingBlock, a
        // different way in than the controller's placement above.
        next->SetBuildingBlock(FindSceneryDescription(510));
        auto* block = dynamic_cast<TEntScenery*>(next->mBuildingBlock);
        ASSERT_NE(block, nullptr) << c.column;
        EXPECT_EQ(block->GetStatus(), c.rebuilt) << "building block beside column " << c.column;
    }
    SetGameGuiController(nullptr);
}

TEST_F(BuildOrderTest, CancellingBeforeTheWorkIsDonePostsAnEvent) {
    // The border lies between 3 and 4: ending in phase 3 is still a cancellation, ending in phase
    // 4 is not.
    const struct {
        int32_t phase;
        size_t events;
    } cases[] = {{0, 1}, {3, 1}, {4, 0}, {6, 0}};
    for (const auto& c : cases) {
        TEntBuildOrder* site = Site();
        site->SetFloorPlan(Plan(2, 3, 2, 3), mRoom);
        site->SetBuildPhase(c.phase);
        site->Destroy();
        EXPECT_EQ(CountEvents(EVENT_ROOM_BUILDING_CANCELLED), c.events) << c.phase;
        // Without this the event of one case would be counted again in the next.
        GetATNManager()->ClearEvents();
    }
}

TEST_F(BuildOrderTest, PausingPostsOnAChangeOnly) {
    TEntBuildOrder* site = Site();
    // A new site starts out paused, so pausing it is no change and posts nothing.
    EXPECT_TRUE(site->IsPaused());
    site->SetPaused(true);
    EXPECT_EQ(CountEvents(EVENT_ROOM_BUILDING_PAUSED), 0u);
    site->SetPaused(false);
    EXPECT_EQ(CountEvents(EVENT_ROOM_BUILDING_UNPAUSED), 1u);
    site->Destroy();
}

// A paused site shows the pause picture; a working one turns through its
// four build pictures ten a second, up and back down.
TEST_F(BuildOrderTest, TheSiteTagShowsPauseOrTheTurningBuildPictures) {
    TEntBuildOrder* site = Site();
    ASSERT_NE(site->GetTag(), nullptr);
    EXPECT_FALSE(site->GetTag()->IsAnimated());
    EXPECT_EQ(site->GetTag()->GetTexture(), TResource::StrToID("Indicator_Tag_BuildPause_01.tga"));
    site->SetPaused(false);
    // The tag is fetched again after each change of the pause, so the test doesn't rely on the
    // site keeping the same icon.
    TTagIcon* tag = site->GetTag();
    ASSERT_TRUE(tag->IsAnimated());
    auto build = [](int n) {
        return TResource::StrToID(("Indicator_Tag_Build_0" + std::to_string(n) + ".tga").c_str());
    };
    EXPECT_EQ(tag->GetTexture(), build(1));
    // Frames 0 1 2 3, then mirrored 2 1 0 over the seven steps of a cycle.
    const int expected[] = {2, 3, 4, 3, 2, 1, 1, 2};
    // Steps of 0.105 s land a little past each change of picture, clear of rounding at the edge.
    // At 0.42 s the fourth step shows the mirrored picture 3; at 0.735 s the seventh begins the
    // cycle again with picture 1.
    for (int picture : expected) {
        tag->Update(0.105f);
        EXPECT_EQ(tag->GetTexture(), build(picture)) << tag->GetElapsed();
    }
    site->SetPaused(true);
    EXPECT_FALSE(site->GetTag()->IsAnimated());
    // Kept only to compare addresses; the icon is not read once the site is destroyed.
    const TTagIcon* last = site->GetTag();
    site->Destroy();
    if (const TEntTagManager* manager = TEntTagManager::GetCurrent()) {
        for (const TEntTagManager::TEntry& entry : manager->GetTags()) {
            EXPECT_NE(entry.mTag, last) << "the tag goes with the site";
        }
    }
}

TEST_F(BuildOrderTest, TheLastCrateStartsTheDetonationOrTheBuilding) {
    worldtest::AddDescriptionText("ObjType=Item\nObjName=Dynamite\n---\n---\n---\nItemType=Dynamite\n---\n",
                                  "00710_Dynamite.desc");
    // Both kinds of room take the same two crates, the explosive one through phase 1 and the other
    // straight to phase 3.
    for (bool nonExplosive : {false, true}) {
        mRoom->mUnitCost = 1000;
        mRoom->mNonExplosiveConstruction = nonExplosive;
        TEntBuildOrder* site = Site();
        site->SetFloorPlan(Plan(1, 6, 1, 1), mRoom); // 6000: two crates
        // Makes a crate, puts it in the game and tells the site its ID, as the site looks at an
        // item only when notified. The crate is returned so a test can see whether it was used up.
        auto deliver = [&] {
            TEntity* item = CreateEntity(710, TVector3(0, 0, 0), kIdentityOrientation, NewEntityID());
            item->AddToGame(Player());
            site->ItemNotify(item->GetEntityID());
            return item;
        };
        // The first of two crates changes only the look of the site. The phase stays 0 while one
        // is still needed.
        deliver();
        EXPECT_EQ(site->GetDynamiteNeeded(), 1);
        EXPECT_EQ(site->GetBuildPhase(), 0);
        EXPECT_EQ(site->GetGraphicalStatus(), nonExplosive ? 3 : 1);
        deliver();
        EXPECT_EQ(site->GetBuildPhase(), nonExplosive ? 3 : 1);
        EXPECT_EQ(site->GetGraphicalStatus(), nonExplosive ? 3 : 2);
        // The site has left phase 0, so the third crate is neither destroyed nor counted, and the
        // need stays at 0 without going negative.
        TEntity* late = deliver();
        EXPECT_FALSE(late->IsDestroyed()) << "a crate after phase 0 is not used";
        EXPECT_EQ(site->GetDynamiteNeeded(), 0);
        site->SetBuildPhase(4);
        site->Destroy();
    }
}

// The excavation indicators mark the floor plan and fade in over a second;
// the ghost fixtures' look follows their own fade.
TEST_F(BuildOrderTest, TheIndicatorsAndTheGhostsFadeWithTheSite) {
    // Created before the site that shows the indicators, and destroyed only after that site has
    // gone.
    CreateSelectionManager();
    worldtest::AddDescriptionText("ObjType=Item\nObjName=Dynamite\n---\n---\n---\nItemType=Dynamite\n---\n",
                                  "00710_Dynamite.desc");
    mRoom->mUnitCost = 1000;
    mRoom->mNonExplosiveConstruction = false;
    // Six tiles at 1000 need two crates. Delivering one leaves the site in graphical status 1, in
    // which its indicators are out.
    TEntBuildOrder* site = Site();
    site->SetFloorPlan(Plan(1, 6, 1, 1), mRoom);
    TEntity* crate = CreateEntity(710, TVector3(0, 0, 0), kIdentityOrientation, NewEntityID());
    crate->AddToGame(Player());
    site->ItemNotify(crate->GetEntityID());
    ASSERT_EQ(site->GetGraphicalStatus(), 1);
    TTileIndicatorSet* indicators = site->GetIndicatorSet();
    ASSERT_NE(indicators, nullptr);
    // Both ends of the row are marked, and the tile beside the first one, outside the plan, is
    // not.
    EXPECT_TRUE(indicators->IsMarked(1, 1));
    EXPECT_TRUE(indicators->IsMarked(6, 1));
    EXPECT_FALSE(indicators->IsMarked(1, 2));

    // With the counter frozen, time moves only by what the test adds. ResetFrame and the first
    // Update set the starting point, so that the first step measures just its own half second.
    Win32FreezePerformanceCounter();
    GetGameTimer().ResetFrame();
    GetGameTimer().Update();
    auto step = [&](double seconds) {
        // The counter runs at 1e9 ticks a second. The timer is updated before the site is
        // processed, otherwise the site would still see the time of the step before.
        Win32AdvancePerformanceCounter(LONGLONG(seconds * 1e9));
        GetGameTimer().Update();
        site->Process();
    };
    std::vector<float> alphas;
    for (int i = 0; i < 3; ++i) {
        step(0.5);
        alphas.push_back(indicators->mAlpha);
    }
    // Half a second gives half the alpha, a whole second all of it, and the third step shows that
    // it stops at 1.
    EXPECT_EQ(alphas, (std::vector<float>{0.5f, 1.0f, 1.0f}));

    site->SetGraphicalStatus(3, false);
    step(0.5);
    // Halfway through the fade the alpha is 127.5, cut to 127 or 0x7F, over plain white.
    EXPECT_EQ(site->GetGhostRenderState()->mTextureFactor, 0x7FFFFFFFu);
    EXPECT_TRUE(site->GetGhostRenderState()->mAlphaBlend) << "see-through while fading";
    step(0.5);
    // Goes a little past the full second, so the fade is surely over when blending is expected to
    // be off.
    step(0.1);
    // Lets real time run again, as the frozen counter would otherwise carry over into whatever
    // test comes next.
    Win32ThawPerformanceCounter();
    EXPECT_EQ(site->GetGhostRenderState()->mTextureFactor, 0xFFFFFFFFu);
    EXPECT_FALSE(site->GetGhostRenderState()->mAlphaBlend);
    site->SetBuildPhase(4);
    site->Destroy();
    DestroySelectionManager();
}

TEST_F(BuildOrderTest, DeliveriesBeyondWhatIsStillNeededAreLetGo) {
    worldtest::AddDescriptionText("ObjType=Item\nObjName=Dynamite\n---\n---\n---\nItemType=Dynamite\n---\n",
                                  "00710_Dynamite.desc");
    TEntBuildOrder* site = Site();
    // The value is set on the crate and the crate set aside for the site before the site has a
    // plan, so the sorting out happens when the plan arrives.
    auto earmarked = [&](int32_t value) {
        auto* item = dynamic_cast<TEntItem*>(CreateEntity(710, TVector3(0, 0, 0), kIdentityOrientation, NewEntityID()));
        item->AddToGame(Player());
        item->SetItemData(value);
        item->SetEarmarkedForEntityID(site->GetEntityID());
        return item;
    };
    TEntItem* full[3] = {earmarked(5000), earmarked(5000), earmarked(5000)};
    TEntItem* part = earmarked(2500);
    mRoom->mUnitCost = 1000;
    // Setting the plan also lets go of what it doesn't need. Of the three full crates one is kept,
    // and the 2500 crate matches neither of the two amounts.
    site->SetFloorPlan(Plan(1, 6, 1, 1), mRoom); // 6000: a crate of 5000 and one of 1000
    int kept = 0;
    for (TEntItem* item : full) kept += item->GetEarmarkedForEntityID() == site->GetEntityID();
    EXPECT_EQ(kept, 1) << "one full crate is still wanted";
    EXPECT_EQ(part->GetEarmarkedForEntityID(), 0u) << "the part crate is worth 1000 now";

    // This crate comes after the plan was set, so it takes a call of its own to check it. It is
    // worth exactly the 1000 still wanted and stays with the site.
    TEntItem* rightPart = earmarked(1000);
    site->ReconcileDeliveries();
    EXPECT_EQ(rightPart->GetEarmarkedForEntityID(), site->GetEntityID());
    site->SetBuildPhase(4);
}

TEST_F(BuildOrderTest, AnEntityThatNoLongerFitsDelaysTheSiteEveryEighthStep) {
    TPatternSet* set = ReadSet("TilePattern=1,1 for 600\n*\n", "Piece.pat");
    AddScenery(600, false);
    TEntBuildOrder* site = Site();
    site->SetFloorPlan(Plan(3, 4, 3, 4), mRoom);
    TEntity* piece = CreateEntity(600, Tile(3, 3)->mCentre, kIdentityOrientation, NewEntityID());
    piece->AddToGame(GetGameSession()->GetNeutralPlayer());
    // The piece was created directly and not through placement, so its covered tile and its
    // pattern are filled in by hand.
    CoveredTiles(piece).push_back(Tile(3, 3));
    // Placed by a pattern of a tile set the floor is not of: it no longer fits.
    SetPatternPlacement(piece, set, set->GetPatterns()[0], 3, 3);
    site->AddInvalidatedEntity(piece);
    enttest::TGameTimeStepper clock;
    std::vector<size_t> events;
    // Sixteen steps of 2.5 s cover two rounds of the message. The list starts at index 0, so
    // events[7] holds the count after step 8.
    for (int step = 1; step <= 16; ++step) {
        clock.Step(2.5);
        site->Process();
        events.push_back(CountEvents(EVENT_ROOM_BUILDING_DELAYED_BY_OBJECT));
    }
    EXPECT_EQ(events[6], 0u);
    EXPECT_EQ(events[7], 1u) << "at the 8th blocked step";
    EXPECT_EQ(events[14], 1u);
    EXPECT_EQ(events[15], 2u) << "and every 8th after";
    EXPECT_TRUE(site->IsInvalidatedEntity(piece)) << "the site keeps waiting for it";
    // Saved a step after its message, the site is 13 s from the next, and a
    // loaded one too.
    clock.Step(2.5);
    site->Process();
    const std::string record = enttest::SavedRecord(site);
    EXPECT_NE(record.find("DelayMessageTimer=13\n"), std::string::npos) << record;
    // The copy is only loaded and never put in the game; it shows that both timers come back, so a
    // loaded site goes on waiting where the saved one was.
    auto* copy =
        dynamic_cast<TEntBuildOrder*>(CreateEntity(kSite, TVector3(0, 0, 0), kIdentityOrientation, NewEntityID()));
    enttest::TTextSource source(record);
    ASSERT_EQ(copy->Load(source.Filter()).GetCode(), 0);
    EXPECT_EQ(copy->GetDelayMessageTimer(), 13.0f);
    EXPECT_EQ(copy->GetStepTimer(), site->GetStepTimer());

    // The site drops the missing piece from its list in its next Process, so it takes one more
    // step before the work is free.
    piece->Destroy();
    clock.Step(2.5);
    site->Process();
    EXPECT_FALSE(site->HasInvalidatedEntities()) << "a piece gone no longer holds the work";
    site->SetBuildPhase(4);
}

TEST_F(BuildOrderTest, CharactersNearTheDetonationReactToIt) {
    MakeRoom(0, 11, 0, 11);
    GetDepotPoints().push_back({nullptr, Tile(0, 0)->mCentre, true});
    TEntBuildOrder* site = Site();
    site->SetFloorPlan(Plan(4, 5, 4, 4), mRoom);
    // The distances below are reckoned from this tile, centred at (10, 8). The walker on (5, 9) is
    // 10 units off; the one on (11, 11) is 12 and 14 away, about 18.4 in all.
    ASSERT_EQ(site->GetInsideTile(), Tile(5, 4));
    auto walker = [&](int x, int y) {
        auto* character = new TTestWalker(Tile(x, y)->mCentre, NewEntityID());
        character->AddToGame(GetGameSession()->GetNeutralPlayer());
        return character;
    };
    TTestWalker* near = walker(5, 9);  // 10 units away
    TTestWalker* far = walker(11, 11); // more than 15
    // Starts the detonation directly, with no crates delivered, and leaves the site in phase 2.
    site->StartExcavation();
    EXPECT_NE(near->FindActionOfType(kActionAnim), nullptr);
    EXPECT_EQ(far->FindActionOfType(kActionAnim), nullptr);
    EXPECT_EQ(site->GetBuildPhase(), 2);
    site->SetBuildPhase(4);
}

TEST_F(BuildOrderTest, ConstructionSoundsLoopWhileTheWorkGoesOnAndFadeAfter) {
    TRecordingSound sound;
    // The recorder is a local object, so it is taken out again before the test returns.
    SetGameAudioSound(&sound);
    TEntBuildOrder* site = Site();
    site->SetFloorPlan(Plan(1, 6, 1, 1), mRoom);
    site->SetBuildPhase(3);
    enttest::TGameTimeStepper clock;
    clock.Step(0.1);
    site->Process();
    const uint32_t construction = TResource::StrToID("build-construction-construction");
    ASSERT_FALSE(sound.mPlayed.empty());
    // Several loops may start at once, but all of them must be the same construction sound.
    for (uint32_t id : sound.mPlayed) EXPECT_EQ(id, construction);
    const size_t started = sound.mPlayed.size();
    clock.Step(0.1);
    site->Process();
    // The second Process finds the loops still playing and must not start a second set over them.
    EXPECT_EQ(sound.mPlayed.size(), started) << "one set of loops while they play";
    // A copy, because the list of playing sounds changes as the loops end, and the tags are needed
    // afterwards.
    std::vector<uint32_t> loops = sound.mPlaying;
    site->SetBuildPhase(4);
    clock.Step(0.1);
    site->Process();
    for (uint32_t tag : loops) EXPECT_FALSE(sound.IsStillPlaying(tag)) << "faded out past the construction";
    site->Destroy();
    SetGameAudioSound(nullptr);
}

TEST_F(BuildOrderTest, ARequestedCompletionBuildsTheRoomAndTheSiteGoes) {
    TEntBuildOrder* site = Site();
    site->SetFloorPlan(Plan(3, 4, 3, 4), mRoom);
    EXPECT_TRUE(Tile(3, 3)->mFlags & TileFlagPlannedSite);
    // The extra reference keeps the site alive past its own removal, so the phase and IsDestroyed
    // can still be read. Release gives it back at the end.
    site->AddRef();
    // Phase 7 asks for completion outright, with no crates and no work. The steps below take it to
    // 5 with the room built, then to 6, and then the site goes.
    site->SetBuildPhase(7);
    Win32FreezePerformanceCounter();
    GetGameTimer().ResetFrame();
    GetGameTimer().Update();
    auto step = [&] {
        Win32AdvancePerformanceCounter(LONGLONG(2.5e9));
        GetGameTimer().Update();
        site->Process();
    };
    step();
    // Thawed before the ASSERT that follows, which returns from the test when it fails and would
    // leave the counter frozen for later tests.
    Win32ThawPerformanceCounter();
    EXPECT_EQ(site->GetBuildPhase(), 5);
    ASSERT_NE(Tile(3, 3)->mRoom, nullptr);
    // The whole plan becomes a single room, so the opposite corners share it.
    EXPECT_EQ(Tile(3, 3)->mRoom, Tile(4, 4)->mRoom);
    EXPECT_EQ(Tile(3, 3)->mRoom->GetRoomDescription(), mRoom);
    EXPECT_FALSE(Tile(3, 3)->mFlags & TileFlagPlannedSite);
    Win32FreezePerformanceCounter();
    step();
    EXPECT_EQ(site->GetBuildPhase(), 6);
    step();
    Win32ThawPerformanceCounter();
    EXPECT_TRUE(site->IsDestroyed());
    // The site ended from phase 6, past the point where going counts as cancelling.
    EXPECT_EQ(CountEvents(EVENT_ROOM_BUILDING_CANCELLED), 0u) << "a finished site is no cancelled one";
    site->Release();
}

TEST_F(BuildOrderTest, TheSiteRecordRoundTrips) {
    // Four tiles at 600 make 2400, less than one crate, so the record below shows one crate needed
    // and 2400 as the cost of the first.
    mRoom->mUnitCost = 600;
    MakeRoom(0, 11, 0, 11);
    GetDepotPoints().push_back({nullptr, Tile(0, 0)->mCentre, true});
    TEntBuildOrder* site = Site();
    site->SetFloorPlan(Plan(4, 5, 4, 5), mRoom);
    std::string text = enttest::SavedRecord(site);
    const std::string expected = "RoomDescriptionID=1000\nPaused\n"
                                 "FloorPlanTile=4,4,500\nFloorPlanTile=5,4,500\n"
                                 "FloorPlanTile=4,5,500\nFloorPlanTile=5,5,500\n"
                                 "InsideRoomTile=5,5\nOutsideRoomTile=5,6\nHasValidEntryPoint=true\n"
                                 "BuildRoomPhase=0\nGraphicalStatus=0\nDynamiteNeeded=1\n"
                                 "ManHoursRequired=0.500000\nDynamiteFirstCrateCost=2400\nBuildRoomOrderID=";
    // The expected text stops at BuildRoomOrderID=, as the ID behind it is made at run time.
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 4), "---\n");

    auto* copy =
        dynamic_cast<TEntBuildOrder*>(CreateEntity(kSite, TVector3(0, 0, 0), kIdentityOrientation, NewEntityID()));
    // The added line stands for the record that follows in a file. Load has to stop at the closing
    // dashes and leave it to the next reader.
    enttest::TTextSource source(text + "NextRecord=1\n");
    ASSERT_EQ(copy->Load(source.Filter()).GetCode(), 0);
    EXPECT_EQ(MatchKeyword(&source.Filter(), 1, "NextRecord"), 0) << "the next record's line is left unread";
    copy->AddToGame(Player());
    // The order the record names is another site's: the copy makes its own.
    ASSERT_NE(copy->GetBuildRoomOrder(), nullptr);
    EXPECT_NE(copy->GetBuildRoomOrder(), site->GetBuildRoomOrder()) << "an order is held by its own site only";
    const std::string copied = enttest::SavedRecord(copy);
    const size_t from = text.find("RoomDescriptionID"), to = text.find("BuildRoomOrderID=");
    // Only the stretch from the room description up to the order ID is compared. The copy has an
    // order of its own, so that ID is bound to differ.
    EXPECT_EQ(copied.substr(copied.find("RoomDescriptionID"), to - from), text.substr(from, to - from));

    // Tiles outside the grid give no entry and no entrance.
    auto* outside =
        dynamic_cast<TEntBuildOrder*>(CreateEntity(kSite, TVector3(0, 0, 0), kIdentityOrientation, NewEntityID()));
    // One tile lies off the grid, as does the inside tile, and the flag is in capitals. The bad
    // tile is dropped and the good one kept, the inside tile becomes null, and the flag still
    // reads as true.
    enttest::TTextSource bad("---\nFloorPlanTile=40,4,500\nFloorPlanTile=1,1,500\nInsideRoomTile=-1,3\n"
                             "HasValidEntryPoint=TRUE\n---\n");
    outside->Load(bad.Filter());
    ASSERT_EQ(outside->GetFloorPlan().size(), 1u);
    EXPECT_EQ(outside->GetFloorPlan()[0].mTile, Tile(1, 1));
    EXPECT_EQ(outside->GetInsideTile(), nullptr);
    EXPECT_TRUE(outside->HasValidEntryPoint());
    // The text has no Paused line. A new site starts paused, so loading has to clear that state
    // and not just leave it.
    EXPECT_FALSE(outside->IsPaused());
    outside->Destroy();
    site->Destroy();
}

} // namespace

namespace {

// A strong room dug out of rock says so once when its site finishes; one of
// another tile set stays quiet.
TEST_F(BuildOrderTest, AFinishedStrongRoomDugFromRockPostsItsEventOnce) {
    // Each case names its own description ID, the tile set to dig from and how many events are
    // due.
    struct TCase {
        uint32_t mID;
        const char* mTileSet;
        size_t mEvents;
    };
    for (const TCase& c : {TCase{65001, "UnminedDirt.pat", 1u}, TCase{65002, "Corridor.pat", 0u}}) {
        auto* strong = static_cast<TEntRoomDescription*>(
            worldtest::AddDescriptionText(std::string("ObjType=StrongRoom\nObjName=Vault\n---\n---\nTileset=") +
                                              c.mTileSet + "\nRoomType=StrongRoom\nUnitCost=100\n---\n",
                                          (std::to_string(c.mID) + "_Vault.desc").c_str()));
        ASSERT_NE(strong, nullptr);
        GetATNManager()->ClearEvents();
        TEntBuildOrder* site = Site();
        // The second site takes columns 7 and 8, clear of columns 2 and 3, where the first room
        // now stands.
        int x = c.mID == 65001 ? 2 : 7;
        site->SetFloorPlan(Plan(x, x + 1, 2, 3), strong);
        // Holds the site through its completion, matched by the Release at the end of the loop.
        site->AddRef();
        site->SetBuildPhase(7);
        Win32FreezePerformanceCounter();
        GetGameTimer().ResetFrame();
        GetGameTimer().Update();
        // One step of 2.5 s is enough for a site in phase 7 to build its room, and the event is
        // due in that same step.
        Win32AdvancePerformanceCounter(LONGLONG(2.5e9));
        GetGameTimer().Update();
        site->Process();
        Win32ThawPerformanceCounter();
        // The event count alone would also be 0 if no room had been built, so the quiet case first
        // has to show its strong room.
        EXPECT_NE(dynamic_cast<TEntStrongRoom*>(Tile(x, 2)->mRoom), nullptr) << c.mTileSet;
        EXPECT_EQ(CountEvents(EVENT_INDOOR_STRONGROOM_BUILT), c.mEvents) << c.mTileSet;
        site->Release();
    }
}

} // namespace

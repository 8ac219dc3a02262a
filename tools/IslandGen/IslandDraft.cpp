// The large island's level text. The island is sea, a beach ring and grass
// in blocks of 8 x 8 tiles. Every room fills one block: the game merges
// outdoor ground by blocks, so a room that left part of its block free would
// be taken into the ground around it on load. Rooms stand in every other
// row of blocks; the rows between are lanes. Every room type is built in
// turn: a workshop holds a workbench, a power cell, a rest bench, a fire
// locker and a crate; a strong room holds a gold stack, a depot with money,
// and a camera, tannoy and desk on one security network, with a security
// door in the lane below it; a yard holds a pressure pad linked to a pit
// trap and a man trap. Minions of every type, henchmen and the avatar stand
// in the lanes with a queue of walks; agents wait in groups of three, each
// group at a spawn point on the beach.
//
// An island of every kind (DraftIsland's everyKind) starts its rooms with
// one of each further kind the data set has: a prison yard (a holding cell
// and a lock-up cell with an agent in each, the first tagged for the
// torture rack, a freezer rack holding a body bag and a weapon rack the
// guards arm at), two trap yards where each trap kind stands linked to a
// sensor or to another trap, with a pressure pad and a pit trap for the
// player to link, a laboratory (control panel, research machine and data
// bank, a sentry gun and a camera on one network, a crawl-space hatch whose
// far end stands on an islet in a pond that no walk reaches), a
// storeroom of crates and gold bars with a workbench waiting for its
// crate, and open ground with the hotel's lift and its tourists and
// the rocket cave with its entrance, a gantry ordered and a crate of mined
// resource for it; and a harbour of two boat landings, each with its depot.
// After every other content come two entity creators in the storeroom, a
// guard on duty beside the prison yard's weapon rack and the storeroom's
// stash, which disloyal minions carry the strong room's gold bars to.
// Its agent groups take turns among the search and
// wandering kinds, half of them led by a super agent, and a group of
// thieves owned by the harbour watch lands below the storeroom; raiders of the
// continental police (an assault group led by its super agent, its members
// carrying rifles) wait on alert above the prison yard. It starts on amber
// alert. Each of its objects but the depots (whose rooms place them)
// stands on its square by its kind's one-tile pattern, which
// makes it the square's occupant as a player's placement does; the other
// islands keep theirs where four squares meet, as they always have.
#include "tools/IslandGen/IslandGen.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace islandgen {

namespace {

constexpr int kSea = 21503;
constexpr int kBeach = 21502;
constexpr int kGrass = 21500;
constexpr int kBlock = 8; // the side of a block of ground, and of a room
// Blocks 1 to 14 across and down are built on; the outer ones hold the sea
// and the beach. Rooms take the odd rows of blocks, lanes the even ones.
constexpr int kInnerBlocks = kIslandTiles / kBlock - 2;
constexpr int kRoomRows = kInnerBlocks / 2;
constexpr int kPlots = kInnerBlocks * kRoomRows;
constexpr int kPlayerID = 1;
constexpr int kPlayerEntity = 1001;

const int kMinionTypes[] = {100, 102, 103, 104, 106, 107};

// The one-tile pattern each object kind of the generated islands is placed
// by (data/Resource/Patterns): an object stands on its square, which it
// occupies, as one the player places does.
struct TObjectPattern {
    int mDescription;
    const char* mFile;
};
const TObjectPattern kObjectPatterns[] = {
    {2101, "CrawlSpaceHatch.pat"},   {13000, "Workbench.pat"},        {13001, "PowerCell.pat"},
    {13005, "ControlPanel.pat"},     {13010, "RestBench.pat"},        {13030, "SecurityCamera.pat"},
    {13031, "SentryGun.pat"},        {13032, "SecurityTannoy.pat"},   {13033, "SecurityDesk.pat"},
    {13045, "ResearchMachine.pat"},  {13046, "ResearchDataBank.pat"}, {13009, "BriefcasePickup.pat"},
    {13090, "LockUpCell.pat"},       {13091, "HoldingCell.pat"},      {13132, "CaveEntrance.pat"},
    {14100, "FireSafetyLocker.pat"}, {14110, "WeaponRack.pat"},       {14252, "FreezerRack.pat"},
    {14680, "TortureRack.pat"},      {14700, "WindMachine.pat"},      {17100, "PressurePad.pat"},
    {17101, "PitTrap.pat"},          {17102, "MineField.pat"},        {17105, "ManTrap.pat"},
    {17110, "GasCage.pat"},          {17111, "PalmTreeTrap.pat"},     {17112, "DangerTiles.pat"},
    {17113, "PopUpTrap.pat"},        {17114, "DoNotPress.pat"},       {17115, "ChargeCannon.pat"},
    {17116, "PitPunisher.pat"},      {17117, "InsectRelease.pat"},    {17118, "FireJetMachine.pat"},
    {17119, "MonkeyInnaBox.pat"},    {67100, "BeamSensor.pat"},       {74001, "GrenadeMine.pat"},
    {13140, "CrateChute.pat"},       {13141, "MonkeyHatch.pat"},      {13002, "Stash.pat"}};

const char* PatternOf(int description) {
    for (const TObjectPattern& pattern : kObjectPatterns)
        if (pattern.mDescription == description) return pattern.mFile;
    return nullptr;
}
const char* const kMinionNames[] = {"Digger", "Valet", "Technician", "Guard", "Scientist", "Spin"};

// The henchmen of an island of every kind beside the plain one and the
// perfumer: between them each ability of the henchman's table but the
// obsolete ones is some henchman's trained ability.
struct THenchmanKind {
    int mDescription;
    const char* mName;
};
const THenchmanKind kSpecialistHenchmen[] = {{152, "Marksman"}, {153, "Samurai"}, {154, "Brute"},
                                             {155, "Sapper"},   {156, "Houngan"}, {157, "Rapper"},
                                             {158, "Psychic"},  {159, "Charmer"}, {160, "Matron"}};

bool IsHenchman(int description) { return description >= 150 && description <= 160; }

class TDraft {
public:
    TDraft(int characters, uint32_t seed, bool everyKind)
        : mRandom(seed), mCharacters(std::max(characters, 10)), mEveryKind(everyKind) {}

    std::string Write(TIslandCounts& counts);

private:
    uint32_t Below(uint32_t limit) { return uint32_t(mRandom() % limit); }
    int NextID() { return mNextID++; }
    // The world position of a tile's centre (two units a tile).
    static float Centre(int tile) { return float(tile * 2 + 1); }

    void Line(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Blank() { mText += '\n'; }
    // The end of an item's record as the game writes it: no item data and no
    // earmark.
    void ItemRecordEnd() {
        Line("-----");
        Line("ItemData=0");
        Line("EarmarkedForEntityID=0");
        Line("---");
        Blank();
        ++mCounts.mObjects;
    }
    void Head(int description, int id, float x, float y, int player, const char* flags = "");
    void ObjectBlock(int slots, int security, int linkedTo = 0, bool opener = true);

    void Header();
    void Grid();
    // Whether the tile is the sea round an islet.
    bool IsIsletSea(int x, int y) const;
    // The islet's hatch: the far end of the laboratory's crawl space.
    void IsletHatch();
    void Room(int description, int plotX, int plotY, int player = kPlayerEntity);
    void Workshop(int x, int y);
    void StrongRoom(int x, int y);
    void Yard(int x, int y);
    // The rooms of an island of every kind.
    void PrisonYard(int x, int y);
    void Prisoner(int id, int cell, float x, float y, int tortureObject);
    void Resort(int x, int y);
    void ThievesAndAgencies();
    // An assault group in the lane above the prison yard; its ID.
    int Raiders();
    void RocketCave(int tileX, int tileY);
    void Harbour();
    void SpecialistHenchmen();
    // The storeroom's entity creators and the prison yard's guard: drawn
    // last, so that the rest keeps the IDs it had before they joined.
    void Creators();
    void PrisonGuard();
    // The stash in the storeroom that disloyal minions carry the strong
    // room's gold bars to.
    void Stash();
    void Landing(int tileX, int spawnDescription = 14500);
    void Arrivals();
    int ShoreSpawn(int tileX, int spawnDescription);
    void TrapYard(int x, int y, bool second);
    void Laboratory(int x, int y);
    void Storeroom(int x, int y);
    void Delivery(int description, const char* pattern, int tileX, int tileY, int crateX, int crateY);
    // The head and scenery block of an object standing on its square by its
    // pattern, with the status; the object block follows.
    void Placed(int description, int id, int tileX, int tileY, const char* pattern, int status, int player = kPlayerID);
    // An object on its square by its kind's one-tile pattern, with its
    // object block.
    void Object(int description, int id, int tileX, int tileY, int player, int slots, int security = -1,
                int linkedTo = 0);
    // An object of the rooms every island has: on its square on an island of
    // every kind, else at the corner of four tiles as the other islands
    // have always had it.
    void RoomObject(int description, int id, int tileX, int tileY, int player, int slots, int security = -1,
                    int linkedTo = 0);
    void Trap(int description, int id, int tileX, int tileY, int linkedTo = 0);
    void Character(int description, const char* name, int tileX, int tileY, int player, int walks);
    void AgentGroup(int tileX, int tileY, int kind);
    // A group of three of the given descriptions, its record's further
    // lines after its members, the members after the leader each carrying a
    // weapon of the description given (none for 0); the group's ID.
    int Group(int tileX, int tileY, int groupDescription, int leaderDescription, int memberDescription,
              const char* name, const char* recordLines = "", int weapon = 0);
    // A grass tile in a lane between the rows of rooms.
    void LaneTile(int& x, int& y);

    std::mt19937 mRandom;
    int mCharacters;
    bool mEveryKind;
    int mNextID = 1000;
    int mNetworks = 0;
    int mAvatarID = 0;
    int mPrisonX = -1, mPrisonY = -1; // the prison yard's plot, once built
    int mIsletX = -1, mIsletY = -1;   // the islet's plot, when there is one
    int mStoreX = -1, mStoreY = -1;   // the storeroom's plot, once built
    std::string mText;
    TIslandCounts mCounts;
};

void TDraft::Line(const char* format, ...) {
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    mText.append(line, size_t(std::clamp(length, 0, int(sizeof line) - 1)));
    mText += '\n';
}

void TDraft::Head(int description, int id, float x, float y, int player, const char* flags) {
    Line("EntityDescriptionID=%d", description);
    Line("EntityID=%d", id);
    Line("Position=%f,%f,0.000000", double(x), double(y));
    Line("Orientation=1.000000,0.000000,0.000000,0.000000");
    if (player) Line("PlayerID=%d", player);
    if (*flags) Line("%s", flags);
    Line("---");
}

// The object section every placed object writes.
void TDraft::ObjectBlock(int slots, int security, int linkedTo, bool opener) {
    if (opener) Line("-----");
    Line("NumInteractionSlots=%d", slots);
    for (int i = 0; i < slots; ++i) {
        Line("Blocked=false");
        Line("EndInteractionSlot");
    }
    Line("FreeInteractionSlots=%d", slots);
    Line("InteractionSlotsInUse=0");
    Line("BlockedInteractionSlots=0");
    Line("PowerStoredInCapacitor=0");
    Line("SecurityID=%d", security);
    if (linkedTo) Line("LinkedTo=%d", linkedTo);
    Line("BlockingPaths=false");
    Line("DamageCheckTimer=0.000000");
    Line("---");
}

void TDraft::Header() {
    Line("// A generated island of %d characters.", mCharacters);
    Line("LayoutSkin=Jungle");
    Blank();
    Line("Player=%d", kPlayerID);
    Line("PlayerName=Keeper");
    Line("DravexEntityID=%d", mAvatarID);
    Line("Cash=25000");
    // The island of every kind starts on amber alert: its guards arm
    // themselves at once.
    Line("AlertStatus=%d", mEveryKind ? 1 : 0);
    Line("MinionRecruitmentCost=100");
    Line("MinionRecruitmentRate=1");
    for (int type : kMinionTypes) Line("DesiredMinionCount=%d,0", type);
    Line("SecondsSinceLastAutoSpawned=0");
    Blank();
    Line("TutorialLevel=false");
    Line("CameraBounds -1.000000, -1.000000, %d.000000, %d.000000", kIslandTiles * 2 - 1, kIslandTiles * 2 - 1);
    Line("CameraPosition=128.000000,0.000000,20.000000,128.000000,12.000000,0.000000");
    Line("BackgroundColour=0");
    Blank();
    Line("OriginalLayoutName=GeneratedIsland");
    Blank();
    Line("DateAndTime=2004, 120, 43200");
    Blank();
}

void TDraft::Grid() {
    Line("GridDimensions=%d,%d", kIslandTiles, kIslandTiles);
    for (int y = 0; y < kIslandTiles; ++y) {
        std::string row;
        for (int x = 0; x < kIslandTiles; ++x) {
            int edge = std::min(std::min(x, y), std::min(kIslandTiles - 1 - x, kIslandTiles - 1 - y));
            int tile = edge < 2 || IsIsletSea(x, y) ? kSea : edge < 3 ? kBeach : kGrass;
            char cell[16];
            std::snprintf(cell, sizeof cell, "%s%dA", x ? "," : "", tile);
            row += cell;
        }
        // Straight into the text: a row is longer than Line's buffer.
        mText += row;
        mText += '\n';
    }
    Blank();
    Line("StartEntityList");
}

// An islet of 4 x 4 tiles in the middle of a plot, ringed by two tiles of
// sea: no walk reaches it, only the crawl space from the laboratory.
bool TDraft::IsIsletSea(int x, int y) const {
    if (mIsletX < 0 || x < mIsletX || y < mIsletY || x >= mIsletX + kBlock || y >= mIsletY + kBlock) return false;
    const int dx = x - mIsletX, dy = y - mIsletY;
    return dx < 2 || dy < 2 || dx >= kBlock - 2 || dy >= kBlock - 2;
}

void TDraft::IsletHatch() {
    if (mIsletX >= 0) Object(2101, NextID(), mIsletX + 3, mIsletY + 3, kPlayerID, 0);
}

void TDraft::Room(int description, int x, int y, int player) {
    Head(description, NextID(), float((x + kBlock / 2) * 2), float((y + kBlock / 2) * 2), player);
    Line("TileSet=Island");
    Line("AccessLevel=0");
    std::string tiles;
    for (int row = y; row < y + kBlock; ++row)
        for (int column = x; column < x + kBlock; ++column)
            tiles += (tiles.empty() ? "" : ",") + std::to_string(column) + "," + std::to_string(row);
    Line("GridTiles=%s", tiles.c_str());
    Line("Staff=0,1");
    Line("---");
    if (description == 1011) Line("-----");
    Blank();
    ++mCounts.mRooms;
}

void TDraft::Workshop(int x, int y) {
    Room(1012, x, y);
    RoomObject(13000, NextID(), x + 1, y + 1, kPlayerID, 1);
    RoomObject(13001, NextID(), x + 3, y + 1, kPlayerID, 0);
    RoomObject(13010, NextID(), x + 1, y + 3, kPlayerEntity, 1);
    RoomObject(14100, NextID(), x + 3, y + 3, kPlayerID, 0);
    Head(10003, NextID(), Centre(x + 2), Centre(y + 2), 0);
    ItemRecordEnd();
}

void TDraft::StrongRoom(int x, int y) {
    // On an island of every kind the strong room is the player's, as one he
    // builds is: the briefcases brought back to it are booked on his
    // accounts.
    Room(1011, x, y, mEveryKind ? kPlayerID : kPlayerEntity);
    if (mEveryKind) {
        // The gold stack on its square by its pattern, its occupant, as the
        // room places a stack it makes: a thief takes a bar from beside it.
        Placed(13007, NextID(), x + 1, y + 1, "GoldStack.pat", 0);
        ObjectBlock(0, -1, 0, false);
    } else {
        Head(13007, NextID(), Centre(x + 1), Centre(y + 1), kPlayerID);
        ObjectBlock(0, -1);
    }
    Line("NumGoldBars=%u", 5 + Below(20));
    Line("-----");
    Head(13020, NextID(), Centre(x + 3), Centre(y + 1), kPlayerID);
    ObjectBlock(0, -1);
    Line("CancelledMoney=%u", 1000 + 500 * Below(10));
    Line("NumOngoingPurchases=0");
    Line("-----");
    int network = ++mNetworks;
    RoomObject(13030, NextID(), x + 1, y + 3, kPlayerID, 0, network);
    RoomObject(13032, NextID(), x + 2, y + 3, kPlayerID, 0, network);
    RoomObject(13033, NextID(), x + 3, y + 3, kPlayerID, 1, network);
    // The shelf the briefcases are taken from: the money's way out to the
    // depots, without which no room may be deleted.
    if (mEveryKind) Object(13009, NextID(), x + 5, y + 2, kPlayerID, 0);
    // The door stands in the lane below the room, over two tiles.
    int doorX = x + 1, doorY = y + kBlock + 1;
    Head(13021, NextID(), Centre(doorX), float(doorY * 2), kPlayerEntity);
    Line("-----");
    Line("PatternMatchData");
    Line("PatternX=%d", doorX);
    Line("PatternY=%d", doorY);
    Line("PatternFilename=SecurityDoor.pat");
    Line("PatternIndex=0");
    Line("Status=0");
    Line("---");
    ObjectBlock(0, -1, 0, false);
    Line("AccessLevel=2");
    Line("DisabledTimer=0.000000");
    Line("DoorAccessLevel=3");
    Line("---");
    Blank();
    mCounts.mObjects += 3;
}

void TDraft::Yard(int x, int y) {
    Room(1010, x, y);
    int pad = NextID(), pit = NextID();
    RoomObject(17100, pad, x + 1, y + 2, 0, 0, -1, pit);
    RoomObject(17101, pit, x + 3, y + 2, 0, 0);
    Line("TrapPhase=0");
    Line("AttackRequired=false");
    Line("TimeUntilNextPhase=0.000000");
    Line("Impl");
    Line("NextOngoingAttack=0.000000");
    Line("---");
    RoomObject(17105, NextID(), x + 2, y + 4, 0, 0);
    Blank();
}

void TDraft::Object(int description, int id, int tileX, int tileY, int player, int slots, int security, int linkedTo) {
    const char* pattern = PatternOf(description);
    if (pattern) {
        Placed(description, id, tileX, tileY, pattern, 0, player);
        ObjectBlock(slots, security, linkedTo, false);
    } else {
        Head(description, id, Centre(tileX), Centre(tileY), player);
        ObjectBlock(slots, security, linkedTo);
    }
    ++mCounts.mObjects;
}

void TDraft::RoomObject(int description, int id, int tileX, int tileY, int player, int slots, int security,
                        int linkedTo) {
    if (mEveryKind) return Object(description, id, tileX, tileY, player, slots, security, linkedTo);
    Head(description, id, Centre(tileX), Centre(tileY), player);
    ObjectBlock(slots, security, linkedTo);
    ++mCounts.mObjects;
}

// A trap, idle, linked on to another trap or none.
void TDraft::Trap(int description, int id, int tileX, int tileY, int linkedTo) {
    Object(description, id, tileX, tileY, kPlayerID, 0, -1, linkedTo);
    Line("TrapPhase=0");
    Line("---");
}

// Both cells hold an agent taken before the level starts: the first is to
// be tortured on the rack, the second waits for the player's word. The
// guards arm themselves at the weapon rack.
void TDraft::PrisonYard(int x, int y) {
    Room(1010, x, y);
    mPrisonX = x;
    mPrisonY = y;
    const int cells[] = {NextID(), NextID()}, prisoners[] = {NextID(), NextID()}, rack = NextID();
    // The cells stand a row in, so that the places before their doors are
    // the yard's.
    Object(13091, cells[0], x + 1, y + 2, kPlayerID, 1);
    Line("Prisoner=%d", prisoners[0]);
    Line("-----");
    // A lock-up cell on its square: its prisoner is shot by an armed guard
    // when the player has him killed (the holding cell kills its own).
    Placed(13090, cells[1], x + 4, y + 2, "LockUpCell.pat", 0);
    ObjectBlock(1, -1, 0, false);
    ++mCounts.mObjects;
    Line("Prisoner=%d", prisoners[1]);
    Line("-----");
    Object(14680, rack, x + 2, y + 4, kPlayerID, 2);
    // The freezer rack holds the body bag of an agent who died before the
    // level starts, for the player to have taken off.
    const int freezer = NextID(), bag = NextID();
    Object(14252, freezer, x + 5, y + 4, kPlayerID, 1);
    Line("Slot=0");
    Line("StoredBodyBag=%d", bag);
    Blank();
    Head(14253, bag, float((x + 5) * 2), float((y + 4) * 2), 0);
    Line("-----");
    Line("ItemData=0");
    Line("EarmarkedForEntityID=0");
    Line("---");
    ++mCounts.mObjects;
    Object(14110, NextID(), x + 6, y + 6, kPlayerID, 1);
    Blank();
    Prisoner(prisoners[0], cells[0], float((x + 1) * 2), float((y + 2) * 2), rack);
    Prisoner(prisoners[1], cells[1], float((x + 4) * 2), float((y + 2) * 2), 0);
}

// An agent locked in the cell, out of the game; with a torture object he
// is tagged to be taken there, else to be held.
void TDraft::Prisoner(int id, int cell, float x, float y, int tortureObject) {
    Head(700, id, x, y, 0, "NotInGame");
    Line("-----");
    Line("Name=Prisoner %d", id);
    Line("CharacterTag=%d", tortureObject ? 4 : 2);
    Line("EntityActionQueue");
    Line("EntityActionType=30");
    Line("EntityActionState=0");
    Line("Cell=%d", cell);
    Line("EndEntityActionQueue");
    if (tortureObject) Line("TortureObject=%d", tortureObject);
    Line("IsCaptured");
    Line("ResetIncapacitatedOrder");
    Line("-----");
    Blank();
    ++mCounts.mCharacters;
    ++mCounts.mAgents;
}

// Open ground with the hotel's lift, and a group of tourists on holiday
// beside it.
void TDraft::Resort(int x, int y) {
    const int hotelX = x + 2, hotelY = y + 2;
    Head(14634, NextID(), float(hotelX * 2), float(hotelY * 2), kPlayerID);
    Line("-----");
    Line("PatternMatchData");
    Line("PatternX=%d", hotelX);
    Line("PatternY=%d", hotelY);
    Line("PatternFilename=IslandHotel.pat");
    Line("PatternIndex=0");
    Line("Status=0");
    Line("---");
    ObjectBlock(0, -1, 0, false);
    Blank();
    ++mCounts.mObjects;
    RocketCave(x + 4, y + 1);
    // The cave's entrance, where crates are carried in and slaves go down.
    Placed(13132, NextID(), x + 1, y + 5, "CaveEntrance.pat", 0);
    ObjectBlock(2, -1, 0, false);
    ++mCounts.mObjects;
    Head(10005, NextID(), Centre(x + 6), Centre(y + 3), kPlayerID);
    ItemRecordEnd();
    // Only what rates high (a torture under way) frightens them.
    Group(x + 6, y + 6, 1501, 720, 720, "Tourist", "Thresholds=50,50,50,50,");
}

// The rocket cave's mouth over two tiles, built, with the gantry ordered:
// it waits for one crate of mined resource.
void TDraft::RocketCave(int tileX, int tileY) {
    Head(14635, NextID(), Centre(tileX), float(tileY * 2), kPlayerID);
    Line("-----");
    Line("PatternMatchData");
    Line("PatternX=%d", tileX);
    Line("PatternY=%d", tileY);
    Line("PatternFilename=IslandRocketCave.pat");
    Line("PatternIndex=0");
    Line("Status=0");
    Line("---");
    Line("LargeSceneryTileUsed=%d,%d", tileX, tileY);
    Line("LargeSceneryTileUsed=%d,%d", tileX + 1, tileY);
    Line("NumCratesDelivered=1");
    Line("---");
    Line("DesiredWorkerCount=4");
    Line("OrderedCaveStructure");
    Line("RequiredResourceEntityDescriptionID=17610");
    Line("RequiredResourcesLeftCount=1");
    Line("---");
    Blank();
    ++mCounts.mObjects;
}

// Sensors set off traps, and a trap sets off the one it is linked to.
void TDraft::TrapYard(int x, int y, bool second) {
    Room(1010, x, y);
    if (!second) {
        int pad = NextID(), cage = NextID(), button = NextID(), beam = NextID(), wind = NextID();
        Object(17100, pad, x + 1, y + 1, 0, 0, -1, cage);
        Trap(17110, cage, x + 3, y + 1, button);
        Trap(17114, button, x + 5, y + 1);
        Object(67100, beam, x + 1, y + 4, 0, 0, -1, wind);
        Trap(14700, wind, x + 3, y + 4);
        Object(74001, NextID(), x + 5, y + 4, 0, 0);
        Object(17102, NextID(), x + 6, y + 6, 0, 0);
        Trap(17111, NextID(), x + 1, y + 6);
        // A pressure pad and a pit trap of the player's on their squares,
        // not yet linked: the player links them in link mode.
        Placed(17100, NextID(), x + 3, y + 6, "PressurePad.pat", 0);
        ObjectBlock(0, -1, 0, false);
        Placed(17101, NextID(), x + 5, y + 6, "PitTrap.pat", 0);
        ObjectBlock(0, -1, 0, false);
        Line("TrapPhase=0");
        Line("---");
        mCounts.mObjects += 2;
    } else {
        // Each chain ends in one of the traps of the bottom row, so that
        // agents on either sensor set off a trap of every kind in the yard.
        int pad = NextID(), popUp = NextID(), tiles = NextID(), beam = NextID(), insects = NextID(), jet = NextID();
        int cannon = NextID(), punisher = NextID(), monkey = NextID();
        Object(17100, pad, x + 1, y + 1, 0, 0, -1, popUp);
        Trap(17113, popUp, x + 3, y + 1, tiles);
        Trap(17112, tiles, x + 5, y + 1, cannon);
        Object(67100, beam, x + 1, y + 4, 0, 0, -1, insects);
        Trap(17117, insects, x + 3, y + 4, jet);
        Trap(17118, jet, x + 5, y + 4, monkey);
        Trap(17115, cannon, x + 1, y + 6, punisher);
        Trap(17116, punisher, x + 3, y + 6);
        Trap(17119, monkey, x + 5, y + 6);
    }
    Blank();
}

void TDraft::Laboratory(int x, int y) {
    Room(1012, x, y);
    int network = ++mNetworks;
    Object(13005, NextID(), x + 1, y + 1, kPlayerID, 0);
    Object(13045, NextID(), x + 3, y + 1, kPlayerID, 1);
    Object(13046, NextID(), x + 5, y + 1, kPlayerID, 0);
    Object(13031, NextID(), x + 1, y + 4, kPlayerID, 0, network);
    Object(13030, NextID(), x + 3, y + 4, kPlayerID, 0, network);
    Object(2101, NextID(), x + 5, y + 4, kPlayerID, 0);
    Blank();
}

// Three packed crates of the player's, which he may have carried
// elsewhere, and, for thieves, two gold bars; and a workbench bought and
// placed, waiting for its crate.
void TDraft::Storeroom(int x, int y) {
    Room(1013, x, y);
    mStoreX = x;
    mStoreY = y;
    for (int i = 0; i < 5; ++i) {
        Head(i < 3 ? 10003 : 10032, NextID(), Centre(x + 1 + 2 * (i % 3)), Centre(y + 2 + 3 * (i / 3)),
             i < 3 ? kPlayerID : 0);
        Line("-----");
        Line("ItemData=0");
        Line("EarmarkedForEntityID=0");
        Line("---");
        ++mCounts.mObjects;
    }
    Delivery(13000, "Workbench.pat", x + 6, y + 6, x + 5, y + 1);
    Blank();
}

void TDraft::Placed(int description, int id, int tileX, int tileY, const char* pattern, int status, int player) {
    Head(description, id, float(tileX * 2), float(tileY * 2), player);
    Line("-----");
    Line("PatternMatchData");
    Line("PatternX=%d", tileX);
    Line("PatternY=%d", tileY);
    Line("PatternFilename=%s", pattern);
    Line("PatternIndex=0");
    Line("Status=%d", status);
    Line("---");
}

// An object placed and paid for, as a purchase leaves it: its blueprint on
// its square waits (status 7) for its packed crate, which stands elsewhere
// naming it.
void TDraft::Delivery(int description, const char* pattern, int tileX, int tileY, int crateX, int crateY) {
    const int object = NextID(), crate = NextID();
    Placed(description, object, tileX, tileY, pattern, 7);
    Line("MovePartnerID=%d", crate);
    ObjectBlock(1, -1, 0, false);
    Head(10003, crate, Centre(crateX), Centre(crateY), 0);
    Line("-----");
    Line("ItemData=%d", object);
    Line("EarmarkedForEntityID=%d", object);
    Line("---");
    mCounts.mObjects += 2;
}

// Thieves after the gold, the briefcases and the packed crates, landing in
// the lane below the storeroom (on the beach when there is none), so that
// they steal early in a run and are caught with their loot while it lasts:
// the storeroom's crate that holds the workbench awaiting it goes into the
// bag as the workbench, which a spilled bag puts back to be carried to its
// place. They steal into the swag bag their agency gives them: the level
// brings the five law agencies (the game makes them only for a level
// without one), the harbour watch owning the thieves, two of them free to
// send their super agents.
void TDraft::ThievesAndAgencies() {
    // Drawn whether or not it is used, so that what is drawn after stays.
    int along = 3 + int(Below(kIslandTiles - 6)), landY = kIslandTiles - 4;
    if (mStoreX >= 0) {
        along = mStoreX + 3;
        landY = mStoreY + kBlock + 1;
    }
    const int thieves = Group(along, landY, 1502, 700, 700, "Thief",
                              "OperationSet=2\nThresholds=0,1,0,0,\nInterestingItem=10032\nInterestingItem=10001\n"
                              "InterestingItem=10003");
    const int raiders = Raiders();
    for (int region = 0; region < 5; ++region) {
        Head(1550 + region, NextID(), 0.0f, 0.0f, region < 2 ? 1002 : 1001);
        Line("Region=%d", region);
        if (region == 0) Line("AgentGroup=%d", thieves);
        if (region == 2 && raiders) Line("AgentGroup=%d", raiders);
        // Two agencies may send their super agents: while one may, its hunt
        // works in one of its regions of the world map, and a minion sent
        // there may be lost.
        if (region == 0 || region == 3) Line("SuperAgentLocked=false");
        Line("---");
        Blank();
    }
}

// Armed agents (each with a rifle) of an assault group, on
// alert, led by the continental police's super agent, whose ability the
// group's fighting behaviour ranks beside its kills. They wait in the lane
// above the prison yard, within sight of the guards who arm at its weapon
// rack and of the cells their comrades are held in.
int TDraft::Raiders() {
    if (mPrisonX < 0) return 0;
    return Group(mPrisonX + 3, mPrisonY + kBlock + 1, 14401, 712, 700, "Raider",
                 "GroupState=1\nOperationSet=8\nThresholds=50,50,50,20,", 17001);
}

// Two boat landings on the north shore, each with its depot on the grass
// above the beach: a world-map mission gathers its minions at one, and the
// other lets the player sell that one (the last depot may not be sold).
// Outside the blocks of rooms and lanes; written last, so that the other
// entities keep their IDs.
void TDraft::Harbour() {
    Landing(kIslandTiles / 2 - 4);
    Landing(kIslandTiles / 2 + 4);
}

void TDraft::Landing(int tileX, int spawnDescription) {
    const int spawn = ShoreSpawn(tileX, spawnDescription);
    Head(13020, NextID(), float(tileX * 2), 12.0f, kPlayerID);
    ObjectBlock(0, -1);
    Line("CancelledMoney=0");
    Line("NumOngoingPurchases=0");
    Line("SpawnID=%d", spawn);
    Line("-----");
    Blank();
    ++mCounts.mObjects;
}

// A spawn point on the beach whose transport has no vehicle under way.
int TDraft::ShoreSpawn(int tileX, int spawnDescription) {
    const int spawn = NextID();
    Head(spawnDescription, spawn, float(tileX * 2), 3.0f, 0);
    Line("-----");
    Line("VehicleStatus=0");
    Line("VehiclePosition=0.000000");
    Line("VehicleTransitionDistance=0.000000");
    Line("DisembarkPosition=0.000000,0.000000,0.000000");
    Line("ApproachPosition=0.000000,0.000000,0.000000");
    Line("VehicleOrientation=1.000000,0.000000,0.000000,0.000000");
    Line("OffMapPosition=0.000000,0.000000,0.000000");
    Line("MoveAfterDisembarkPosition=0.000000,0.000000,0.000000");
    Line("DisembarkTimer=0.000000");
    Line("-----");
    Line("Bookings=0");
    Line("IsDynamic=false");
    Blank();
    return spawn;
}

void TDraft::LaneTile(int& x, int& y) {
    x = kBlock * (1 + int(Below(kInnerBlocks))) + int(Below(kBlock));
    y = kBlock * (2 + 2 * int(Below(kRoomRows))) + int(Below(kBlock));
}

void TDraft::Character(int description, const char* name, int tileX, int tileY, int player, int walks) {
    int id = description == 1 ? mAvatarID : NextID();
    Head(description, id, Centre(tileX), Centre(tileY), player);
    Line("-----");
    Line("Name=%s %d", name, id);
    Line("EntityActionQueue");
    for (int i = 0; i < walks; ++i) {
        int x, y;
        LaneTile(x, y);
        Line("EntityActionType=1");
        Line("EntityActionState=0");
        Line("Position=%f,%f,0.000000", double(Centre(x)), double(Centre(y)));
        Line("StayDuration=%u", Below(5));
    }
    Line("EndEntityActionQueue");
    Line("-----");
    if (IsHenchman(description)) {
        Line("-----");
        Line("EvilPoints=20.000000");
        Line("-----");
    }
    if (description == 1) Line("IdealPosition=%f,%f,0.000000", double(Centre(tileX)), double(Centre(tileY)));
    Blank();
    ++mCounts.mCharacters;
}

// Group kinds of an island of every kind, in turn: a search group, a
// wandering one led by a super agent, a search group led by one, a
// wandering one (the super agents taken in turn).
void TDraft::AgentGroup(int tileX, int tileY, int kind) {
    const int groupDescription = mEveryKind && kind % 2 ? 1500 : 14400;
    const int leaderDescription = mEveryKind && (kind % 4 == 1 || kind % 4 == 2) ? 710 + (kind / 2) % 5 : 700;
    Group(tileX, tileY, groupDescription, leaderDescription, 700, "Agent");
}

int TDraft::Group(int tileX, int tileY, int groupDescription, int leaderDescription, int memberDescription,
                  const char* name, const char* recordLines, int weapon) {
    float x = Centre(tileX), y = Centre(tileY);
    Head(12042, NextID(), x, y, 0);
    Line("-----");
    Line("Bookings=0");
    Line("IsDynamic=false");
    Blank();
    int agents[3];
    for (int& agent : agents) {
        // A member's weapon is written as a saved game holds it: its own
        // record, out of the game, named in the member's inventory.
        const int carried = weapon && &agent != agents ? NextID() : 0;
        if (carried) {
            Head(weapon, carried, x, y, 0, "NotInGame");
            ItemRecordEnd();
        }
        agent = NextID();
        Head(&agent == agents ? leaderDescription : memberDescription, agent, x, y, 0);
        Line("-----");
        Line("Name=%s %d", name, agent);
        if (carried) {
            Line("InventoryItemDataBlock");
            Line("Item=%d", carried);
            Line("State=2");
            Line("IsCurrentWeapon");
        }
        Line("-----");
        Blank();
    }
    const int group = NextID();
    Head(groupDescription, group, x, y, 0);
    for (int agent : agents) Line("AgentID=%d", agent);
    Line("Leader=%d", agents[0]);
    Line("MissionTime=-1.000000");
    Line("UpdateTimer=0.000000");
    Line("LOSTimer=0.000000");
    if (*recordLines) Line("%s", recordLines);
    Line("---");
    Blank();
    mCounts.mCharacters += 3;
    mCounts.mAgents += 3;
    ++mCounts.mAgentGroups;
    mCounts.mObjects += 1;
    return group;
}

// Drawn after every other content, so that the rest of the island is the
// one the same seed gave before they joined it.
void TDraft::SpecialistHenchmen() {
    for (const THenchmanKind& kind : kSpecialistHenchmen) {
        int x, y;
        LaneTile(x, y);
        Character(kind.mDescription, kind.mName, x, y, kPlayerID, 1 + int(Below(3)));
    }
}

// Two entity creators in the storeroom, each making its entities at the
// square before it: a chute that drops three crates of mined resource (the
// rocket cave's) and then fades away, and a hatch that lets out a monkey
// now and then without end.
void TDraft::Creators() {
    if (mStoreX < 0) return;
    struct TCreator {
        int mDescription, mTileX, mTileY, mLeft;
        float mFirstIn;
    };
    const TCreator creators[] = {{13140, mStoreX + 2, mStoreY + 4, 3, 4.0f},
                                 {13141, mStoreX + 5, mStoreY + 4, 0, 12.0f}};
    for (const TCreator& creator : creators) {
        Object(creator.mDescription, NextID(), creator.mTileX, creator.mTileY, kPlayerID, 0);
        Line("TimeUntilNextEntityCreated=%f", double(creator.mFirstIn));
        Line("EntitiesLeft=%d", creator.mLeft);
        Blank();
    }
}

// The ways agents come ashore beside the boat: a helipad and a port, each
// with its depot, whose helicopter lands at the depot's pad and whose ship
// docks at its quay, and a point on the beach where a boat's agents climb
// up a grappling hook's rope. Written last, so that the other entities keep
// their IDs.
void TDraft::Arrivals() {
    Landing(kIslandTiles / 2 - 16, 14504);
    Landing(kIslandTiles / 2 + 16, 14506);
    ShoreSpawn(kIslandTiles / 2 + 28, 14507);
}

// A guard on duty in the prison yard, across it from its weapon rack: on
// amber alert he walks over and takes a rifle from it at once, and the
// player's order to kill a prisoner in the lock-up cell finds him armed,
// or arming, a walk away from the cell.
void TDraft::PrisonGuard() {
    if (mPrisonX < 0) return;
    Character(104, "Warder", mPrisonX + 1, mPrisonY + 6, kPlayerID, 0);
    ++mCounts.mMinions;
}

// Drawn last, so that the rest keeps the IDs it had before it joined.
void TDraft::Stash() {
    if (mStoreX >= 0) Object(13002, NextID(), mStoreX + 6, mStoreY + 3, kPlayerID, 0);
}

std::string TDraft::Write(TIslandCounts& counts) {
    mAvatarID = NextID();
    // About a fifth of the characters are agents, one in twenty a henchman;
    // a room for every four characters.
    int groups = std::max(1, mCharacters / 15);
    int henchmen = std::max(1, mCharacters / 20);
    int minions = std::max(int(std::size(kMinionTypes)), mCharacters - 3 * groups - henchmen - 1);
    // An island of every kind builds its further kinds first.
    const int kinds = mEveryKind ? 6 : 0;
    // Beside them, two prisoners, the tourists, a group of thieves and one
    // of raiders.
    if (mEveryKind) minions = std::max(int(std::size(kMinionTypes)), minions - 11);
    int rooms = std::min(kPlots, std::max(kinds + 3, mCharacters / 4));
    // Plots taken in a shuffled order, so that every part of the island is
    // built on as the base grows.
    std::vector<int> plots(kPlots);
    for (size_t i = 0; i < plots.size(); ++i) plots[i] = int(i);
    for (size_t i = plots.size() - 1; i > 0; --i) std::swap(plots[i], plots[Below(uint32_t(i + 1))]);
    // An island of every kind has an islet on the first plot no room takes,
    // its sea drawn with the ground.
    if (mEveryKind && rooms < kPlots) {
        mIsletX = kBlock * (1 + plots[size_t(rooms)] % kInnerBlocks);
        mIsletY = kBlock * (1 + 2 * (plots[size_t(rooms)] / kInnerBlocks));
    }
    Header();
    Grid();
    for (int i = 0; i < rooms; ++i) {
        int x = kBlock * (1 + plots[size_t(i)] % kInnerBlocks);
        int y = kBlock * (1 + 2 * (plots[size_t(i)] / kInnerBlocks));
        if (i < kinds) {
            switch (i) {
            case 0: PrisonYard(x, y); break;
            case 1: TrapYard(x, y, false); break;
            case 2: TrapYard(x, y, true); break;
            case 3: Laboratory(x, y); break;
            case 4: Storeroom(x, y); break;
            default: Resort(x, y); break;
            }
            continue;
        }
        switch ((i - kinds) % 3) {
        case 0: Workshop(x, y); break;
        case 1: StrongRoom(x, y); break;
        default: Yard(x, y); break;
        }
    }

    int x, y;
    LaneTile(x, y);
    Character(1, "Keeper", x, y, kPlayerID, 0);
    for (int i = 0; i < henchmen; ++i) {
        LaneTile(x, y);
        // An island of every kind has the perfumer among its henchmen: his
        // poison cloud is the one ability that leaves an area effect behind.
        const bool perfumer = mEveryKind && i == henchmen - 1 && henchmen > 1;
        Character(perfumer ? 151 : 150, perfumer ? "Perfumer" : "Henchman", x, y, kPlayerID, 1 + int(Below(3)));
    }
    for (int i = 0; i < minions; ++i) {
        size_t type = size_t(i) % std::size(kMinionTypes);
        LaneTile(x, y);
        Character(kMinionTypes[type], kMinionNames[type], x, y, kPlayerID, 1 + int(Below(3)));
        ++mCounts.mMinions;
    }
    for (int i = 0; i < groups; ++i) {
        // On the beach ring, spread round the island.
        int along = 3 + int(Below(kIslandTiles - 6));
        switch (i % 4) {
        case 0: AgentGroup(along, 3, i); break;
        case 1: AgentGroup(kIslandTiles - 4, along, i); break;
        case 2: AgentGroup(along, kIslandTiles - 4, i); break;
        default: AgentGroup(3, along, i); break;
        }
    }
    if (mEveryKind) {
        ThievesAndAgencies();
        Harbour();
        SpecialistHenchmen();
        Creators();
        PrisonGuard();
        IsletHatch();
        Arrivals();
        Stash();
    }
    Line("EndEntityList");
    Blank();
    Line("BasePowerSupply=%d", 20 + rooms);
    Line("Raining=false");
    counts = mCounts;
    return std::move(mText);
}

} // namespace

std::string DraftIsland(int characters, uint32_t seed, TIslandCounts* counts, bool everyKind) {
    TIslandCounts ignored;
    return TDraft(characters, seed, everyKind).Write(counts ? *counts : ignored);
}

} // namespace islandgen

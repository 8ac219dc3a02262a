#pragma once
// The seeded random player: it plays a level through what a player's hands
// do (the scripted input's mouse, buttons, keys and clicks on the controls
// shown), never through calls into the entities. Its moves are drawn from
// its own generator (not the game's), looking at what the game shows: the
// entities in play to click on or near, the buttons of the dialogs shown
// and the game's shortcut keys. Build, extend and delete rooms, place,
// move, turn and sell objects, link traps, hire and dismiss minions, orders,
// tags, henchman abilities, the screens, the game speed, quick save and
// quick load are all reached that way: a right click opens the context
// menus whose buttons the next moves may press, a drag paints a room plan,
// the shortcuts open the screens and use the abilities.
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

class TEntity;
class TEntRoom;
class TVector3;

namespace playcheck {

// One scripted-input action ("button 0 down", "click Forward", ...) at a
// frame counted from the level's first frame in play.
struct TMoveLine {
    int mFrame = 0;
    std::string mAction;
};

class TRandomPlayer {
public:
    // `frames`: the run's length, which puts off the island transfer to its
    // last quarter.
    explicit TRandomPlayer(uint32_t seed, int frames = 0)
        : mRandom(seed), mTransferFrom(frames * 3 / 4 > kTransferFrom ? frames * 3 / 4 : kTransferFrom) {}

    // The lines of the next move, starting at frame `first`; it lasts at
    // most kLongestMove frames.
    std::vector<TMoveLine> DrawMove(int first);
    // Frames to wait before the move after.
    int DrawPause() { return Below(6) + 1; }
    // Whether the run is writing a continuation branch now.
    void SetBranchOpen(bool open) { mBranchOpen = open; }
    // Whether a tutorial level is in play.
    static bool InTutorial();

    static constexpr int kLongestMove = 14;
    // The earliest frame from which the island transfer may be drawn.
    static constexpr int kTransferFrom = 1500;

private:
    int Below(int n) { return n > 0 ? int(mRandom() % uint32_t(n)) : 0; }
    void ClickEntity(int first, int button, std::vector<TMoveLine>& out);
    void ClickGround(int first, bool drag, std::vector<TMoveLine>& out);
    bool ClickControl(int first, std::vector<TMoveLine>& out);
    void PressKey(int first, std::vector<TMoveLine>& out);
    void UseAbility(int first, std::vector<TMoveLine>& out);
    void TurnCamera(int first, std::vector<TMoveLine>& out);
    // Aimed moves: what random clicks rarely start.
    void AimedMove(int first, std::vector<TMoveLine>& out);
    // Escape pressed while a screen, a menu or a mode hides the world.
    void BackToWorld(int first, std::vector<TMoveLine>& out);
    void CallAgents(int first, std::vector<TMoveLine>& out);
    void AimAbility(int first, std::vector<TMoveLine>& out);
    void SellInUse(int first, std::vector<TMoveLine>& out);
    void SelectAndDelete(int first, const TEntity* thing, std::vector<TMoveLine>& out);
    void SendToSensor(int first, std::vector<TMoveLine>& out);
    void MenuUnderCharacter(int first, std::vector<TMoveLine>& out);
    void SendAbroad(int first, std::vector<TMoveLine>& out);
    void SendSomeAbroad(int first, std::vector<TMoveLine>& out);
    void OpenWorldMap(int first, std::vector<TMoveLine>& out);
    // The orders a player gives through a context menu and a mover.
    void ContextOrder(int first, std::vector<TMoveLine>& out);
    void DeleteOccupiedRoom(int first, std::vector<TMoveLine>& out);
    bool DealWithPrisoner(int first, std::vector<TMoveLine>& out, bool kill = false);
    // The menu of a cell or device holding a prisoner opened (its near
    // corner clicked); its buttons are the next lines' at first + 9.
    void PrisonerMenu(int first, const TEntity* holder, std::vector<TMoveLine>& out);
    bool SendBodyBag(int first, std::vector<TMoveLine>& out);
    // Whether one of the player's freezer racks holds a bag to take off.
    static bool IsBodyBagStored();
    // Another side's agent tagged from his menu (capture, kill, weaken).
    bool TagAgent(int first, std::vector<TMoveLine>& out);
    static bool IsTagWanted();
    static void TagScenes(std::vector<std::string>& scenes);
    bool MoveThing(int first, int32_t type, std::vector<TMoveLine>& out);
    TEntity* ThingToMove(int32_t type);
    static std::string NearCorner(const TEntity* entity);
    bool TransferIsland(int first, std::vector<TMoveLine>& out);
    bool HasTransferBegun();
    void LeaveTutorial(int first, std::vector<TMoveLine>& out);
    // Aimed at the moments a holder changes under what it holds.
    bool SellDepot(int first, std::vector<TMoveLine>& out);
    static bool IsMissionDepotForSale();
    static bool IsMissionWanted();
    bool DeleteCrowdedRoom(int first, std::vector<TMoveLine>& out);
    bool EmptyOrFillRack(int first, std::vector<TMoveLine>& out);
    bool PlaceFromMenu(int first, std::vector<TMoveLine>& out);
    void PlaceChosenItem(int first, std::vector<TMoveLine>& out);
    bool DestroyWhileBuilt(int first, std::vector<TMoveLine>& out);
    bool LinkDevices(int first, std::vector<TMoveLine>& out);
    // Aimed at what runs on once started: a henchman's ability, on a target
    // that fits it where it asks for one, a prisoner sent to torture.
    bool UseTrainedAbility(int first, std::vector<TMoveLine>& out, bool unusedOnly = false);
    bool SendToTorture(int first, std::vector<TMoveLine>& out);
    bool AssaultArmed(int first, std::vector<TMoveLine>& out);
    // A super agent whose ability has not been at work yet, landed alone
    // where it fits (at most kSuperAgentLandings times each a run).
    bool SuperAgentWhereAbilityFits(int first, std::vector<TMoveLine>& out);
    // A group of agents brought in through a spawn point of a kind none has
    // arrived by yet (at most kSpawnKindCalls times each a run).
    bool ComeAshore(int first, std::vector<TMoveLine>& out);
    // Agents landed on a sensor linked to a trap, which they set off.
    bool AgentsOntoSensor(int first, std::vector<TMoveLine>& out);
    static void AbilityScenes(std::vector<std::string>& scenes);
    // A spawn point's transport letting passengers off, or taking on those
    // who leave, by its kind: "arrival:<spawn type>", "departure:<spawn type>".
    static void ArrivalScenes(std::vector<std::string>& scenes);
    // Aimed at things changing place: agents landed beside a crawl-space
    // hatch, an object moved through its menu (one in use or awaiting its
    // crate as often as not), a room deleted round a character and a crate.
    bool CrawlAtHatch(int first, std::vector<TMoveLine>& out);
    bool MovePlacedObject(int first, std::vector<TMoveLine>& out);
    bool DeleteRoomWithOccupants(int first, std::vector<TMoveLine>& out);
    static void PlacingScenes(std::vector<std::string>& scenes);
    // Aimed at what the game carries on by itself: a lock-up cell's prisoner
    // shot by an armed guard, minions lost abroad to an agency's hunt, the
    // world map opened to replay their losses.
    static bool IsLockUpKillWanted();
    bool KillInLockUp(int first, std::vector<TMoveLine>& out);
    bool SendToHunt(int first, std::vector<TMoveLine>& out);
    static bool AreLossesWaiting();
    void AbroadScenes(std::vector<std::string>& scenes);
    // Nothing but the world shown: no screen, menu or mode over it.
    static bool IsWorldShown();
    // The world shown, or a targeting mode over it (a minion's or an
    // ability's): Tab ends that mode as it selects a henchman.
    static bool IsWorldTargeted();
    bool OpenRoomMenu(int first, const TEntRoom* room, std::vector<TMoveLine>& out);
    bool DeleteRoom(int first, const TEntRoom* room, std::vector<TMoveLine>& out);
    static void Press(int frame, const std::string& at, int button, std::vector<TMoveLine>& out);
    void RightClickEntity(int first, uint32_t id, std::vector<TMoveLine>& out);
    void ClickNear(int first, const TVector3& at, int button, std::vector<TMoveLine>& out);
    // Prints "scene <frame> <kind>" the first time a scene is under way.
    void NoteScenes(int frame);
    // The scenes of holders changing under what they hold.
    static void HolderScenes(std::vector<std::string>& scenes);
    // Prints "order <frame> started <kind> <name> <id>, subject <entity>" as
    // a minion takes up one of the first few orders of each watched kind,
    // and "order <frame> ended <kind> <id>, subject <entity> <state>" as it
    // goes (the subject dead or alive, an object's status, where an item
    // lies, or gone).
    void NoteOrders(int frame);
    // Prints "ability <frame> started <order id> henchman <id>: <name>" as a
    // henchman's ability order is first seen, "ability <frame> ended <order
    // id> after <n> frames" as it goes, and "ability <frame> under way <order
    // id> after <n> frames, <s> s: <name>; <state>" once when it is still
    // there kAbilityLongUnderWay seconds of the game's time on; and, at the draw after an ability
    // move, "ability <frame> used <index> henchman <id>" when its slot was
    // spent or "ability <frame> unused <index> henchman <id>" when not (a
    // misfit target, one gone before the click, or input gone astray).
    void NoteAbilities(int frame);
    void MissionScenes(std::vector<std::string>& scenes);
    // Aimed at what a level's rules bring: a box and a message over the
    // open message history, the hotel or the cave falling in while in use.
    bool HistoryUnderBox(int first, std::vector<TMoveLine>& out);
    bool CollapseInUse(int first, std::vector<TMoveLine>& out);
    static bool IsDepotToBurn();
    static void BurnGatheringDepot(int first, std::vector<TMoveLine>& out);
    void RuleScenes(std::vector<std::string>& scenes);
    void CaveScenes(std::vector<std::string>& scenes);
    // Aimed at thieves: a thief carrying his swag bag tagged early; a
    // worker of the player's tagged to be weakened by a spin doctor, and
    // his tag taken off once his loyalty is gone.
    static bool IsThiefMoveWanted();
    bool ThiefMove(int first, std::vector<TMoveLine>& out);
    bool TagThief(int first, std::vector<TMoveLine>& out);
    bool WeakenWorker(int first, std::vector<TMoveLine>& out);
    void TagFromMenu(int first, const TEntity* character, int tag, std::vector<TMoveLine>& out);
    static void TheftScenes(std::vector<std::string>& scenes);
    // Prints the gold bars minions on the theft order take and how they go,
    // and how thieves' swag bags go.
    void NoteThefts(int frame);

    std::mt19937 mRandom;
    bool mMenuOpened = false; // the last move was a right click
    std::vector<std::string> mScenesSeen;
    static constexpr int kOrdersNotedOfAKind = 4;
    // Order ID -> its kind and subject, while it lasts.
    std::map<int32_t, std::pair<int32_t, uint32_t>> mWatchedOrders;
    std::map<int32_t, int> mOrderKindsTaken; // orders of each kind noted
    // A minute of the game's time: it stands still while the game is
    // paused (a screen, the player's pause), which many frames of a run are.
    static constexpr double kAbilityLongUnderWay = 60.0;
    struct TAbilitySeen {
        int mFrame;      // first seen
        double mSeconds; // the game's time then
        bool mReported;  // as long under way
    };
    std::map<int32_t, TAbilitySeen> mAbilityOrders; // by order ID
    std::map<int32_t, int> mAbilityUses;            // ability index -> uses drawn
    static constexpr int kSuperAgentLandings = 2;
    std::map<uint32_t, int> mSuperAgentLandings; // description -> landings drawn
    static constexpr int kSpawnKindCalls = 2;
    std::map<int32_t, int> mSpawnKindCalls; // spawn type -> calls drawn
    // The ability the last ability move used: henchman ID, slot, index.
    uint32_t mDrawnHenchman = 0;
    int32_t mDrawnSlot = 0, mDrawnAbility = -1;
    // Where the item of a furnishing menu opened by the last move goes.
    std::vector<std::pair<float, float>> mPlaceAt;
    int mPlaceWaits = 0;
    bool mGaveAll = false;
    // The frame from which the island transfer is drawn: it carries the
    // base away from what the rest of the run would play with.
    int mTransferFrom;
    bool mTransferBegun = false;
    // The spawn point a world-map mission held minions at at the last draw.
    uint32_t mMissionSpawn = 0;
    // The rocket cave's structures ordered at the last draw.
    size_t mCaveOrdered = 0;
    // The hotel with guests and the cave with slaves at the last draw.
    uint32_t mHotelWithGuests = 0;
    uint32_t mCaveWithSlaves = 0;
    bool mBranchOpen = false;
    // Each entity creator's timer at the last draw: it starts again from
    // the interval as the creator makes an entity.
    std::map<uint32_t, float> mCreatorTimers;
    // Minion ID -> the stolen gold bar he carries; agent ID -> his swag bag.
    std::map<uint32_t, uint32_t> mStolenBars;
    std::map<uint32_t, uint32_t> mSwagBags;
};

// With aimed moves on, about one move in five is drawn among those that
// start what a base's life is made of: agent groups of each purpose and
// super agents called in at the traps and rooms (the console's Add, landing
// them there, and SuperAgentCall), a henchman's ability used on an agent, an object in use
// sold, a minion sent onto a sensor, the menu of the ground under a
// character, a minion sent abroad (the console's WorldDomRequestMinion; half
// the time one the world's rolls may lose, to a region an agency hunts in),
// the world map's screen opened and its buttons clicked, and the orders of
// the context menus: a room deleted with a character in it, a prisoner
// killed or sent on, a body bag taken from its rack, an item or an object
// moved, the island transfer (evacuation and the carrying of its objects);
// and, with nothing but the world shown, a depot sold while a purchase or a
// mission waits on it, the most crowded room deleted, a freezer rack
// emptied or filled (a prisoner killed), an object placed from a room's
// furnishing menu, an object destroyed while it is being built, a
// henchman's ability used (on an agent, another henchman or the ground
// where it asks for a target),
// a prisoner sent from his cell to torture, an assault group landed beside
// an armed character, agents landed on a sensor linked to a trap; the
// message history opened and a rule started that brings a box and a
// message over it; a rule that destroys the hotel while guests stay
// inside, or the rocket cave while slaves work down in it; a search
// group landed beside a crawl-space hatch, one of the player's objects moved
// through its menu, a room deleted round a character and a crate, and
// another side's agent tagged (to be captured, killed or weakened); a
// lock-up cell's prisoner killed, the world map opened while losses abroad
// wait to be replayed. The word to kill a lock-up cell's prisoner and a
// body bag taken off a freezer rack (to the ground beside it, or into an
// object that takes it) are drawn apart from that share too, one move in
// four while there is one, as an ability none has used yet is; so are the
// thief moves, one move in six while there is a thief to go after (a thief
// carrying his bag with no tag tagged, a worker tagged to be
// weakened and his tag taken off once his loyalty is gone). The island
// transfer comes only in a run's last
// quarter, and not before frame kTransferFrom. One of the moves over the world drawn while a screen, a
// menu or a mode hides it presses Escape instead (BackToWorld).
// Off by default: the short play checks play as they did. With them on, the
// player also prints "scene <frame> <kind>" the first time a scene is under
// way as it draws a move (a trap of a kind attacking, a torture, a prisoner
// brought to a cell, an object of a kind in use, an execution, a lost
// minion's figure, an entity creator at work), where playcheck.sh opens
// further continuation branches.
void SetAimedMoves(bool on);

// The names of the buttons a player could press now: those of the shown,
// enabled buttons of the shown dialogs, in the controller's order, less
// those that leave the game (quit, a new game) or delete saved games.
std::vector<std::string> ShownButtonNames();

} // namespace playcheck

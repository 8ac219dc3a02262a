#pragma once
// One run of the game for the play checks, in this process, on a data tree
// (its bin/, Resource/ and dynamicresources/ folders), on the fixed step of
// the island generator's runs (tools/IslandGen), so that the same seed and
// moves play the same game.
//
// A play run starts a level and plays it for a number of frames with the
// random player's moves (or replays moves written before). At each branch
// frame it saves through the game's save request, sets the game's and the
// effects' random generators to one state and writes a digest of every
// frame after (PlayDigest.h), and the moves made, for the next frames.
//
// A load run is the other branch: it starts at the main menu, loads a save
// from the load screen as a player would, sets the generators to the same
// state and replays the branch's moves, writing its own digest.
#include <cstdint>
#include <string>
#include <vector>

namespace playcheck {

struct TRunOptions {
    std::string mDataDir;
    std::string mLevel;    // the level a play run starts
    std::string mLoadSave; // the save a load run loads (no level then)
    uint32_t mSeed = 1;
    int mFrames = 1000; // frames in play (a load run: after the load)
    std::vector<int> mBranchAt;
    int mBranchFrames = 200;
    std::string mMovesIn;  // moves to replay instead of drawing them
    std::string mMovesOut; // where the moves made are written
    std::string mOut;      // prefix of a play run's branch files; a load run's digest
    // The branches are scene branches, whose saves have names of their own.
    bool mSceneBranches = false;
};

struct TRunResult {
    int mPlayed = 0; // frames in play
    std::vector<std::string> mFaults;
    std::vector<std::string> mBreaches; // the invariants broken (Invariants.h), as reported
    std::string mError;                 // the run did not get into play, or a branch could not be saved
    std::string mNote; // a branch point the game was right to refuse (its avatar dead), or no move was left to reach
};

TRunResult RunGame(const TRunOptions& options);

// Why the interface holds a branch point back ("" when it does not): a
// box, a tutorial's question or box, or a tutorial's cursor, none of which
// a save keeps, stands open.
std::string WhyInterfaceHoldsBranch();

// The names a play run gives its branch files: the save (in the game's
// save folder), the digest and the branch's moves. A scene branch's save
// is named apart from the fixed branch of the same number
// (PlayCheck_<level>_<seed>_scene_<i>), so that replaying one leaves the
// other's save alone.
std::string BranchSaveName(const std::string& level, uint32_t seed, size_t branch, bool scene = false);
std::string BranchFile(const std::string& prefix, size_t branch, const char* kind);

// A move of the saved branch as its load can play it: a point at an entity
// the load does not keep under its ID (a wall or room it makes afresh, an
// entity made since the branch point, firstNewID on) becomes a point at the
// place the scripted input aims at for it, through the world-map table's
// camera while the table is shown. A point at an ID no entity has becomes
// nothing (empty): the load may have given that ID to another entity. Other
// moves are kept.
std::string PortableMove(const std::string& move, uint32_t firstNewID);

// Makes the save folder as a player finds it who has just started or
// loaded the layout: no quick or auto saves, the layout the newest file,
// dated a little in the past so that any save written after it is newer.
void FreshenSaveFolder(const std::string& layout);

// The seed both branches give the game's and the effects' generators at
// a branch point.
void HoldRandomGenerators(uint32_t seed);
// The effects' generator again at each frame of a branch (the frame's
// number from the branch point mixed into the seed).
void HoldEffectsRandom(uint32_t seed, int frame);
// What a loaded game starts afresh by the design of a load, and what holds
// no state of play (the README's play-check section lists each): the minion
// orders' round robin (the group counter at 0, no gathering open), the
// next entity ID (at a round number), the default rooms, the tag icons, the
// agents' idle actions and the characters' idle and greeting timers among them.
// Every agent's actions but its running one made afresh, as a load makes
// them (part of RestartUnsavedRounds).
void RenewIdleAgentActions();
void RestartUnsavedRounds();
// The saved branch's message bar as its load builds it: the welcome posted
// as the load's in-game interface posts it, and the bar live over the same
// history, brought to rest by the frames of the loading screen.
void BuildMessageBarAsLoaded();
// The saved branch's sensors with their shapes placed again, as a load
// places them once its entities are in.
void PlaceSensorShapesAsLoaded();
// Both branches put the grid's bucket cells in one order (see PlayRun.cpp).
void HoldBucketOrder();
// Both branches put the models of the level's scene, which the cursor pick
// walks, in one order (see PlayRun.cpp).
void HoldSceneOrder();
// The rooms' deletion looks as a load has them: those the save makes again
// start afresh, the others end at once (see PlayRun.cpp).
void RestartRoomDeletionLooksAsLoaded();
// The world-map table as the load's in-game interface builds it: every
// display switch on and the camera resting over the whole world.
void AlignWorldMapTableAsLoaded();
// The list of all characters in the order a load of the saved branch makes
// them (the order its save writes them), those the save leaves out last.
void RelistCharactersAsLoaded();

} // namespace playcheck

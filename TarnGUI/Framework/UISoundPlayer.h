#pragma once
// TUISoundPlayer: what the controls need of the sound-effect manager to play
// their interface sounds: the effect registered under an ID, playing it, and
// the stack of sound worlds that an interface sound is played outside of.
//
// The controls reach the manager only through the player installed here;
// with none installed every control is silent (no effect is found, nothing
// plays). The program installs one that forwards to its sound-effect
// manager; tests install one that records what was asked.
#include <cstdint>

class TSfxProperties;
class TSoundWorlds;

class TUISoundPlayer {
public:
    virtual ~TUISoundPlayer() = default;

    // The effect registered under exactly that ID (a name's StrToID), or null.
    virtual TSfxProperties* GetBestProperties(uint32_t id) = 0;
    // Plays the effect at the current world's listener at volume 1; its tag.
    virtual uint32_t Play(TSfxProperties* properties) = 0;
    virtual TSoundWorlds& GetSoundWorlds() = 0;

    // The installed player, or null. The player is not owned.
    static TUISoundPlayer* Get() { return sPlayer; }
    static void Set(TUISoundPlayer* player) { sPlayer = player; }

private:
    static TUISoundPlayer* sPlayer;
};

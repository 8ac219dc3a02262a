#pragma once
// TTrapBehaviour: what gives a trap its kind. The trap owns one, made by
// CreateTrapBehaviour from the description's TrapType, drives it through
// the phase cycle and asks it which tiles are dangerous and which its
// attack reaches. The base runs the common grab-and-attack cycle: find the
// characters on the attack tiles, filter them (CanAttack), grab them
// (holding them with their own behaviour off), damage them and let them go.
//
// Each entry of Grabbed and Attacked holds one reference on its character.
// Record lines (inside the trap's "Impl" block): "Grabbed=<id>" lines,
// "Attacked=<id>" lines, "NextOngoingAttack=".
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <vector>

class TAsciiInFilter;
class TAsciiOutFilter;
class TEntCharacter;
class TEntItem;
class TEntTrap;
class TEntTrapDescription;
class TGridTile;

typedef std::vector<TGridTile*> TTileList;

class TTrapBehaviour : public TBaseAllocator {
public:
    explicit TTrapBehaviour(TEntTrap* trap) : mTrap(trap) {}
    TTrapBehaviour(const TTrapBehaviour&) = delete;
    TTrapBehaviour& operator=(const TTrapBehaviour&) = delete;

    // Virtual operations, in slot order.
    virtual ~TTrapBehaviour();
    virtual void OnAddedToGame() {}
    virtual void Load(TAsciiInFilter& filter);
    virtual void Save(TAsciiOutFilter& filter);
    virtual void PostLoad();
    virtual void Attack();
    virtual void EndAttack();
    virtual void OnPhaseChanged(int32_t) {}
    virtual void Update();
    virtual void OnItemReceived(TEntItem*) {}
    virtual void RefreshAppearance() {}
    virtual bool IsDangerous() = 0;
    virtual void GetAttackTiles(TTileList& tiles) = 0;
    virtual void GetDangerTiles(TTileList& tiles) = 0;
    virtual float GetDropDuration() { return 0.0f; }
    virtual int32_t GetCapturePriority() { return 2; }
    virtual bool CanTakeFromEqualPriority() { return true; }
    virtual bool HasOngoingAttack() { return false; }
    virtual bool ReleasesIdleVictims() { return true; }
    virtual uint32_t GetVictimAnimation() { return 0; }
    virtual bool CanBeEntered() { return true; }
    virtual bool IsPhaseTimerRunning() { return true; }
    virtual void Grab(TEntCharacter* character, bool putAwayItems);
    virtual void Release(TEntCharacter* character, bool removeFromGrabbed);

    bool CanAttack(TEntCharacter* character);
    // Moves a character by distance along direction; true while it stays
    // within TrapRange. A wall, blocked tile or shut door in the way hurts it
    // and ends the push.
    bool PushCharacter(TEntCharacter* character, const TVector3& direction, float distance, uint32_t animation);
    uint32_t GetMovementAnimation() const;

    TEntTrap* GetTrap() const { return mTrap; }
    const TEntTrapDescription* GetDescription() const;
    const std::vector<TEntCharacter*>& GetGrabbed() const { return mGrabbed; }
    const std::vector<TEntCharacter*>& GetAttacked() const { return mAttacked; }
    float GetNextOngoingAttack() const { return mNextOngoingAttack; }
    bool IsGrabbed(const TEntCharacter* character) const;
    bool WasAttacked(const TEntCharacter* character) const;

protected:
    // The shared forms the kinds pick from.
    bool IsPhaseDangerous() const;
    void GetFootprintTiles(TTileList& tiles) const;
    // The length of the trap model's "drop" animation.
    float GetModelDropDuration() const;
    // The square of tiles of the given half-size around the trap's tile,
    // clamped to the grid.
    void GetSquareTiles(TTileList& tiles, int32_t halfSize) const;
    // Queues the base victim reaction: the victim animation (when conscious)
    // and the trap's damage.
    void QueueVictimDamage(TEntCharacter* character);
    // The trap stops its animations; Drop plays "drop" (hold), Attack
    // "attack" (loop), WindDown "wind_down" (hold).
    void PlayPhaseAnimation(int32_t phase);
    // Appends the character with a reference taken to the list.
    static void Hold(std::vector<TEntCharacter*>& list, TEntCharacter* character);
    // Releases every grabbed character, last first.
    void ReleaseAllGrabbed();
    // The characters in the entity buckets under the tiles' centres, each once.
    static void FindCharactersOnTiles(const TTileList& tiles, std::vector<TEntCharacter*>& out);

    TEntTrap* mTrap;
    std::vector<TEntCharacter*> mGrabbed;  // counted
    std::vector<TEntCharacter*> mAttacked; // counted
    float mNextOngoingAttack = 0.0f;
    // IDs read by Load, resolved in PostLoad.
    std::vector<uint32_t> mLoadedGrabbed;
    std::vector<uint32_t> mLoadedAttacked;
};

// A new behaviour of the description's TrapType bound to the trap; null
// when TrapType is outside 0..11.
TTrapBehaviour* CreateTrapBehaviour(const TEntTrapDescription* description, TEntTrap* trap);

// An animation ID by name (TResource::StrToID), for the trap kinds.
uint32_t TrapAnimID(const char* name);

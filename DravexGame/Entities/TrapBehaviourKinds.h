#pragma once
// The twelve trap kinds on the TTrapBehaviour base, one per TrapType.
#include "DravexGame/Entities/TrapBehaviour.h"

#include <cstdint>
#include <vector>

class TEntity;
class TGridTile;
class TGameSFXInterface;
class TSFXLightning;
class TShadowedModelClump;
class TAnimationModel;
class TEntityElementClump;
class TTwoStageSprite;

// What an agent earns for the trap-combo count it reached: 100 per trap
// after the first, at most 500.
int32_t TrapComboPayment(int32_t comboCount);
// The length of an animation of the entity's model; fallback without one.
float ModelAnimationDuration(const TEntity* entity, uint32_t animationID, float fallback);

// --- Pits: swallow up to three characters and give them back later ---

class TPitTrapBehaviour : public TTrapBehaviour {
public:
    static constexpr size_t kMaxEaten = 3;
    using TTrapBehaviour::TTrapBehaviour;
    // Those still in the pit come back into the game and the world.
    ~TPitTrapBehaviour() override;
    void Load(TAsciiInFilter& filter) override;
    void Save(TAsciiOutFilter& filter) override;
    void PostLoad() override;
    void Attack() override;
    void EndAttack() override;
    bool IsDangerous() override;
    void GetAttackTiles(TTileList& tiles) override { GetFootprintTiles(tiles); }
    void GetDangerTiles(TTileList& tiles) override { GetFootprintTiles(tiles); }
    int32_t GetCapturePriority() override;
    bool HasOngoingAttack() override { return true; }
    bool ReleasesIdleVictims() override { return false; }
    bool CanBeEntered() override;
    bool IsPhaseTimerRunning() override;
    void Release(TEntCharacter* character, bool removeFromGrabbed) override;
    void PlayTrapAnimation(uint32_t animation, uint32_t flags);
    const std::vector<TEntCharacter*>& GetEaten() const { return mEaten; }

protected:
    // Takes the last eaten character off the list and puts it back in the world.
    TEntCharacter* BringBackLastEaten();
    bool IsOpeningOrClosing() const;

    std::vector<TEntCharacter*> mEaten; // not counted: they are in Grabbed too
    std::vector<uint32_t> mLoadedEaten;
};

class TFirePitBehaviour : public TPitTrapBehaviour {
public:
    using TPitTrapBehaviour::TPitTrapBehaviour;
    ~TFirePitBehaviour() override;
    void Update() override;
    bool IsDangerous() override;
    // The count-down to the next throw and the flame's fade go with the
    // record: a loaded pit throws its victims out and closes when the saved
    // one would. A record without them reads the values of a new pit.
    void Load(TAsciiInFilter& filter) override;
    void Save(TAsciiOutFilter& filter) override;

private:
    void Eject(TEntCharacter* character);
    float mFlameTimer = 3.0f;
    TGameSFXInterface* mFlame = nullptr; // counted
    float mFlameFade = 1.0f;
};

class TPitPunisherBehaviour : public TPitTrapBehaviour {
public:
    // The creature that rises from the pit.
    static constexpr uint32_t kPunisherDescriptionID = 17211;
    using TPitTrapBehaviour::TPitTrapBehaviour;
    ~TPitPunisherBehaviour() override;
    void OnAddedToGame() override;
    void Load(TAsciiInFilter& filter) override;
    void Save(TAsciiOutFilter& filter) override;
    void PostLoad() override;
    void Update() override;
    void Release(TEntCharacter* character, bool removeFromGrabbed) override;
    float ChooseSpitDirection();
    // The creature is out while its model stands in the 3D world.
    bool IsPunisherOut() const;
    TEntityElementClump* GetPunisher() const { return mPunisher; }
    bool IsCreaturePlaying(const char* name) const;
    TVector3 GetMouthPosition() const;

private:
    TAnimationModel* CreatureModelFor(uint32_t animation) const;
    void PlayCreature(const char* name);
    bool HasCreatureFinished(const char* name) const;
    float CreatureDuration(const char* name) const;
    void PlaceCreature(float angle);
    void ShowCreature();
    void ReadCreatureAnimation();

    // The bounds a saved count-down and angle are read within: the count-down
    // runs from an animation's length plus five seconds to a turn's length
    // below zero, and the angles are headings.
    static constexpr float kMaxSavedSpitTimer = 1000.0f;
    static constexpr float kMaxSavedAngle = 4.0f * 3.14159265f;

    std::vector<TEntCharacter*> mFlung;
    std::vector<uint32_t> mLoadedFlung;
    TEntityElementClump* mPunisher = nullptr; // owned
    uint32_t mCreatureAnimation = 0;          // what it was last told to play
    float mSpitTimer = 5.0f;
    float mTargetAngle = 0.0f;
    float mCurrentAngle = 0.0f;
    // The creature's animation a load read (an index of the record's names),
    // -1 when the record had none.
    int32_t mLoadedCreature = -1;
};

// --- Gas cage ---

class TGasCageBehaviour : public TTrapBehaviour {
public:
    // The cage model's description.
    static constexpr uint32_t kCageDescriptionID = 17202;
    using TTrapBehaviour::TTrapBehaviour;
    ~TGasCageBehaviour() override;
    void OnAddedToGame() override;
    void OnPhaseChanged(int32_t phase) override;
    void Update() override;
    // Keeps the trap's own model without a shadow: the cage casts it.
    void RefreshAppearance() override;
    bool IsDangerous() override { return IsPhaseDangerous(); }
    void GetAttackTiles(TTileList& tiles) override { GetFootprintTiles(tiles); }
    void GetDangerTiles(TTileList& tiles) override { GetFootprintTiles(tiles); }
    float GetDropDuration() override { return GetModelDropDuration(); }
    uint32_t GetVictimAnimation() override { return TrapAnimID("choking"); }
    void ReleaseGas();
    // The effect type of a GasEffect, or null past the table.
    static const char* GasEffectType(int32_t gasEffect);

    // The cage over the trap; null before the trap joins the game.
    TShadowedModelClump* GetCage() const { return mCage; }
    TGameSFXInterface* GetGasEmitter(int32_t slot) const { return mGasEmitters[slot]; }

private:
    void EndGas();
    TGameSFXInterface* mGasEmitters[2] = {nullptr, nullptr}; // counted
    TShadowedModelClump* mCage = nullptr;                    // owned
};

// --- Stream traps: the wind machine and the fire jet ---

class TStreamTrapBehaviour : public TTrapBehaviour {
public:
    explicit TStreamTrapBehaviour(TEntTrap* trap);
    bool IsDangerous() override;
    void GetDangerTiles(TTileList& tiles) override;
    float GetDropDuration() override { return GetModelDropDuration(); }
    int32_t GetCapturePriority() override { return 0; }
    bool HasOngoingAttack() override { return true; }
    bool ReleasesIdleVictims() override { return false; }
    uint32_t GetVictimAnimation() override;
    // After the base lines, one "Blown" line a character being blown, so
    // that a loaded machine blows on whom it blew.
    void Load(TAsciiInFilter& filter) override;
    void Save(TAsciiOutFilter& filter) override;
    void PostLoad() override;
    void Release(TEntCharacter* character, bool removeFromGrabbed) override;
    void Update() override;
    void ComputeStreamTiles(TTileList& tiles);
    float GetStreamLength() const { return mStreamLength; }
    const TTileList& GetStreamTiles() const { return mStreamTiles; }
    // The jitter a character always gets (from the machines' own generator,
    // re-seeded with its entity ID).
    static float CharacterJitter(uint32_t entityID);

protected:
    TTileList mStreamTiles;
    std::vector<TEntCharacter*> mBlown; // each one also grabbed, which holds it
    std::vector<uint32_t> mLoadedBlown;
    float mRange;
    float mStreamLength;
};

class TWindMachineBehaviour : public TStreamTrapBehaviour {
public:
    using TStreamTrapBehaviour::TStreamTrapBehaviour;
    ~TWindMachineBehaviour() override;
    void OnAddedToGame() override;
    void Attack() override;
    void OnPhaseChanged(int32_t phase) override;
    void Update() override;
    void GetAttackTiles(TTileList& tiles) override { ComputeStreamTiles(tiles); }
    float GetIntensity() const { return mIntensity; }
    TTwoStageSprite* GetGlowSprite() const { return mGlow; }
    TTwoStageSprite* GetStreamSprite() const { return mStream; }

private:
    void ShowSprites(bool on);
    TTwoStageSprite* mGlow = nullptr;   // owned; none for description 17220
    TTwoStageSprite* mStream = nullptr; // owned
    float mIntensity = 0.0f;
};

class TFireJetMachineBehaviour : public TStreamTrapBehaviour {
public:
    using TStreamTrapBehaviour::TStreamTrapBehaviour;
    ~TFireJetMachineBehaviour() override;
    void Attack() override;
    void OnPhaseChanged(int32_t phase) override;
    void GetAttackTiles(TTileList& tiles) override;

private:
    TGameSFXInterface* mFlames[2] = {nullptr, nullptr}; // counted
};

// --- Monkey in a box ---

class TMonkeyInnaBoxBehaviour : public TTrapBehaviour {
public:
    using TTrapBehaviour::TTrapBehaviour;
    ~TMonkeyInnaBoxBehaviour() override;
    void OnAddedToGame() override;
    void Load(TAsciiInFilter& filter) override;
    void Save(TAsciiOutFilter& filter) override;
    void PostLoad() override;
    void Attack() override {}
    void OnPhaseChanged(int32_t phase) override;
    void Update() override;
    bool IsDangerous() override { return IsPhaseDangerous(); }
    void GetAttackTiles(TTileList& tiles) override { GetSquareTiles(tiles, 2); }
    void GetDangerTiles(TTileList& tiles) override { GetFootprintTiles(tiles); }
    float GetDropDuration() override;
    int32_t GetCapturePriority() override { return 1; }
    bool CanTakeFromEqualPriority() override { return false; }
    uint32_t GetVictimAnimation() override;
    bool IsPhaseTimerRunning() override;
    // Out of the world while the box is a blueprint; else sitting on the
    // box's "pos_dummy_monkeyin" hotspot.
    void RefreshAppearance() override;
    // The monkey box's victim filter.
    bool AcceptsVictim(TEntCharacter* character);
    TEntCharacter* GetMonkey() const { return mMonkey; }
    // The victim: the monkey's static target.
    TEntCharacter* GetVictim() const;
    int32_t GetState() const { return mState; }
    // Where the monkey sits in the box and how it faces there (the trap's own
    // placement when no box description had the hotspot).
    TVector3 GetSeatPosition() const;
    TVector3 GetSeatDirection() const;
    bool IsMonkeyInSeat() const;

private:
    void Harass(TEntCharacter* victim);
    void ReturnToSeat();

    TEntCharacter* mMonkey = nullptr; // counted
    uint32_t mLoadedMonkey = 0;
    int32_t mState = 0;
    bool mStateLoaded = false; // PostLoad ran: the phase entered next keeps the state
};

// --- Palm tree, danger tiles, pop-up ---

class TPalmTreeBehaviour : public TTrapBehaviour {
public:
    using TTrapBehaviour::TTrapBehaviour;
    void Attack() override;
    void OnPhaseChanged(int32_t phase) override;
    // Near the camera: a flat shadow under the tree in place of the model's.
    void Update() override;
    void RefreshAppearance() override;
    bool IsDangerous() override { return true; }
    void GetAttackTiles(TTileList& tiles) override;
    void GetDangerTiles(TTileList& tiles) override { GetFootprintTiles(tiles); }
    float GetDropDuration() override { return GetModelDropDuration(); }
    uint32_t GetVictimAnimation() override { return TrapAnimID("choking"); }
};

class TDangerTilesBehaviour : public TTrapBehaviour {
public:
    using TTrapBehaviour::TTrapBehaviour;
    void Attack() override;
    void EndAttack() override;
    void OnPhaseChanged(int32_t phase) override;
    bool IsDangerous() override { return IsPhaseDangerous(); }
    void GetAttackTiles(TTileList& tiles) override { GetFootprintTiles(tiles); }
    void GetDangerTiles(TTileList& tiles) override { GetFootprintTiles(tiles); }
    float GetDropDuration() override { return 0.5f; }
    bool HasOngoingAttack() override { return true; }
    uint32_t GetVictimAnimation() override;
    void Grab(TEntCharacter* character, bool putAwayItems) override;
};

class TPopUpBehaviour : public TTrapBehaviour {
public:
    using TTrapBehaviour::TTrapBehaviour;
    void OnAddedToGame() override;
    void Attack() override;
    void OnPhaseChanged(int32_t phase) override;
    bool IsDangerous() override;
    void GetAttackTiles(TTileList& tiles) override { GetSquareTiles(tiles, 3); }
    void GetDangerTiles(TTileList& tiles) override { GetFootprintTiles(tiles); }
    float GetDropDuration() override { return 0.5f; }
    int32_t GetCapturePriority() override { return 1; }
    bool CanTakeFromEqualPriority() override { return false; }
};

// --- Do-not-press button, charge cannon, insect release ---

class TDoNotPressBehaviour : public TTrapBehaviour {
public:
    explicit TDoNotPressBehaviour(TEntTrap* trap);
    ~TDoNotPressBehaviour() override;
    void Load(TAsciiInFilter& filter) override;
    void Save(TAsciiOutFilter& filter) override;
    void Attack() override;
    void OnPhaseChanged(int32_t phase) override;
    void OnItemReceived(TEntItem* item) override;
    bool IsDangerous() override;
    void GetAttackTiles(TTileList& tiles) override;
    void GetDangerTiles(TTileList& tiles) override { GetFootprintTiles(tiles); }
    float GetDropDuration() override;
    int32_t GetCapturePriority() override { return 1; }
    bool CanTakeFromEqualPriority() override { return false; }
    bool HasOngoingAttack() override { return true; }
    uint32_t GetVictimAnimation() override { return mVictimAnimation; }
    bool IsPhaseTimerRunning() override;
    bool HasGrabbedThisAttackPhase() const { return mHasGrabbedThisAttackPhase; }
    // The tile the character stands on to press the button (the nearest
    // free one when that is solid), with the stand point and the point it
    // faces, from the model's stand hotspot; null without the hotspot.
    TGridTile* GetStandPosition(TEntCharacter* character, TVector3& stand, TVector3& face) const;

private:
    bool mHasGrabbedThisAttackPhase = false;
    uint32_t mVictimAnimation;
    uint32_t mLoopSound = 0;
};

class TChargeCannonBehaviour : public TTrapBehaviour {
public:
    using TTrapBehaviour::TTrapBehaviour;
    ~TChargeCannonBehaviour() override;
    void Load(TAsciiInFilter& filter) override;
    void Save(TAsciiOutFilter& filter) override;
    void PostLoad() override;
    void Attack() override;
    void OnPhaseChanged(int32_t phase) override;
    void Update() override;
    bool IsDangerous() override { return true; }
    void GetAttackTiles(TTileList& tiles) override;
    void GetDangerTiles(TTileList& tiles) override { GetFootprintTiles(tiles); }
    float GetDropDuration() override { return 0.5f; }
    bool IsPhaseTimerRunning() override { return mChargePhase == 0; }
    void Release(TEntCharacter* character, bool removeFromGrabbed) override;
    bool Jump();
    float GetChargeRange() const { return mChargeRange; }
    int32_t GetChargePhase() const { return mChargePhase; }
    TSFXLightning* GetLightning() const { return mLightning; }

private:
    void NewLightning();
    TVector3 mChargePosition{0.0f, 0.0f, 0.0f};
    float mChargeRange = 0.0f;
    float mTimeUntilNextJump = 0.0f;
    int32_t mChargePhase = 0;
    TSFXLightning* mLightning = nullptr; // counted
};

class TReleaseInsectBehaviour : public TTrapBehaviour {
public:
    using TTrapBehaviour::TTrapBehaviour;
    ~TReleaseInsectBehaviour() override;
    void Load(TAsciiInFilter& filter) override;
    void Save(TAsciiOutFilter& filter) override;
    void PostLoad() override;
    void Attack() override;
    void OnPhaseChanged(int32_t phase) override;
    bool IsDangerous() override { return false; }
    void GetAttackTiles(TTileList&) override {}
    void GetDangerTiles(TTileList&) override {}
    float GetDropDuration() override { return GetModelDropDuration(); }
    bool IsPhaseTimerRunning() override;
    TEntity* GetInsects() const { return mInsects; }

private:
    void SetInsects(TEntity* insects);
    TEntity* mInsects = nullptr; // counted
    uint32_t mLoadedInsects = 0;
};

#pragma once
// Area effects: scale changes for the characters around a source entity
// (furniture that cheers or unsettles, a torture that frightens onlookers,
// a henchman's lasting ability).
//
// TAreaEffectDefinition holds the settings; its owner (a description, an
// order) keeps it for as long as effects use it. TAreaEffect is the running
// effect, a game task that its owner creates with a definition and a source
// and keeps one reference to:
//   mEffect = new TAreaEffect(definition, source);
//   mEffect->AddRef();              // the task manager holds the other one
//   ...
//   mEffect->SetFinished();
//   mEffect->Release();
//
// A one-shot effect changes the scales of every character in the radius
// that wins a probability roll, once every Frequency seconds. A continuous
// effect changes the scales (and their maxima) of each character that comes
// into the radius and takes the change back when it leaves, turns inactive
// or the effect ends.
//
// Definition lines, matched by their leading word in any order:
//   Radius=4
//   Frequency=1.0
//   Probability=0.5
//   Continuous=true
//   ScaleEffect=Loyalty +5        (Health -10% for a percentage)
//   NumFilters=1                  (followed by the entity filter lines)
// A ScaleEffect whose scale name names no scale is reported and ignored.
//
// The running state is saved inside the owner's record:
//   TimeUntilNextProcess=0.5
//   SourcePosition=1,2,0
//   ContinuousEffect
//   CharacterID=42
//   ScaleModifier=Health,-10      (five lines, scales 0 to 4)
#include "DravexGame/System/GameTask.h"
#include "TarnBase/General/Error.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>
#include <vector>

class TAreaEffectFan;
class TAsciiInFilter;
class TAsciiOutFilter;
class TEntCharacter;
class TEntity;
class TEntityFilterCriterion;

constexpr int kAreaEffectScaleCount = 5;

struct TAreaScaleEffect {
    int32_t mScale;     // 0 .. 4
    float mAmount;      // positive raises, negative lowers
    bool mIsPercentage; // of the current value (one-shot) or the maximum (continuous)
};

class TAreaEffectDefinition : public TBaseAllocator {
public:
    TAreaEffectDefinition(bool continuous, float radius, float frequency);
    ~TAreaEffectDefinition();
    TAreaEffectDefinition(const TAreaEffectDefinition&) = delete;
    TAreaEffectDefinition& operator=(const TAreaEffectDefinition&) = delete;

    // Reads the definition lines after the owner's block line; the first
    // line it does not know is left for the owner.
    TError Load(TAsciiInFilter& filter);
    // Back to a definition as made with these values, at the same address:
    // the effects made from it read it while they run.
    void Reset(bool continuous, float radius, float frequency);
    void AddScaleEffect(const TAreaScaleEffect& effect) { mScaleEffects.push_back(effect); }
    // Whether a character passes every filter.
    bool Accepts(TEntity* character) const;

    // A "ScaleEffect" value ("Loyalty +5", "Health -10%"); false, effect
    // unchanged, when the scale name names no scale.
    static bool ParseScaleEffect(const char* value, TAreaScaleEffect& effect);

    TLibVector<TAreaScaleEffect> mScaleEffects;
    TLibVector<TEntityFilterCriterion*> mFilters; // owned
    float mRadius;
    float mFrequency;
    float mProbability = 1.0f;
    bool mContinuous;

private:
    void DeleteFilters();
};

// What a continuous effect has added to one character's scales.
struct TContinuousAreaEffect {
    float mAmounts[kAreaEffectScaleCount] = {};
    uint32_t mCharacterID = 0;
};

class TAreaEffect : public TGameTask {
    DECLARE_CLASS_ID(TAreaEffect)

public:
    // On the current game task manager, which holds the creating reference.
    // source may be null: the effect then stays at its SourcePosition.
    TAreaEffect(TAreaEffectDefinition* definition, TEntity* source);

    void Process() override;
    // The saved state, inside the owner's record after its header line.
    TError Load(TAsciiInFilter& filter);
    TError Save(TAsciiOutFilter& filter);

    const TVector3& GetSourcePosition() const { return mSourcePosition; }
    void SetSourcePosition(const TVector3& position) { mSourcePosition = position; }
    // Whether Load found a "SourcePosition" line in the record.
    bool HasLoadedSourcePosition() const { return mSourcePositionLoaded; }
    float GetTimeUntilNextProcess() const { return mTimeUntilNextProcess; }
    void SetTimeUntilNextProcess(float seconds) { mTimeUntilNextProcess = seconds; }
    const TLibVector<TContinuousAreaEffect*>& GetContinuousEffects() const { return mContinuous; }
    const TAreaEffectDefinition* GetDefinition() const { return mDefinition; }
    // Whether the radius visual is shown now.
    bool IsRadiusShown() const { return mFanShown; }
    TAreaEffectFan* GetFan() const { return mFan; }

protected:
    // Takes back every continuous change.
    ~TAreaEffect() override;

private:
    float CurrentRadius() const;
    void UpdateRadiusVisual(float radius);
    // Puts the fan into the scene's 3D objects or takes it out, on a change.
    void ShowFan(bool shown);
    void OneShotPass(const std::vector<TEntity*>& candidates);
    void ContinuousPass(const std::vector<TEntity*>& candidates, float radius);
    bool KeepsRecord(const TEntCharacter* character, float radius) const;
    void ApplyContinuous(TContinuousAreaEffect& record, TEntCharacter* character);
    static void TakeBack(const TContinuousAreaEffect& record);

    TLibVector<TContinuousAreaEffect*> mContinuous; // owned
    float mTimeUntilNextProcess = 0.0f;
    TAreaEffectDefinition* mDefinition;
    TEntity* mSource;
    TVector3 mSourcePosition;
    bool mSourcePositionLoaded = false;
    TAreaEffectFan* mFan = nullptr; // owned
    bool mFanShown = false;
};

// The small state effect of a scale change over a character; nothing for a
// character without a state indicator. A one-shot change shows nothing over
// a minion under Terror Tactics.
void ShowAreaEffectIcon(TEntCharacter* character, int32_t scale, bool increase, bool continuous);
void RemoveAreaEffectIcon(TEntCharacter* character, int32_t scale, bool increase, bool continuous);
// The state effect type of a scale change ("StateLoyaltySmallNeg", ...).
uint32_t GetAreaEffectIconID(int32_t scale, bool increase, bool continuous);

#pragma once
// TEntRollingFigure (entity type 52): a lost minion's figure on the
// world-map table that falls off its pedestal and fades away while the world
// event log replays a death. The pedestal plays one of the two death
// animations of "Mission_FigureBase.as"; one second after the animation's
// end the figure has faded out and is destroyed. The fade runs on real time
// when the figure was set up while the game was paused (the replay pauses
// it).
//
// Record, after the entity's block: "MinionID=<description ID>" and a bare
// "InRealTime" line when set (no closing line).
#include "DravexGame/Entities/Entity.h"
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityTypes.h"

#include <vector>

class TAnimationSet;
class TEntityFadeEffect;
class TFigureBase;

class TEntRollingFigureDescription : public TEntityDescription {
public:
    int32_t GetType() const override { return ET_RollingFigure; }
    bool IsOfType(int32_t type) const override { return IsEntityTypeBelow(ET_RollingFigure, type); }
};

class TEntRollingFigure : public TEntity {
public:
    // The fade's length when the pedestal has no death animation.
    static constexpr float kDefaultFallSeconds = 2.0f;

    TEntRollingFigure(const TVector3& position, const TQuaternion& orientation, TEntityDescription* description,
                      uint32_t entityID);
    ~TEntRollingFigure() override;

    TError Load(TAsciiInFilter& filter) override;
    TError Save(TAsciiOutFilter& filter) override;
    void Process() override;
    void Destroy() override;
    void SetRenderState(TRenderState* state) override;
    void UpdateTransform() override;
    void AddToWorld() override;
    void RemoveFromWorld() override;

    // Shows the minion description's model and adds the figure to the game
    // for the player (which puts it on the table and starts its fall).
    virtual void Setup(TPlayer* player, uint32_t minionID);

    uint32_t GetMinionID() const { return mMinionID; }
    bool IsInRealTime() const { return mInRealTime; }
    bool WasLoaded() const { return mLoaded; }
    TFigureBase* GetBase() const { return mBase; }
    TEntityFadeEffect* GetFade() const { return mFade; }

private:
    void TakeFade(TEntityFadeEffect* fade);
    void DropBase();

    TFigureBase* mBase = nullptr;           // owned
    TAnimationSet* mAnimationSet = nullptr; // one reference
    TEntityFadeEffect* mFade = nullptr;     // counted
    uint32_t mMinionID = 0;
    bool mInRealTime = false;
    bool mLoaded = false;
    bool mFadeEnded = false;
};

// The rolling figures that exist and are not destroyed.
const std::vector<TEntRollingFigure*>& GetRollingFigures();
// Ends the fade of every rolling figure, so that all of them go.
void FinishAllRollingFigureFades();

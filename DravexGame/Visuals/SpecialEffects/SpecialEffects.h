#pragma once
// The level's effect manager and the effects' frame times.
//
// TSpecialEffectsGlobals runs every TSpecialEffect of the level, once per game
// frame as a child of the game task list: it first clamps the game timer's and
// the real-time timer's frame steps to 0..0.2 s (EffectFrameTime and
// EffectRealFrameTime), then makes one dynamic-task pass. It exists from the
// level's game systems to their tear-down; outside a level there is none.
//
// The manager lives on while an effect made for it exists, so an effect that
// an outside holder releases after the tear-down still reports to a live
// manager.
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Runtime/DynamicTask.h"
#include "TarnBase/Maths/Vector.h"

class TEntCharacter;
class TEntity;
class TSFXWeatherController;
class TTaskList;

class TSpecialEffectsGlobals : public TDynamicTaskManager {
    DECLARE_CLASS_ID(TSpecialEffectsGlobals)

public:
    TSpecialEffectsGlobals() = default;

    // Clamps the frame times, then one pass over the effects.
    void Process() override;

    // The level's weather controller; not owned (it is a task of the effect
    // interface's manager).
    TSFXWeatherController* m_pWeatherController = nullptr;

protected:
    ~TSpecialEffectsGlobals() override = default;
    // Each effect holds the manager until it is destroyed.
    void TaskCreated(TDynamicTask* task) override;
    void TaskDestroyed(TDynamicTask* task) override;
};

// Null outside a level.
TSpecialEffectsGlobals* GetSpecialEffectsGlobals();
// A new, empty manager for the level, appended to the task list when one is
// given; a manager left over from before is destroyed first.
void CreateSpecialEffectsGlobals(TTaskList* gameTaskList);
// Ends every effect, takes the manager out of the task list it was added to
// and drops it. Nothing happens without one.
void DestroySpecialEffectsGlobals();

// Seconds, 0 to 0.2: the game timer's frame step (0 while paused) and the
// real-time timer's, as the manager read them at the start of its pass.
extern const float& EffectFrameTime;
extern const float& EffectRealFrameTime;
// The clamp the manager applies to a frame step.
float ClampEffectFrameTime(float seconds);

// Throws a character back from a blast at source: it drops its order and
// actions, and animations carry it up to trunc(w × strength / 2) tiles
// (w random in 0..1) away while it faces the source. Animals, characters not
// active in the world and carried ones are left alone; one with protected
// actions left goes only when force is set.
void KnockBackCharacter(TEntCharacter* character, const TVector3& source, float strength, bool force);
// Sets on fire the characters within 0.5 of the ground segment (appended to
// hit when given) and the occupants of the tiles it crosses.
void AffectEntitiesAlongSegment(const TVector2& start, const TVector2& end, TLibVector<TEntity*>* hit);

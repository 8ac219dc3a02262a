/*
 * Reseeds the effects' random generator from a task kept directly ahead of the effect interface's
 * manager in the game's task list. Place stores the seed and frame in that task, then moves it
 * into position if needed; Process reads them when the list runs it.
 */
#include "tools/PlayCheck/EffectsPassHold.h"

#include "DravexGame/Game/TaskFramework.h"
#include "DravexGame/Visuals/EmitterEffects/ParticleEffectInterface.h"
#include "DravexGame/Visuals/EmitterEffects/SharedParticleParameters.h"
#include "TarnBase/General/Runtime/Task.h"

#include <vector>

namespace playcheck {

class TEffectsPassHoldTask : public TTask {
public:
    // The product wraps modulo 2^32, so each frame number gives its own seed; frame 0 leaves just
    // the masked seed.
    void Process() override { EffectsRandom.SetSeed((mSeed ^ 0x2c1b3c6du) + uint32_t(mFrame) * 0x9e3779b9u); }

    uint32_t mSeed = 0;
    int mFrame = 0;

protected:
    ~TEffectsPassHoldTask() override = default;
};

namespace {

int IndexOf(const TTaskList& list, const TTask* task) {
    for (int i = 0; i < list.GetNumChildren(); ++i)
        if (list.GetChild(i) == task) return i;
    return -1;
}

} // namespace

TEffectsPassHold::TEffectsPassHold() : mTask(new TEffectsPassHoldTask) {}

TEffectsPassHold::~TEffectsPassHold() {
    Remove();
    mTask->Release();
}

void TEffectsPassHold::Place(uint32_t seed, int frame) {
    mTask->mSeed = seed;
    mTask->mFrame = frame;
    TTaskList* list = GetGameTaskList();
    TTask* effects = GetEffectInterfaceManager();
    if (!list || !effects) return;
    int at = IndexOf(*list, effects);
    // Already in position: the new seed and frame were stored above, so the list stays untouched.
    if (at < 0 || (at > 0 && list->GetChild(at - 1) == mTask)) return;
    // The list only appends: the manager and the tasks after it are taken
    // out and put back behind the hold, in their order.
    list->RemoveChild(mTask);
    // Looked up again because taking out a hold that stood earlier shifts the manager down: from
    // A, hold, B, manager, its index goes from 3 to 2.
    at = IndexOf(*list, effects);
    std::vector<TTask*> tail;
    for (int i = at; i < list->GetNumChildren(); ++i) tail.push_back(list->GetChild(i));
    for (TTask* task : tail) list->RemoveChild(task);
    list->AddChild(mTask);
    for (TTask* task : tail) list->AddChild(task);
}

void TEffectsPassHold::Remove() {
    if (TTaskList* list = GetGameTaskList()) list->RemoveChild(mTask);
}

} // namespace playcheck

#pragma once
// Game tasks: the per-level dynamic tasks of every subsystem, all on the one
// game task manager, which lives while a game runs (from the game root
// task's Initialise to its Uninitialise). A game task is constructed on the
// current manager, which must exist.
//
// A task that must survive saving is also a TDynamicSerialise: a parameter
// set that enters one program-wide registry on construction (in order) and
// leaves it on destruction. The level file keeps the registry as its
// "DynamicSerialisation" block:
//   DynamicSerialisation
//   <N>
//   <N lines: each object's SaveString text, in registry order>
//   EndDynamicSerialisation
// Reading queues the lines; CreateDynamicSerialisedTasks re-creates them
// once the whole level has been read. Only classes derived from
// TDynamicSerialise are created from a line.
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Runtime/DynamicTask.h"
#include "TarnBase/General/Runtime/Parameters.h"

class TAsciiInFilter;
class TAsciiOutFilter;

class TGameTaskManager : public TDynamicTaskManager {
    DECLARE_CLASS_ID(TGameTaskManager)

public:
    TGameTaskManager() = default;
};

class TGameTask : public TDynamicTask {
    DECLARE_CLASS_ID(TGameTask)

public:
    // On the current game task manager.
    TGameTask();

protected:
    ~TGameTask() override = default;
};

class TDynamicSerialise : public TParameters {
    DECLARE_CLASS_ID(TDynamicSerialise)

public:
    TDynamicSerialise();
    TDynamicSerialise(const TDynamicSerialise& other);
    TDynamicSerialise& operator=(const TDynamicSerialise&) = default;
    ~TDynamicSerialise() override;

    // The registry, in construction order.
    static const TLibList<TDynamicSerialise*>& GetRegistry();
};

// The highest count of a block that is read.
constexpr int kMaxDynamicSerialised = 1023;

void CreateGameTaskManager();
// Null outside a game.
TGameTaskManager* GetGameTaskManager();
// Drops the manager; its tasks must have been destroyed already.
void DestroyGameTaskManager();

// Writes the block: at most kMaxDynamicSerialised objects, the first in
// registry order, the rest left out with a debug line; true.
bool SaveDynamicSerialisation(TAsciiOutFilter* out);
// Reads the rest of the block after its keyword line. False at once for a
// count outside 0..1023 (nothing queued), false after queueing when the end
// line is missing.
bool ReadDynamicSerialisation(TAsciiInFilter* in);
// Re-creates every queued line and empties the queue.
void CreateDynamicSerialisedTasks();
int CountPendingDynamicSerialised();
// Empties the queue without re-creating anything: a level that was refused
// leaves none of its tasks for the next.
void DiscardPendingDynamicSerialised();

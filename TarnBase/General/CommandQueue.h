#pragma once
// TCommand: the base of undoable commands. TCommandQueue keeps a bounded
// history of executed commands for undo and redo, and owns every command in it.
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/General/Strings/StringInt.h"

class TCommand : public TBaseAllocator {
public:
    virtual ~TCommand() = default;
    virtual void Execute() = 0;
    virtual void UnExecute() {}
    virtual void GetTextRepresentation(TString& text) { (void)text; }
};

class TCommandQueue {
public:
    explicit TCommandQueue(int capacity);
    ~TCommandQueue();
    TCommandQueue(const TCommandQueue&) = delete;
    TCommandQueue& operator=(const TCommandQueue&) = delete;

    void Clear();
    // Takes ownership, drops the redo history (or, when full, the oldest
    // command), then executes the command.
    void DoCommand(TCommand* command);
    void Undo();
    void Redo();
    int NumCommandsToUndo() const { return mDone; }
    int NumCommandsToRedo() const { return mUndone; }

private:
    TCommand*& At(int offset) { return mCommands[(mOldest + offset) % mCapacity]; }

    int mCapacity;
    int mOldest;
    int mDone;
    int mUndone;
    TCommand** mCommands;
};

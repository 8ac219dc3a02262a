#pragma once
// The least of the room-deletion effect: a counted game task that fills a
// room in. The delete room order makes it and says when its worker is out
// of the room; until the filling-in is drawn the task demolishes the room
// at its next pass after that and ends.
#include "DravexGame/System/GameTask.h"

class TEntRoom;

class TRoomDeletionEffect : public TGameTask {
    DECLARE_CLASS_ID(TRoomDeletionEffect)

public:
    explicit TRoomDeletionEffect(TEntRoom* room = nullptr);
    void Process() override;
    void SetWorkerOut() { mWorkerOut = true; }
    bool IsWorkerOut() const { return mWorkerOut; }
    TEntRoom* GetRoom() const { return mRoom; }

    // Effects made since the start, for tests and the debug log.
    static int32_t GetCreatedCount();

protected:
    ~TRoomDeletionEffect() override;

private:
    TEntRoom* mRoom; // counted
    bool mWorkerOut = false;
};

#pragma once
// TBlockSink: a file layer that gathers what is written in a block of its
// own and lets the layer above format straight into that block, so a line
// of text costs neither a call down the stack nor a copy. The text filter
// uses it when the file below offers it.
//
//   int room = 0;
//   char* place = sink->ReserveBlock(least, room); // room >= least
//   ...write at most room bytes from place...
//   sink->CommitBlock(place + written);
//
// While the block has room, reserving and committing are two comparisons
// and a store; the layer is called only to make room.
class TBlockSink {
public:
    // A place for at least `least` bytes (at most the block's size), the
    // bytes free there in room; what was committed before may be written
    // out to make it. Null when the layer is not open or least is too large.
    char* ReserveBlock(int least, int& room) {
        if (mBlockEnd - mBlockNext < least) return MakeRoom(least, room);
        room = int(mBlockEnd - mBlockNext);
        return mBlockNext;
    }
    // The bytes from the place last reserved up to end are written; false
    // when a write of this layer has failed.
    bool CommitBlock(char* end) {
        mBlockNext = end;
        return !mBlockFailed;
    }

protected:
    ~TBlockSink() = default;
    // Writes out what the block holds when it has less than `least` free,
    // then reserves as ReserveBlock does.
    virtual char* MakeRoom(int least, int& room) = 0;

    char* mBlockNext = nullptr; // the first free byte of the block
    char* mBlockEnd = nullptr;  // the end of the block (null when closed)
    bool mBlockFailed = false;  // a write of the layer failed
};

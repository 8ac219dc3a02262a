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
class TBlockSink {
public:
    // A place for at least `least` bytes (at most the block's size), the
    // bytes free there in room; what was committed before may be written
    // out to make it. Null when the layer is not open or least is too large.
    virtual char* ReserveBlock(int least, int& room) = 0;
    // The bytes from the place last reserved up to end are written; false
    // when a write of this layer has failed.
    virtual bool CommitBlock(const char* end) = 0;

protected:
    ~TBlockSink() = default;
};

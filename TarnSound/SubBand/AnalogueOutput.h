#pragma once
// TAnalogueOutput: the PCM result of one mixing period, one plane per output
// channel. The synthesis stages add into it; the engine converts it for the
// output device.
#include "TarnSound/SubBand/FrameBuffer.h"

#include <cstdint>

class alignas(16) TAnalogueOutput {
public:
    TAnalogueOutput() = default;

    uint32_t GetActiveMask() const { return mActiveMask; }
    // Sets its own mask and its buffer's.
    void SetActivePins(uint32_t mask);
    TMultiChannelFrameBuffer* GetFrameBuffer() { return &mBuffer; }
    const TMultiChannelFrameBuffer* GetFrameBuffer() const { return &mBuffer; }
    int64_t GetClearTime() const { return mClearTime; }

    // The step at the start of every period: clears the active planes and
    // adds the time spent; returns that time in microseconds.
    int64_t Clear();

private:
    uint32_t mActiveMask = 0;
    TMultiChannelFrameBuffer mBuffer;
    int64_t mClearTime = 0;
};

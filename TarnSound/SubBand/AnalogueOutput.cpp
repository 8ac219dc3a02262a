/*
 * Keeps the output's channel mask equal to its buffer's and times how long clearing the active
 * planes takes.
 */
#include "TarnSound/SubBand/AnalogueOutput.h"

#include "TarnSound/SubBand/SoundLibrary.h"

void TAnalogueOutput::SetActivePins(uint32_t mask) {
    mActiveMask = mask;
    mBuffer.SetActiveMask(mask);
}

int64_t TAnalogueOutput::Clear() {
    TSoundStopWatch watch;
    mBuffer.ClearActive();
    int64_t spent = watch.ElapsedMicroSeconds();
    mClearTime += spent;
    return spent;
}

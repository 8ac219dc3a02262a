/*
 * Sets up a period's sample buffers, marking sub-band use in the header and zeroing planes; no
 * clear touches the header.
 */
#include "TarnSound/SubBand/FrameBuffer.h"

#include <cstring>

TMultiChannelFrameBuffer::TMultiChannelFrameBuffer() : mHeader{0, 0, 0, 0} { ClearAll(); }

void TMultiChannelFrameBuffer::SetSubBandUse() {
    mHeader[0] = kSubBands;
    mHeader[1] = 0;
}

// Needs word 0 to be a mask: in sub-band use it is 32, bit 5, so plane 5 alone would be cleared.
void TMultiChannelFrameBuffer::ClearActive() {
    for (int channel = 0; channel < kOutputPlanes; ++channel)
        if (mHeader[0] & (1u << channel)) std::memset(mPlanes[channel], 0, sizeof(mPlanes[channel]));
}

void TMultiChannelFrameBuffer::ClearAll() { std::memset(mPlanes, 0, sizeof(mPlanes)); }

TMonoFrameBuffer::TMonoFrameBuffer() : mHeader{0, 0, 0, 0} { Clear(); }

void TMonoFrameBuffer::SetSubBandUse() { mHeader[0] = kSubBands; }

void TMonoFrameBuffer::Clear() { std::memset(mPlane, 0, sizeof(mPlane)); }

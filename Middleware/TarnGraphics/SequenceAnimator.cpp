/*
 * Times a queue of picture numbers: AddFrames fills it, and Advance moves pictures from it to the
 * current one as shown time builds up.
 */
#include "Middleware/TarnGraphics/SequenceAnimator.h"

TSequenceAnimator::TSequenceAnimator(TImageSet* imageSet, TBaseSprite* sprite, float picturesPerSecond)
    : mImageSet(imageSet), mSprite(sprite), mFrameTime(picturesPerSecond > 0.0f ? 1.0f / picturesPerSecond : 0.0f),
      mShownFor(mFrameTime) {}

void TSequenceAnimator::Reset() {
    mQueue.clear();
    // A full frame time with an empty queue makes AllFramesShown true, so the next run starts at
    // once.
    mShownFor = mFrameTime;
}

void TSequenceAnimator::AddFrames(int32_t first, int32_t last) {
    // After a finished run the first new picture shows at once.
    bool showNow = AllFramesShown();
    int32_t step = first <= last ? 1 : -1;
    for (int32_t frame = first;; frame += step) {
        mQueue.push_back(frame);
        if (frame == last) break;
    }
    if (showNow) {
        mCurrent = mQueue.front();
        mQueue.pop_front();
        mShownFor = 0.0f;
    }
}

void TSequenceAnimator::Advance(float seconds) {
    mShownFor += seconds;
    // The remainder carries over: at 0.1 s a picture, 0.25 s from zero moves two pictures on and
    // keeps about 0.05 s.
    while (mShownFor >= mFrameTime && !mQueue.empty()) {
        mShownFor -= mFrameTime;
        mCurrent = mQueue.front();
        mQueue.pop_front();
    }
}

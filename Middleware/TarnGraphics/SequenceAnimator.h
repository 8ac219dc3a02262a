#pragma once
// TSequenceAnimator: plays queued runs of pictures of an image set on one
// sprite at a fixed rate (30 pictures a second unless told otherwise). A run
// queued with first > last plays backwards. When the queue has been shown
// through, the last picture stays and AllFramesShown answers true.
#include "TarnBase/General/LibAllocator.h"

#include <cstdint>
#include <deque>

class TImageSet;
class TBaseSprite;

class TSequenceAnimator : public TBaseAllocator {
public:
    TSequenceAnimator(TImageSet* imageSet, TBaseSprite* sprite, float picturesPerSecond = 30.0f);

    // Drops what is queued; the current picture stays.
    void Reset();
    // Queues the pictures first to last (backwards when first > last).
    void AddFrames(int32_t first, int32_t last);
    void Advance(float seconds);
    // True once every queued picture has been shown for its time.
    bool AllFramesShown() const { return mQueue.empty() && mShownFor >= mFrameTime; }
    int32_t GetCurrentFrame() const { return mCurrent; }
    TBaseSprite* GetSprite() const { return mSprite; }
    TImageSet* GetImageSet() const { return mImageSet; }

private:
    TImageSet* mImageSet; // not owned
    TBaseSprite* mSprite; // not owned
    float mFrameTime;
    std::deque<int32_t> mQueue;
    int32_t mCurrent = 0;
    float mShownFor = 0.0f;
};

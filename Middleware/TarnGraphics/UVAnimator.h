#pragma once
// The UV rectangles of image-set pictures, and TUVAnimator, which plays a
// run of an image set's pictures as frames at a rate.
#include "Middleware/TarnGraphics/SpriteFactory3D.h"

#include <cstdint>

class TImageSet;

// The picture's rectangle on its texture; the whole texture (0, 0)-(1, 1)
// for an index the set does not hold (TImageSet::NotFound among them).
TSpriteUVRect GetImageUVRect(const TImageSet& set, int index);

class TUVAnimator {
public:
    // Plays the pictures first to last (indices of the set) at rate frames a
    // second, from the first; the set is not held.
    void Initialise(const TImageSet* set, int first, int last, float rate);
    void SetRate(float rate) { mRate = rate; }
    float GetRate() const { return mRate; }
    // Advances the clock; the frames wrap around from the last to the first.
    void Update(float dt);
    // The index of the picture shown now (TImageSet::NotFound before
    // Initialise).
    int GetFrame() const;
    TSpriteUVRect GetUVRect() const;

private:
    const TImageSet* mSet = nullptr;
    int mFirst = -1;
    int mLast = -1;
    float mRate = 0.0f;
    double mTime = 0.0;
};

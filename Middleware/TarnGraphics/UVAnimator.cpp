/*
 * Turns accumulated time and a rate into a picture index, and that into a UV rectangle. The frame
 * is computed from the total time on each request, so a new rate also shifts the frame shown at
 * once.
 */
#include "Middleware/TarnGraphics/UVAnimator.h"

#include "Middleware/TarnGraphics/GraphicsLog.h"
#include "Middleware/TarnGraphics/ImageSet.h"

#include <cmath>

TSpriteUVRect GetImageUVRect(const TImageSet& set, int index) {
    if (index < 0 || index >= set.GetNumImages()) return TSpriteUVRect{};
    TRectangle r = set.GetUVRect(index);
    return TSpriteUVRect{r.XMin, r.XMax, r.YMin, r.YMax};
}

void TUVAnimator::Initialise(const TImageSet* set, int first, int last, float rate) {
    mSet = set;
    mFirst = first;
    // A reversed range plays only its first picture; this keeps count in GetFrame at 1 or more.
    mLast = last < first ? first : last;
    mRate = rate;
    mTime = 0.0;
    TGraphicsLog::Get().Record("TUVAnimator::Initialise", {float(first), float(last), rate}, 0, set);
}

void TUVAnimator::Update(float dt) { mTime += double(dt); }

int TUVAnimator::GetFrame() const {
    if (!mSet || mFirst < 0) return TImageSet::NotFound;
    const int count = mLast - mFirst + 1;
    const long frame = long(std::floor(mTime * double(mRate)));
    // The second modulo handles negative frames, as from a negative rate: with pictures 4 to 7,
    // frame -1 gives (-1 + 4) % 4 = 3, picture 7.
    return mFirst + int(((frame % count) + count) % count);
}

TSpriteUVRect TUVAnimator::GetUVRect() const { return mSet ? GetImageUVRect(*mSet, GetFrame()) : TSpriteUVRect{}; }

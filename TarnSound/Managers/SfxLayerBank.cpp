#include "TarnSound/Managers/SfxLayerBank.h"

#include <bit>
#include <cmath>
#include <cstdlib>

bool TSfxLayerBank::AddLayer(uint32_t fileID) {
    if (GetNumLayers() >= MaxLayers) return false;
    mLayers.push_back(TSfxLayerInfo{fileID});
    return true;
}

void TSfxLayerBank::CorrectLayerWeight() {
    const float weight = mLayerWeight;
    if (weight == 0.0f)
        mLayerWeight = 1.0f;
    else if (weight < 0.1f)
        mLayerWeight = 0.1f;
    else if (weight > 1.9f)
        mLayerWeight = 1.9f;
}

int TSfxLayerBank::NextLayer() {
    const int count = GetNumLayers();
    if (count == 0) {
        mCurrentLayer = 0;
        return 0;
    }
    mChoiceCounter = uint8_t((mChoiceCounter + 1) & 31);
    switch (mLayerMode) {
    case LayerFirst: mCurrentLayer = 0; break;
    case LayerInTurn: mCurrentLayer = uint8_t(mChoiceCounter % count); break;
    case LayerWeighted: mCurrentLayer = uint8_t(ChooseWeighted(count)); break;
    case LayerShuffle: mCurrentLayer = uint8_t(ChooseShuffled(count)); break;
    default: break;
    }
    return mCurrentLayer;
}

// A weight below 1 lifts the draw towards the later layers, above 1 lowers it
// towards the first; y stays below 1, so the last layer is never chosen.
int TSfxLayerBank::ChooseWeighted(int count) const {
    const float weight = mLayerWeight;
    if (weight == 1.0f) return std::rand() % count;
    const float x = float(std::rand() % count) / float(count);
    const float y = weight < 1.0f ? std::pow(x, weight) : 1.0f - std::pow(1.0f - x, 2.0f - weight);
    return int(float(count - 1) * y);
}

// Draws one of the layers not yet played this round; a new round never starts
// with the layer that ended the last one.
int TSfxLayerBank::ChooseShuffled(int count) {
    if (mShuffleMask == 0) {
        mShuffleMask = count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1u;
        if (count > 1) mShuffleMask &= ~(1u << mCurrentLayer);
    }
    int k = std::rand() % std::popcount(mShuffleMask) + 1;
    for (int bit = 0; bit < 32; ++bit) {
        if ((mShuffleMask & (1u << bit)) && --k == 0) {
            mShuffleMask &= ~(1u << bit);
            return bit;
        }
    }
    return 0;
}

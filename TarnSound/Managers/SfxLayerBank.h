#pragma once
// TSfxLayerInfo and TSfxLayerBank: the wave files of a sound effect. A bank
// is an ordered group of layers that stand in for one another; each time the
// effect starts (or a juggled one repeats) the bank's layer mode picks which
// of them plays. The choice state is kept in single bytes and one 32-bit
// mask because the game thread and the sound thread both advance it.
#include <cstdint>

#include "TarnBase/General/LibContainers.h"
#include "TarnSound/Managers/Float16.h"

// One layer: the identifier (TResource::StrToID) of a sub-band wave's file
// name.
struct TSfxLayerInfo {
    uint32_t mFileID = 0;
};

class TSfxLayerBank {
public:
    // How the next layer is chosen.
    enum TLayerMode : uint8_t {
        LayerFirst = 0,    // always layer 0
        LayerInTurn = 1,   // choice counter modulo the layer count
        LayerWeighted = 2, // random, skewed by the layer weight
        LayerShuffle = 3,  // random without repeats until all were played
    };
    // The current layer is five bits wide, so no more layers are reachable.
    static constexpr int MaxLayers = 32;

    int GetNumLayers() const { return int(mLayers.size()); }
    TSfxLayerInfo* GetLayer(int index) {
        return (index >= 0 && index < GetNumLayers()) ? &mLayers[size_t(index)] : nullptr;
    }
    const TSfxLayerInfo* GetLayer(int index) const {
        return (index >= 0 && index < GetNumLayers()) ? &mLayers[size_t(index)] : nullptr;
    }
    // False, adding nothing, once the bank holds MaxLayers layers.
    bool AddLayer(uint32_t fileID);

    int GetCurrentLayer() const { return mCurrentLayer; }
    void SetCurrentLayer(int layer) { mCurrentLayer = uint8_t(layer & 31); }
    int GetLayerMode() const { return mLayerMode; }
    void SetLayerMode(int mode) { mLayerMode = uint8_t(mode & 7); }
    int GetChoiceCounter() const { return mChoiceCounter; }
    float GetLayerWeight() const { return mLayerWeight; }
    void SetLayerWeight(float weight) { mLayerWeight = weight; }
    // Keeps the weight within the range the weighted choice works with:
    // 0 means 1.0, otherwise 0.1 to 1.9.
    void CorrectLayerWeight();
    uint32_t GetShuffleMask() const { return mShuffleMask; }

    // Advances the choice by the layer mode, sets the current layer and
    // returns it.
    int NextLayer();

private:
    int ChooseWeighted(int count) const;
    int ChooseShuffled(int count);

    uint8_t mCurrentLayer = 0;  // 0..31
    uint8_t mLayerMode = 0;     // 0..7; 4 to 7 keep the current layer
    uint8_t mChoiceCounter = 0; // 0..31, wrapping
    TFloat16 mLayerWeight;
    uint32_t mShuffleMask = 0; // layers not yet played this round
    TLibVector<TSfxLayerInfo> mLayers;
};

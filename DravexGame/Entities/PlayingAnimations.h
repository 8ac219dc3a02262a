#pragma once
// The playing animations of an entity in its saved record: one
// "PlayingAnimationData" block per fully weighted animation control, read
// back into pending records that the entity applies after every entity of
// the level exists (its post-load step):
//
//   PlayingAnimationData
//   PlayingAnimation=<animation ID>
//   LoopCount=<n>          only when not 1 (0 loops for ever)
//   LoopIndex=<n>          only when the loop count is neither 1 nor 0
//   HoldAtEnd              only when not looping for ever and the control
//                          does not check for completion
//   Speed=<speed>          only when it differs from 1 by more than 0.01
//   Position=<raw local clock>
//   -----
#include "TarnBase/General/LibAllocator.h"

#include <cstdint>
#include <vector>

class TAsciiInFilter;
class TAsciiOutFilter;
class TEntity;

struct TPlayingAnimationRecord : public TBaseAllocator {
    enum TFlags : uint32_t { HoldAtEnd = 0x02, LoopForever = 0x04 };
    int32_t mAnimationID = 0;
    int32_t mLoopCount = 1;
    int32_t mLoopIndex = 0;
    float mSpeed = 1.0f;
    uint32_t mFlags = 0;
    float mPosition = 0.0f;
    uint32_t mEntityID = 0;
};

void SavePlayingAnimations(TEntity* entity, TAsciiOutFilter& out);
// After the "PlayingAnimationData" line: reads one block into a pending
// record of the entity. A block cut short by a line that is none of its
// keys stays pending with what was read.
void LoadPlayingAnimation(TEntity* entity, TAsciiInFilter& in);
// Restarts the entity's pending animations where they were and forgets them.
void RestorePlayingAnimations(TEntity* entity);
// The records not applied yet, in reading order.
const std::vector<TPlayingAnimationRecord*>& GetPendingPlayingAnimations();
void ClearPendingPlayingAnimations();

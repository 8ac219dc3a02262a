#pragma once
// TCursorRecord: what lies under the mouse in one frame: the mouse position
// in device units, the world point it meets, the grid square of that point
// and the entity under it.
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TCursorRecord {
public:
    TCursorRecord() = default;
    TCursorRecord(const TCursorRecord&) = default;
    TCursorRecord& operator=(const TCursorRecord&) = default;
    virtual ~TCursorRecord() = default;

    TVector2 mDevicePos{0.0f, 0.0f};
    TVector3 mWorldPoint{0.0f, 0.0f, 0.0f};
    bool mHasWorldPoint = false;
    int32_t mGridX = -1; // -1, -1 while no square is under the mouse
    int32_t mGridY = -1;
    uint32_t mEntityID = 0; // 0 when no entity is under the mouse
};

#pragma once
// TControlAnim: the base of control animations. A control owns at most one
// and steps it once a frame from its Update; a step that returns 1 ends the
// animation and the control deletes it.
#include "TarnBase/General/LibAllocator.h"

class TControl;

class TControlAnim : public TBaseAllocator {
public:
    TControlAnim() = default;
    // An animation belongs to one control: copies carry nothing over.
    TControlAnim(const TControlAnim&) {}
    TControlAnim& operator=(const TControlAnim&) { return *this; }

    virtual ~TControlAnim() = default;
    // One step of the animation of control; 1 when it has finished.
    virtual int Update(TControl* control) = 0;
};

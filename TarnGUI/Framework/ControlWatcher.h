#pragma once
// TControlWatcher: a holder of control pointers it does not own (a dialog
// manager's entries, a collapser's controlled controls) that the controller
// tells when one of its controls is destroyed, so that the holder drops it
// before the address can be reached or taken by a new control.
class TControl;

class TControlWatcher {
public:
    // The control is being destroyed: it may be compared, never used.
    virtual void ControlDestroyed(TControl* control) = 0;

protected:
    TControlWatcher() = default;
    TControlWatcher(const TControlWatcher&) = default;
    TControlWatcher& operator=(const TControlWatcher&) = default;
    ~TControlWatcher() = default;
};

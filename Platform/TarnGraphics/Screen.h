#pragma once
// The screen: the back buffer's size and whether the device may be used.
#include "TarnBase/Maths/Vector.h"

class TScreen {
public:
    // Back-buffer size in pixels; device positions are fractions of it.
    static TVector2 m_vScreenSize;
    // Set while device calls may be made (the device is not lost).
    static bool D3DCallValid;

    static bool IsActive() { return ms_bActive; }
    // Test seam: the application window gaining or losing the foreground.
    static void SetActive(bool active) { ms_bActive = active; }

private:
    static bool ms_bActive;
};

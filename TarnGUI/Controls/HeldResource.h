#pragma once
// Controls hold the renderer resources they show (fonts, image sets) by one
// reference each: taking a new one takes its reference and lets go of the
// one held before.
#include "Middleware/TarnGraphics/Font.h"

template <class T>
void HoldResource(T*& held, T* next) {
    if (next == held) return;
    if (next) next->AcquireRef();
    if (held) held->ReleaseRef();
    held = next;
}

// The font of that name, or none when there is no such font.
inline void HoldFontNamed(TFont*& held, const char* name) {
    TFont* font = TFont::ImportFont(name);
    HoldResource(held, font);
    if (font) font->ReleaseRef();
}

/*
 * Gives the shared screen state its starting values: 1024 by 768 pixels, usable and active.
 */
#include "Platform/TarnGraphics/Screen.h"

TVector2 TScreen::m_vScreenSize{1024.0f, 768.0f};
bool TScreen::D3DCallValid = true;
bool TScreen::ms_bActive = true;

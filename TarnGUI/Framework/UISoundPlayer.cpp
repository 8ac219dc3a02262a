/*
 * Defines the installed-player pointer, which is null until Set is called.
 */
#include "TarnGUI/Framework/UISoundPlayer.h"

TUISoundPlayer* TUISoundPlayer::sPlayer = nullptr;

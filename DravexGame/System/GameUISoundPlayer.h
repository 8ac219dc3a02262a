#pragma once
// The GUI controls' interface sounds go to the sound library's manager while
// the game's audio is open: installed at "Starting Sound", removed at close.
void InstallGameUISoundPlayer();
void UninstallGameUISoundPlayer();

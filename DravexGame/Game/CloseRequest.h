#pragma once
// A close of the main window asked for from outside the game thread: SIGINT
// and SIGTERM set it (it is safe to set from a signal handler), the main
// loop turns it into the window's close, and long waits stop early for it.
void RequestClose(int signal);
// The signal that asked, or 0.
int PendingCloseSignal();
void ClearCloseRequest();

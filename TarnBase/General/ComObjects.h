#pragma once
// COM for the process, set up once for whoever needs it first (the sound
// library) and taken down at process exit.
void EnsureComObjectsInitialised();

#pragma once
// Version of the game program, shown in its log and front end.
extern const char* const g_DravexGameVersion;

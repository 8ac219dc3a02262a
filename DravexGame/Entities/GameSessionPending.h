#pragma once
// Older include name of the session and its players, kept while code on
// other branches still includes it.
#include "DravexGame/Entities/GameSession.h"

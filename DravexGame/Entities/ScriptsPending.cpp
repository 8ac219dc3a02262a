#include "DravexGame/Entities/ScriptsPending.h"

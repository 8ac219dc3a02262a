#pragma once
#include "TestSupport/ScratchDir.h"

#pragma once
// The instance table of a class: every entity of the entity table that is a
// kind of the type, in table order.
#include "TarnBase/General/LibContainers.h"

#include <cstdint>

class TEntity;

TLibVector<TEntity*> GetInstancesOfType(int32_t type);

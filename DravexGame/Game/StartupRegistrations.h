#pragma once
// The registrations the program entry makes before anything else runs and
// undoes after the window system is gone: the factories of the resource
// types that the libraries define, registered with the resource manager in
// a fixed order and unregistered in the same order.
#include "TarnBase/General/LibContainers.h"

class TResourceFactory;

namespace DravexStartup {

// The factories in the order they are registered.
TLibVector<TResourceFactory*> GetStartupFactories();

void RegisterStartupFactories();
// Unregisters the factories in the order they were registered.
void ReleaseStartupRegistrations();

} // namespace DravexStartup

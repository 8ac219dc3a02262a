/*
 * Holds the one registered locator in an atomic pointer, so threads can read and swap it without a
 * lock.
 */
#include "TarnBase/Files/ResourceDataLocation.h"

#include <atomic>

namespace {
std::atomic<TResourceDataLocator_I*> gLocator{nullptr};
} // namespace

TResourceDataLocator_I* GetResourceDataLocator() { return gLocator.load(); }

TResourceDataLocator_I* SetResourceDataLocator(TResourceDataLocator_I* locator) { return gLocator.exchange(locator); }

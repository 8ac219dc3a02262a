/*
 * Runs the shared root-container check on the compressed form, number 2.
 */
#include "fuzz/Base/RootContainerShared.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzRootContainer(data, size, 2); }

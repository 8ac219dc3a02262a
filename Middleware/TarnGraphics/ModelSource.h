#pragma once
// Whether the model source installed for clumps (TElementClump::SetModelSource)
// has a model file of that name: the renderer's "is this model known" test.
bool ModelSourceHas(const char* name);

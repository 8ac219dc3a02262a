/*
 * Empty bodies: nothing is read or written, and ReadAscii reports success.
 */
#include "DravexGame/Entities/AbilitiesPending.h"

TError TAreaEffectDefinition::ReadAscii(TAsciiInFilter&) { return TError(kErrOk); }

void TAreaEffect::ReadAscii(TAsciiInFilter&) {}

void TAreaEffect::Save(TAsciiOutFilter&) {}

/*
 * Supplies the default name lookup, an empty path, for storages that do not override it.
 */
#include "TarnBase/Resources/ResourceStorage_I.h"

#include "TarnBase/General/Strings/StringInt.h"

TResourceStorage_I::TPath TResourceStorage_I::GetFileNameByID(uint32_t pathHash) { return TPath(); }

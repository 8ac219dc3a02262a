/*
 * Hands the resource's four load and save calls to TRootContainerImporter, which streams the
 * embedded map. The last argument is true to save and false to load, and the importer's error is
 * returned unchanged.
 */
#include "TarnBase/General/Runtime/RootMapResource.h"

#include "TarnBase/General/Runtime/RootContainerImporter.h"

TRootMapResourceFactory TRootMapResource::mFactory;

TError TRootMapResource::LoadAscii(TFileObj* file) { return TRootContainerImporter::StreamText(&mMap, file, false); }
TError TRootMapResource::SaveAscii(TFileObj* file) { return TRootContainerImporter::StreamText(&mMap, file, true); }
TError TRootMapResource::LoadBinary(TFileObj* file) { return TRootContainerImporter::StreamBinary(&mMap, file, false); }
TError TRootMapResource::SaveBinary(TFileObj* file) { return TRootContainerImporter::StreamBinary(&mMap, file, true); }

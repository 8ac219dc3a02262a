/*
 * Turns an object reference into text of class name and hex ID, and finds the object again through
 * FindID.
 */
#include "TarnBase/General/Runtime/ParametersUID.h"

#include <cstdlib>

#include "Platform/Win32/windows.h"

IMPLEMENT_ABSTRACT_CLASS_ID(TParametersUID)
IMPLEMENT_CLASS_DERIVATION_2(TParametersUID, TParameters, TFindID_API, "TarnBase/General/Runtime/ParametersUID.h")

void TParametersUID::Write(TString& text, const TUID* object) {
    if (!object) {
        text = "";
        return;
    }
    text.SPrintf("%s:%08x", object->GetClassNameA(), object->GetID());
}

void TParametersUID::Read(const TString& text, TUID*& out) {
    int colon = text.FindAny(":");
    if (colon < 0) return;
    TString className = text.Left(colon);
    uint32_t classID = TClassIDFactory::GetClassID(className);
    // The ID is parsed as hexadecimal from just past the colon, so "TFoo:0000001f" gives class
    // name "TFoo" and ID 31.
    uint32_t uniqueID = static_cast<uint32_t>(std::strtoul(text.GetData() + colon + 1, nullptr, 16));
    out = FindID(classID, uniqueID);
    if (out && _stricmp(out->GetClassNameA(), className) != 0) out = nullptr;
}

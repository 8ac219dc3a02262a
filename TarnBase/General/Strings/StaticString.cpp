/*
 * Searches a temporary TString copy of the viewed text, so each call copies it.
 */
#include "TarnBase/General/Strings/StaticString.h"
#include "TarnBase/General/Strings/StringInt.h"

int TStaticString::FindSubstring(const char* pattern, int start, bool caseSensitive) const {
    TString copy(mText);
    return copy.FindSubstring(pattern, start, caseSensitive);
}

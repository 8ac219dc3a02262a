/*
 * Runs the substring search on a temporary TString made from the text.
 */
#include "TarnBase/General/StaticString.h"
#include "TarnBase/General/StringInt.h"

int TStaticString::FindSubstring(const char* pattern, int start, bool caseSensitive) const {
    TString copy(mText);
    return copy.FindSubstring(pattern, start, caseSensitive);
}

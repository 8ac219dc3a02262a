#pragma once
// Helpers of the console commands' argument texts: the first word, the
// check that a file name a command was given stays inside the data tree,
// and a resource read whole as text.
#include "TarnBase/General/Strings/StringInt.h"

// The first word of the text (blank, tab, carriage return and line feed
// separate words); empty when there is none.
TString FirstArgument(const TString& text);

// True when the name is relative and none of its components is ".." (so
// joined to a data-tree directory it stays inside it); a refused name is
// answered on the console.
bool CheckDataTreeName(const TString& name);

// The non-empty lines of a resource joined by line feeds; false when it
// cannot be read.
bool ReadResourceText(const char* name, TString& text);

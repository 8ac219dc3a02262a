#pragma once
// Values of the key lines of settings sections, shared by the settings
// classes of the controls. A number starts at the first digit or minus sign
// at or after the reading position and runs to the next blank, tab or comma;
// a number missing from its line leaves its field as it was.
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/Maths/Colour.h"
#include "TarnBase/Maths/Vector.h"

class TAsciiOutFilter;

typedef TString TSettingsText;

// Up to `count` numbers of the line, from `start`, into values; returns how
// many were read.
int ReadSettingsNumbers(const TSettingsText& line, float* values, int count, int start = 0);
// One whole number into value (kept when missing); true when read.
bool ReadSettingsInteger(const TSettingsText& line, int& value);
// "a,b,c,d" with six decimals each.
void WriteSettingsNumbers(TAsciiOutFilter& out, const float* values, int count);
// Two numbers into a pair, three into a colour; missing ones keep their value.
void ReadSettingsPair(const TSettingsText& line, TVector2& pair);
void ReadSettingsColour(const TSettingsText& line, TColour& colour);
// key, then "r,g,b" and a line break.
void WriteSettingsColour(TAsciiOutFilter& out, const char* key, const TColour& colour);
// "Font=" and the name without its ".fnt" ending, when the name is not the
// configured default font (compared without regard to case).
void WriteSettingsFont(TAsciiOutFilter& out, const TSettingsText& fontName);
// The configured "Default font" (section "Gui"), "Book20.fnt" without a
// configuration.
TSettingsText GetDefaultFontName();

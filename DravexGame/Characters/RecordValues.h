#pragma once
// Values of the character and action records, read from the keyword line
// (the text after its "=") and written in the records' one format.
#include "TarnBase/Maths/Quaternion.h"
#include "TarnBase/Maths/Vector.h"

#include <cstdint>

class TAsciiOutFilter;

// The value text after "=", without trailing line ends.
const char* RecordValueText();
// A decimal unsigned value; 0 when the value is not a number.
uint32_t ReadRecordUnsigned();
// True only for the value "true".
bool ReadRecordBool();
int32_t ReadRecordMilliseconds();
void ReadRecordQuaternion(TQuaternion& value);
void WriteRecordVector(TAsciiOutFilter& out, const char* key, const TVector3& value);

class TGridTile;
// "column,row" of the keyword line as a tile of the world grid; null (and
// reported with the file and line) when it is not on the grid.
TGridTile* ReadRecordTile();

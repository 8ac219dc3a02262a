/*
 * Parses values from the reader's current keyword line and writes vectors back as text. The text
 * readers share one static buffer filled by RecordValueText, while quaternions and tiles are read
 * number by number from the line itself. Each reader works on the current line, so call it before
 * matching the next keyword.
 */
#include "DravexGame/Characters/RecordValues.h"

#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/System/RecordText.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string& ValueBuffer() {
    static std::string value;
    return value;
}

} // namespace

// The pointer is into the shared buffer, so the next call overwrites the text; copy it to keep it.
// A line without "=" gives an empty string.
const char* RecordValueText() {
    const char* text = GetKeywordText();
    const char* equals = std::strchr(text, '=');
    std::string& value = ValueBuffer();
    value = equals ? equals + 1 : "";
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
    return value.c_str();
}

uint32_t ReadRecordUnsigned() { return static_cast<uint32_t>(std::strtoul(RecordValueText(), nullptr, 10)); }

bool ReadRecordBool() { return std::strcmp(RecordValueText(), "true") == 0; }

int32_t ReadRecordMilliseconds() {
    int32_t value = 0;
    ReadKeywordInteger(value);
    return value;
}

void ReadRecordQuaternion(TQuaternion& value) {
    const TKeywordString& line = GetKeywordLine();
    int next = line.FindSubstring("=") + 1;
    // The record lists w first: "=1,0,0,0" sets w to 1 and x, y and z to 0.
    float* parts[4] = {&value.w, &value.x, &value.y, &value.z};
    for (float* part : parts) line.ReadNextNumber(part, &next, next);
}

void WriteRecordVector(TAsciiOutFilter& out, const char* key, const TVector3& value) {
    out.SPrintf("%s=%s,%s,%s\n", key, ExactFloatText(value.x).text, ExactFloatText(value.y).text,
                ExactFloatText(value.z).text);
}

TGridTile* ReadRecordTile() {
    const TKeywordString& line = GetKeywordLine();
    int next = line.FindSubstring("=") + 1;
    int column = 0, row = 0;
    // The row is only read once a column was found, so a lone number ends in the error report.
    bool found = line.ReadNextNumber(&column, &next, next) && line.ReadNextNumber(&row, &next, next);
    TGridTile* tile = found ? GetWorldGrid().GetTile(column, row) : nullptr;
    if (!tile) ReportKeywordError("\"%.200s\" is not a tile of the grid", RecordValueText());
    return tile;
}

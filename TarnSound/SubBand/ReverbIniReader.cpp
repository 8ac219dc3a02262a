#include "TarnSound/SubBand/ReverbIniReader.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/Win32/Win32Crt.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/FileError.h"
#include "TarnBase/Files/IniFile.h"
#include "TarnBase/Files/RealFile.h"
#include "TarnBase/Resources/ResourceManager_I.h"
#include "TarnSound/SubBand/SpeakerConfigReader.h"

namespace {

constexpr size_t kMaxSectionName = 255;

bool IsHeader(const char* line) {
    size_t length = std::strlen(line);
    return length >= 2 && line[0] == '[' && line[length - 1] == ']' && length - 2 <= kMaxSectionName;
}

bool IsHeaderOf(const char* line, const char* name) {
    size_t length = std::strlen(line);
    size_t nameLength = std::strlen(name);
    return IsHeader(line) && length == nameLength + 2 && _strnicmp(line + 1, name, nameLength) == 0;
}

// The key of an entry line is everything before its first "=".
bool LineHasKey(const char* line, const char* key) {
    const char* equals = std::strchr(line, '=');
    if (!equals) return false;
    size_t length = std::strlen(key);
    return static_cast<size_t>(equals - line) == length && _strnicmp(line, key, length) == 0;
}

// Optional blanks, sign, digits, blanks; within 32 bits.
bool ReadWholeNumber(const char* text, int32_t& value) {
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    if (*p < '0' || *p > '9') return false;
    errno = 0;
    char* end = nullptr;
    long long parsed = std::strtoll(start, &end, 10);
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != 0 || errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX) return false;
    value = int32_t(parsed);
    return true;
}

} // namespace

TReverbIniReader::TReverbIniReader(TIniFile& ini) : mIni(ini), mMapped(false), mErrors(0) {
    mFileName = ini.GetFilename();
    if (mFileName.IsEmpty() && ini.GetID() != 0) GetResourceManager().GetResourceFullPath(mFileName, ini.GetID());
    if (mFileName.IsEmpty()) mFileName = "reverb.ini";
    for (int i = 0; i < ini.GetNumLines(); ++i)
        if (IsHeader(ini.GetLine(i))) mHeaders.push_back(i);
}

TReverbIniReader::TString TReverbIniReader::GetSectionName(int header) const {
    const char* line = mIni.GetLine(header);
    if (!line || !IsHeader(line)) return TString();
    return TString(line + 1, static_cast<unsigned int>(std::strlen(line) - 2));
}

int TReverbIniReader::FindHeader(const char* name) const {
    const char* current = mIni.GetLine(mIni.GetPos());
    if (current && IsHeaderOf(current, name)) return mIni.GetPos();
    for (int header : mHeaders)
        if (IsHeaderOf(mIni.GetLine(header), name)) return header;
    return -1;
}

int TReverbIniReader::FindKeyLine(int header, const char* key) const {
    if (header < 0) return -1;
    for (int i = header + 1; i < mIni.GetNumLines(); ++i) {
        const char* line = mIni.GetLine(i);
        if (IsHeader(line)) break;
        if (LineHasKey(line, key)) return i;
    }
    return -1;
}

bool TReverbIniReader::GetString(int header, const char* key, TString& value) const {
    int line = FindKeyLine(header, key);
    if (line < 0) return false;
    value = std::strchr(mIni.GetLine(line), '=') + 1;
    return true;
}

float TReverbIniReader::GetFloat(int header, const char* key, float defaultValue, float low, float high) {
    int line = FindKeyLine(header, key);
    if (line < 0) return defaultValue;
    const char* text = std::strchr(mIni.GetLine(line), '=') + 1;
    double value = 0.0;
    if (!ReadSpeakerNumber(text, text + std::strlen(text), value)) {
        Report(line, "%s: \"%s\" is not a number; read as %f", key, text, double(defaultValue));
        return defaultValue;
    }
    float result = float(value);
    if (result < low || result > high) {
        result = result < low ? low : high;
        Report(line, "%s: %s is out of range; read as %f", key, text, double(result));
    }
    return result;
}

int32_t TReverbIniReader::GetInt(int header, const char* key, int32_t defaultValue) {
    int line = FindKeyLine(header, key);
    if (line < 0) return defaultValue;
    const char* text = std::strchr(mIni.GetLine(line), '=') + 1;
    int32_t value = 0;
    if (ReadWholeNumber(text, value)) return value;
    Report(line, "%s: \"%s\" is not a whole number; read as %d", key, text, defaultValue);
    return defaultValue;
}

void TReverbIniReader::CheckKeys(int header, const char* const* keys, int count) {
    if (header < 0) return;
    for (int i = header + 1; i < mIni.GetNumLines(); ++i) {
        const char* line = mIni.GetLine(i);
        if (IsHeader(line)) break;
        const char* equals = std::strchr(line, '=');
        if (!equals) {
            Report(i, "no \"=\" in \"%s\"; the line is ignored", line);
            continue;
        }
        bool known = false;
        for (int k = 0; k < count && !known; ++k) known = LineHasKey(line, keys[k]);
        if (!known)
            Report(i, "unknown key \"%.*s\"; the line is ignored", static_cast<int>(equals - line), line);
    }
}

void TReverbIniReader::Report(int stored, const char* format, ...) {
    char what[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(what, sizeof(what), format, args);
    va_end(args);
    ReportFileError(mFileName, FileLine(stored), what);
    ++mErrors;
}

// Reads the file the way the INI loader did and notes the file line of every
// line it kept. Without a readable file the stored index counts from 1.
int TReverbIniReader::FileLine(int stored) {
    if (!mMapped) {
        mMapped = true;
        TRealFile file;
        if (file.Open(TFileObj::TFileName(mFileName.GetData()), TFileObj::FlagReadable)) {
            TAsciiInFilter in;
            if (in.Open(&file)) {
                char line[TIniFile::LineBufferSize + 1];
                int physical = 0;
                while (!in.AtEOF() && !in.IsBad()) {
                    bool truncated = false;
                    int length = in.GetLine(line, sizeof(line), '\n', &truncated);
                    ++physical;
                    if (length > 0) mFileLines.push_back(physical);
                }
                in.CloseLayer();
            }
            file.Close();
        }
        if (static_cast<int>(mFileLines.size()) != mIni.GetNumLines()) mFileLines.clear(); // not the same text
    }
    return static_cast<size_t>(stored) < mFileLines.size() ? mFileLines[static_cast<size_t>(stored)] : stored + 1;
}

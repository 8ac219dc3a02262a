#include "TarnSound/Managers/MixerIniReader.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TarnBase/Files/FileError.h"
#include "TarnBase/Files/RealFile.h"
#include "TarnSound/Managers/VirtualChannels.h"

namespace {
constexpr size_t kMaxSectionName = 255;

struct TField {
    const char* mName;
    char mKind; // 'i' integer, 'f' float, 'b' true/false exactly, 'p' true/false any case, 's' text
};

const TField kStripFields[] = {{"name", 's'},       {"pause", 'p'},  {"attacktime", 'f'},
                               {"releasetime", 'f'}, {"duckamp", 'f'}, {"group", 'i'}};

const TField kSnapshotFields[] = {{"level", 'f'},   {"mute", 'b'},    {"solo", 'b'},      {"duckstate", 'b'},
                                  {"freq", 'f'},    {"rolloff", 'f'}, {"hfrolloff", 'f'}, {"fxsend", 'f'},
                                  {"duck", 'f'},    {"spread", 'f'},  {"fadetime", 'f'}};

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// The first `length` characters of a equal the whole of b, letters folded.
bool EqualFolded(const char* a, size_t length, const char* b) {
    if (std::strlen(b) != length) return false;
    for (size_t i = 0; i < length; ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

bool IsHeader(const char* line) {
    size_t length = std::strlen(line);
    return length >= 2 && line[0] == '[' && line[length - 1] == ']' && length - 2 <= kMaxSectionName;
}

// The text starts with what atoi / atof take for a number.
bool StartsWithNumber(const char* text, bool allowFraction) {
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    if (*text == '+' || *text == '-') ++text;
    if (std::isdigit(static_cast<unsigned char>(*text))) return true;
    return allowFraction && text[0] == '.' && std::isdigit(static_cast<unsigned char>(text[1]));
}

std::string WithoutCarriageReturn(const char* text) {
    std::string line(text);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    return line;
}
} // namespace

TMixerIniReader::TMixerIniReader(const TIniFile& ini, const TString& path)
    : mIni(ini), mName(path.IsEmpty() ? "mixer.ini" : static_cast<const char*>(path)), mErrors(0) {
    for (int i = 0; i < ini.GetNumLines(); ++i)
        if (IsHeader(ini.GetLine(i))) mHeaders.push_back(i);
    if (!path.IsEmpty()) MapLines(path);
}

// The stored lines leave out the file's blank lines; match them against the
// file's own lines to give the numbers a reader of the file sees.
void TMixerIniReader::MapLines(const TString& path) {
    TRealFile file;
    if (!file.Open(path, TFileObj::FlagReadable)) return;
    std::string text;
    char buffer[4096];
    for (int got; (got = file.Read(buffer, sizeof(buffer))) > 0;) text.append(buffer, static_cast<size_t>(got));
    file.Close();

    TLibVector<std::string> fileLines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        fileLines.push_back(WithoutCarriageReturn(text.substr(start, end - start).c_str()));
        start = end + 1;
    }
    size_t cursor = 0;
    for (int i = 0; i < mIni.GetNumLines(); ++i) {
        std::string stored = WithoutCarriageReturn(mIni.GetLine(i));
        while (cursor < fileLines.size() && fileLines[cursor] != stored) ++cursor;
        if (cursor == fileLines.size()) { // not the file the lines came from
            mFileLines.clear();
            return;
        }
        mFileLines.push_back(static_cast<int>(++cursor));
    }
}

TMixerIniReader::TString TMixerIniReader::GetSectionName(int index) const {
    const char* header = mIni.GetLine(mHeaders[static_cast<size_t>(index)]);
    return TString(header + 1, static_cast<unsigned int>(std::strlen(header) - 2));
}

void TMixerIniReader::GetValue(int index, const char* key, const char* defaultValue, TString& value) const {
    size_t keyLength = std::strlen(key);
    for (int line = mHeaders[static_cast<size_t>(index)] + 1; line < mIni.GetNumLines(); ++line) {
        const char* text = mIni.GetLine(line);
        if (text[0] == '[') break;
        const char* equals = std::strchr(text, '=');
        if (equals && EqualFolded(text, static_cast<size_t>(equals - text), key)) {
            value = equals + 1;
            return;
        }
    }
    value = defaultValue;
}

int TMixerIniReader::FileLine(int stored) const {
    return static_cast<size_t>(stored) < mFileLines.size() ? mFileLines[static_cast<size_t>(stored)] : stored + 1;
}

void TMixerIniReader::Report(int stored, const char* format, ...) {
    char what[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(what, sizeof(what), format, args);
    va_end(args);
    ReportFileError(mName, FileLine(stored), what);
    ++mErrors;
}

void TMixerIniReader::CheckStrips(int index, int stripCount) {
    if (index < 0 || static_cast<size_t>(index) >= mHeaders.size()) return;
    for (int line = mHeaders[static_cast<size_t>(index)] + 1; line < mIni.GetNumLines(); ++line) {
        const char* text = mIni.GetLine(line);
        if (text[0] == '[') break;
        const char* equals = std::strchr(text, '=');
        if (!equals) {
            Report(line, "no \"=\" in the line; it is ignored");
            continue;
        }
        std::string key(text, static_cast<size_t>(equals - text));
        CheckStripsLine(line, key.c_str(), equals + 1, stripCount);
    }
}

void TMixerIniReader::CheckStripsLine(int line, const char* key, const char* value, int stripCount) {
    if (EqualFolded(key, std::strlen(key), "strip_count")) {
        CheckValue(line, key, value, 'i');
        int count = std::atoi(value);
        if (count > TVirtualChannels::ChannelCount)
            Report(line, "strip_count %d is more than the 40 channels; 40 strips are read", count);
        return;
    }
    const char* digits = key + 6;
    int index = std::isdigit(static_cast<unsigned char>(*digits)) ? std::atoi(digits) : -1;
    for (const TField& field : kStripFields) {
        char expected[64];
        std::snprintf(expected, sizeof(expected), "strip_%.2d_%s", index, field.mName);
        if (index < 0 || !EqualFolded(key, std::strlen(key), expected)) continue;
        int used = stripCount > TVirtualChannels::ChannelCount ? TVirtualChannels::ChannelCount : stripCount;
        if (index >= used)
            Report(line, "\"%s\": strip %d is not in use (strip_count is %d); it is ignored", key, index, stripCount);
        else
            CheckValue(line, key, value, field.mKind);
        return;
    }
    Report(line, "unknown key \"%s\" in [Strips]; it is ignored", key);
}

void TMixerIniReader::CheckSnapshot(int index, const TVirtualChannels& channels, int strips) {
    if (index < 0 || static_cast<size_t>(index) >= mHeaders.size()) return;
    for (int line = mHeaders[static_cast<size_t>(index)] + 1; line < mIni.GetNumLines(); ++line) {
        const char* text = mIni.GetLine(line);
        if (text[0] == '[') break;
        const char* equals = std::strchr(text, '=');
        if (!equals) {
            Report(line, "no \"=\" in the line; it is ignored");
            continue;
        }
        std::string key(text, static_cast<size_t>(equals - text));
        CheckSnapshotLine(line, key.c_str(), equals + 1, channels, strips);
    }
}

// A key is <strip name>_<field>; strip names may hold "_" themselves, so
// every field that ends the key is tried against every strip in use.
void TMixerIniReader::CheckSnapshotLine(int line, const char* key, const char* value, const TVirtualChannels& channels,
                                       int strips) {
    size_t keyLength = std::strlen(key);
    if (strips > TVirtualChannels::ChannelCount) strips = TVirtualChannels::ChannelCount;
    std::string unknownChannel;
    for (const TField& field : kSnapshotFields) {
        size_t fieldLength = std::strlen(field.mName);
        if (keyLength < fieldLength + 2) continue;
        size_t prefixLength = keyLength - fieldLength - 1;
        if (key[prefixLength] != '_' || !EqualFolded(key + prefixLength + 1, fieldLength, field.mName)) continue;
        for (int strip = 0; strip < strips; ++strip) {
            if (EqualFolded(key, prefixLength, channels.GetName(strip))) {
                CheckValue(line, key, value, field.mKind);
                return;
            }
        }
        if (unknownChannel.empty()) unknownChannel.assign(key, prefixLength);
    }
    if (!unknownChannel.empty())
        Report(line, "unknown channel name \"%s\" in key \"%s\"; it is ignored", unknownChannel.c_str(), key);
    else
        Report(line, "unknown key \"%s\"; it is ignored", key);
}

void TMixerIniReader::CheckValue(int line, const char* key, const char* value, char kind) {
    switch (kind) {
    case 'i':
    case 'f':
        if (!StartsWithNumber(value, kind == 'f')) Report(line, "\"%s\": \"%s\" is not a number; read as 0", key, value);
        break;
    case 'b':
        if (std::strcmp(value, "true") != 0 && std::strcmp(value, "false") != 0)
            Report(line, "\"%s\": \"%s\" is not \"true\" or \"false\"; read as false", key, value);
        break;
    case 'p':
        if (!EqualFolded(value, std::strlen(value), "true") && !EqualFolded(value, std::strlen(value), "false"))
            Report(line, "\"%s\": \"%s\" is not \"true\" or \"false\"; read as false", key, value);
        break;
    default:
        break;
    }
}

/*
 * Looks up values by section index and tests each line against two tables of known fields. The
 * constructor collects the header lines, and the section indexes passed in later count into that
 * list. CheckStrips and CheckSnapshot send their lines through CheckEntries to a rule for one
 * line, which finds the field and lets CheckValue test the text by the field's kind. Complaints go
 * through Report to mSource, which also keeps the error count; no value is altered.
 */
#include "TarnSound/Managers/MixerIniReader.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TarnSound/Managers/VirtualChannels.h"

namespace {
struct TField {
    const char* mName;
    char mKind; // 'i' integer, 'f' float, 'b' true/false exactly, 'p' true/false any case, 's' text
};

// These must be the names TMixer::ReadStrips asks for, since a field missing here is reported as
// unknown. "pause" alone has kind 'p', because the mixer lower-cases that value before it
// compares.
const TField kStripFields[] = {{"name", 's'},        {"pause", 'p'},   {"attacktime", 'f'},
                               {"releasetime", 'f'}, {"duckamp", 'f'}, {"group", 'i'}};

// The same fields as TMixer::ReadSnapshot reads. None of the names contains "_", which
// CheckSnapshotLine relies on to split a key.
const TField kSnapshotFields[] = {{"level", 'f'}, {"mute", 'b'},    {"solo", 'b'},      {"duckstate", 'b'},
                                  {"freq", 'f'},  {"rolloff", 'f'}, {"hfrolloff", 'f'}, {"fxsend", 'f'},
                                  {"duck", 'f'},  {"spread", 'f'},  {"fadetime", 'f'}};

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// The first `length` characters of a equal the whole of b, letters folded.
bool EqualFolded(const char* a, size_t length, const char* b) {
    // Equal lengths are settled first, so the loop cannot run past the end of b; a itself need not
    // end at length.
    if (std::strlen(b) != length) return false;
    for (size_t i = 0; i < length; ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

// The text starts with what atoi / atof take for a number.
bool StartsWithNumber(const char* text, bool allowFraction) {
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    if (*text == '+' || *text == '-') ++text;
    if (std::isdigit(static_cast<unsigned char>(*text))) return true;
    // ".5" and "-.5" pass for a float but not for an integer, where atoi would stop at the point
    // and give 0. The second character is read only after a ".", so the test stays within the
    // text.
    return allowFraction && text[0] == '.' && std::isdigit(static_cast<unsigned char>(text[1]));
}

} // namespace

// Lines count as the file has them when the plain file is known.
TMixerIniReader::TMixerIniReader(const TIniFile& ini, const TString& path)
    : mIni(ini), mSource(ini, path.IsEmpty() ? "mixer.ini" : static_cast<const char*>(path), !path.IsEmpty()) {
    // mIni is a reference, so the reader must not be used once the INI file has been released.
    CollectIniHeaders(ini, mHeaders);
}

TString TMixerIniReader::GetSectionName(int index) const {
    // The index must be below GetSectionCount(); the same holds for GetValue.
    return IniHeaderName(mIni.GetLine(mHeaders[static_cast<size_t>(index)]));
}

void TMixerIniReader::GetValue(int index, const char* key, const char* defaultValue, TString& value) const {
    int line = FindIniKeyLine(mIni, mHeaders[static_cast<size_t>(index)], key, TIniSectionEnd::AnyBracket);
    // Everything after the first "=" is the value, later "=" signs and blanks included: "a=b=c"
    // gives "b=c".
    value = line >= 0 ? std::strchr(mIni.GetLine(line), '=') + 1 : defaultValue;
}

void TMixerIniReader::Report(int stored, const char* format, ...) {
    va_list args;
    va_start(args, format);
    mSource.ReportFormatV(stored, format, args);
    va_end(args);
}

// Each line of the index-th section: one without "=" is reported, the others
// go to check with their key and value.
template <class TCheck>
void TMixerIniReader::CheckEntries(int index, TCheck check) {
    if (index < 0 || static_cast<size_t>(index) >= mHeaders.size()) return;
    int header = mHeaders[static_cast<size_t>(index)];
    for (int line = header + 1, end = IniSectionEnd(mIni, header, TIniSectionEnd::AnyBracket); line < end; ++line) {
        const char* text = mIni.GetLine(line);
        const char* equals = std::strchr(text, '=');
        if (!equals) {
            Report(line, "no \"=\" in the line; it is ignored");
            continue;
        }
        // The key is copied because the stored line has no terminator at the "=". The copy lives
        // only for the call to check, while the value points into the line itself.
        std::string key(text, static_cast<size_t>(equals - text));
        check(line, key.c_str(), equals + 1);
    }
}

void TMixerIniReader::CheckStrips(int index, int stripCount) {
    CheckEntries(index,
                 [&](int line, const char* key, const char* value) { CheckStripsLine(line, key, value, stripCount); });
}

void TMixerIniReader::CheckStripsLine(int line, const char* key, const char* value, int stripCount) {
    // The count is handled first, as its key has no strip number and would not fit the pattern
    // built below.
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
        // The whole key is rebuilt with two digits, just as ReadStrips builds it. For strip 3 that
        // is "strip_03_name", so "strip_3_name" matches no field and is reported as unknown.
        std::snprintf(expected, sizeof(expected), "strip_%.2d_%s", index, field.mName);
        if (index < 0 || !EqualFolded(key, std::strlen(key), expected)) continue;
        // With strip_count 50 only 40 strips are used, so a key for strip 45 is reported as not in
        // use.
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
    CheckEntries(index, [&](int line, const char* key, const char* value) {
        CheckSnapshotLine(line, key, value, channels, strips);
    });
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
        // The key needs room for at least one character of strip name and the "_" before the
        // field.
        if (keyLength < fieldLength + 2) continue;
        size_t prefixLength = keyLength - fieldLength - 1;
        // For "music_level" the prefix length is 11 - 5 - 1 = 5 and key[5] is the "_". The test
        // for "_" also keeps "rolloff" from matching the end of "music_hfrolloff".
        if (key[prefixLength] != '_' || !EqualFolded(key + prefixLength + 1, fieldLength, field.mName)) continue;
        for (int strip = 0; strip < strips; ++strip) {
            if (EqualFolded(key, prefixLength, channels.GetName(strip))) {
                CheckValue(line, key, value, field.mKind);
                return;
            }
        }
        // Reaching this line means the field is known but no strip in use has the name, which
        // earns a different message from an unknown field.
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
        if (!StartsWithNumber(value, kind == 'f'))
            Report(line, "\"%s\": \"%s\" is not a number; read as 0", key, value);
        break;
    case 'b':
        // The comparison is exact, so "True" or "true" with a blank after it is reported.
        if (std::strcmp(value, "true") != 0 && std::strcmp(value, "false") != 0)
            Report(line, "\"%s\": \"%s\" is not \"true\" or \"false\"; read as false", key, value);
        break;
    case 'p':
        if (!EqualFolded(value, std::strlen(value), "true") && !EqualFolded(value, std::strlen(value), "false"))
            Report(line, "\"%s\": \"%s\" is not \"true\" or \"false\"; read as false", key, value);
        break;
    default: break;
    }
}

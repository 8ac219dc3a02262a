/*
 * Turns rule lines into compiled regular expressions and runs a text through them to produce named
 * values. LoadRuleFile hands its usable lines to ParseLine, which cuts them into pattern, priority
 * and pairs with the small readers below; AddRule then files one compiled rule per pair in
 * mGroups, under its priority and key. Match only reads mGroups, so files must be loaded first,
 * and load order decides which rule of a key wins. The file queries at the end work from
 * mRuleFiles.
 */
#include "TarnBase/Resources/ResourceRules.h"

#include <cstring>
#include <string>

#include "Platform/Tracewell/Tracewell.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/FileError.h"
#include "TarnBase/Files/RealFile.h"

namespace {
constexpr const char* kLineWhite = " \t\n\r";
constexpr int kMaxLine = 1024;          // lines this long or longer are skipped
constexpr int kEmptyPatternLine = 1014; // from here the pattern is left empty

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

const char* SkipBlanks(const char* p) {
    while (*p && IsBlank(*p)) ++p;
    return p;
}

// Reads the pattern at p: ""raw"" or "wildcard". Moves p past it.
bool ReadPattern(const char*& p, std::string& pattern, bool& raw) {
    // Tested before the single quote, which a raw pattern also starts with. Two quotes in a row
    // therefore always open a raw pattern, and an empty pattern has to be written as four quotes.
    if (p[0] == '"' && p[1] == '"') {
        const char* end = std::strstr(p + 2, "\"\"");
        if (!end) return false;
        pattern.assign(p + 2, end);
        if (pattern.find('"') != std::string::npos) return false;
        raw = true;
        p = end + 2;
        return true;
    }
    if (p[0] == '"') {
        const char* end = std::strchr(p + 1, '"');
        if (!end) return false;
        pattern.assign(p + 1, end);
        raw = false;
        p = end + 1;
        return true;
    }
    return false;
}

// An optional ":<number>" after optional white space.
uint32_t ReadPriority(const char*& p) {
    const char* q = SkipBlanks(p);
    // Without a colon directly followed by a digit, p stays where it was and the priority is 0.
    if (*q != ':' || q[1] < '0' || q[1] > '9') return 0;
    ++q;
    // For ":12" this goes 0, 1, 1 * 10 + 2 = 12. The arithmetic is unsigned, so a larger number
    // wraps modulo 2^32.
    uint32_t priority = 0;
    while (*q >= '0' && *q <= '9') priority = priority * 10u + static_cast<uint32_t>(*q++ - '0');
    p = q;
    return priority;
}

// One key="value" pair after optional white space.
bool ReadPair(const char*& p, std::string& key, std::string& value) {
    const char* q = SkipBlanks(p);
    const char* equals = std::strchr(q, '=');
    // The opening quote must follow the equals sign directly. p moves only on success, so a failed
    // read ends the caller's loop.
    if (!*q || !equals || equals[1] != '"') return false;
    const char* close = std::strchr(equals + 2, '"');
    if (!close) return false;
    key.assign(q, equals);
    value.assign(equals + 2, close);
    p = close + 1;
    return true;
}
} // namespace

TResourceRuleSet::TResourceRuleSet(const TText& keyword) : mKeyword(keyword) {}

// "textures/<*>.tga" becomes "textures/([^/]*)\.tga": angle brackets mark a capture, and a star
// stays within one path component. Characters not handled here, such as "?" and "|", pass through
// and keep their regular expression meaning.
TResourceRuleSet::TText TResourceRuleSet::ConvertWildcard(const char* pattern) {
    std::string out;
    for (const char* p = pattern; *p; ++p) {
        char c = *p;
        if (c == '*') {
            out += "[^/]*";
        } else if (c == '.' && p[1] == '.' && p[2] == '.') {
            // Three dots may span folders. They have to be tested before the single dot; the extra
            // step of 2 plus the loop's own step consumes all three.
            out += ".*?";
            p += 2;
        } else if (c == '.') {
            out += "\\.";
        } else if (std::strchr("$()+[]^{}", c)) {
            out += '\\';
            out += c;
        } else if (c == '<') {
            out += '(';
        } else if (c == '>') {
            out += ')';
        } else if (c == '\\') {
            out += '/';
        } else {
            out += c;
        }
    }
    return TText(out.c_str());
}

bool TResourceRuleSet::LoadRuleFile(const TText& fileName) {
    TRealFile file;
    if (!file.Open(fileName, TFileObj::FlagReadable)) return false;
    TAsciiInFilter in;
    if (!in.Open(&file)) return false;
    char line[kMaxLine + 1];
    while (!in.AtEOF() && !in.IsBad()) {
        // Taken before the read, so messages name the line about to be read.
        int lineNumber = in.GetLineNumber();
        bool truncated = false;
        int n = in.GetLine(line, sizeof line, '\n', &truncated);
        if (truncated) {
            // Over-long: drop the rest of the line as well.
            char rest[256];
            bool more = true;
            while (more && !in.AtEOF()) in.GetLine(rest, sizeof rest, '\n', &more);
            continue;
        }
        if (n == 0 && in.AtEOF()) break;
        TText text(line);
        text.Trim(kLineWhite);
        // The length is measured after trimming, so outer white space does not count towards the
        // limit.
        if (text.IsEmpty() || text.GetCharacter(0) == '#' || text.GetLength() >= kMaxLine) continue;
        ParseLine(fileName, lineNumber, text);
    }
    in.Close();
    // Recorded even if no line carried this set's keyword. Loading a file twice lists it twice and
    // adds its rules again.
    mRuleFiles.push_back(fileName);
    return true;
}

void TResourceRuleSet::ParseLine(const TText& fileName, int lineNumber, const char* line) {
    int length = static_cast<int>(std::strlen(line));
    TText text(line);
    TText word = text.GetFirstWord(kLineWhite);
    if (word.Compare(mKeyword, false) == 0) {
        text.RemoveFirstWord(kLineWhite);
        text.TrimLeft(kLineWhite);
    } else if (!(mKeyword.Compare("PATHRULE", false) == 0 && line[0] == '"')) {
        // A PATHRULE set also takes lines that start directly with a quoted pattern, the keyword
        // being left out; for the other sets such a line is foreign.
        return;
    }
    // p points into text, so text must stay unchanged until the last pair is read.
    const char* p = text;
    std::string pattern;
    bool raw = false;
    if (!ReadPattern(p, pattern, raw)) return;
    TText converted = raw ? TText(pattern.c_str()) : ConvertWildcard(pattern.c_str());
    // length covers the whole trimmed line, keyword and pairs included. The rule is still added,
    // but its expression becomes "^$".
    if (length >= kEmptyPatternLine) converted = "";
    uint32_t priority = ReadPriority(p);
    std::string key, value;
    // Pairs read before a malformed one remain as rules. Each pair compiles the pattern anew, so a
    // bad pattern is reported once per pair.
    while (ReadPair(p, key, value))
        AddRule(fileName, lineNumber, priority, TText(key.c_str()), converted, TText(value.c_str()));
}

void TResourceRuleSet::AddRule(const TText& fileName, int lineNumber, uint32_t priority, const TText& key,
                               const TText& pattern, const TText& value) {
    TResourceRule rule;
    try {
        // Compiling throws on an invalid expression. As mGroups is touched only afterwards, a
        // dropped rule leaves no empty group or key behind.
        rule.mPattern.assign(std::string("^") + pattern.begin() + "$", boost::regex::perl | boost::regex::icase);
    } catch (const std::exception& error) {
        TText what;
        what.SPrintf("rule pattern \"%s\" is not a valid regular expression (%s); rule dropped", pattern.begin(),
                     error.what());
        ReportFileError(fileName, lineNumber, what);
        return;
    }
    rule.mValue = value;
    // Folds "Tag" and "tag" into one key, so their rules compete in one list.
    TText lowered(key);
    lowered.LowerCase();
    mGroups[priority].mRules[lowered].push_back(std::move(rule));
}

bool TResourceRuleSet::Match(const TText& text, TResults* results, const char* key) const {
    std::string subject(text.begin());
    for (const auto& [priority, group] : mGroups) {
        TParameterList list;
        for (const auto& [name, rules] : group.mRules) {
            if (key && name.Compare(key, false) != 0) continue;
            std::string chosen;
            for (const TResourceRule& rule : rules) {
                std::string produced;
                try {
                    // format_no_copy drops the text outside a match, so a rule that does not match
                    // produces an empty string instead of the subject itself. With
                    // "textures/<*>.tga" and the value "$1", "textures/brick.tga" gives "brick".
                    produced = boost::regex_replace(subject, rule.mPattern, std::string(rule.mValue.begin()),
                                                    boost::format_perl | boost::format_no_copy);
                } catch (const std::exception& error) {
                    // An expression too costly for this text matches nothing.
                    TracewellDebugPrintf("Resource rule on key %s failed on \"%s\": %s\n", name.begin(),
                                         subject.c_str(), error.what());
                    continue;
                }
                // The last rule with a non-empty result wins, so later files override earlier ones
                // at the same priority and key. An empty result leaves the earlier choice
                // standing.
                if (!produced.empty()) chosen = produced;
            }
            if (!chosen.empty()) list.AddParameter(name, TText(chosen.c_str()));
        }
        if (list.GetParameterCount() > 0 && results) results->push_back(list);
    }
    return true;
}

TResourceRuleSet::TText TResourceRuleSet::GetRuleFileNames() const {
    TText names;
    for (size_t i = 0; i < mRuleFiles.size(); ++i) {
        if (i) names.Append(", ");
        names.Append(mRuleFiles[i]);
    }
    return names;
}

TFileTime TResourceRuleSet::GetNewestRuleFileTime() const {
    TFileTime newest;
    for (const TText& name : mRuleFiles) {
        // Times come from the disk at each call, not from the moment of loading. A file that can
        // no longer be queried is passed over.
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!GetFileAttributesExA(ConvertPath(name), GetFileExInfoStandard, &data)) continue;
        TFileTime time(data.ftLastWriteTime);
        if (time.GetTime() > newest.GetTime()) newest = time;
    }
    return newest;
}

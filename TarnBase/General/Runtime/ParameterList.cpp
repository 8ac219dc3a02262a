/*
 * Keeps name and value texts in the order they were added and answers lookups by scanning from the
 * front, so the first match wins. Pairs come in one at a time, from "name=value" lines or from a
 * text filter, and go behind what the list already holds. Values stay text: the typed getters
 * convert on every call and use the caller's default when they find no usable value. WriteAscii
 * and ReadAscii mirror each other and rely on the filter's append character to tell one item from
 * the next.
 */
#include "TarnBase/General/Runtime/ParameterList.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <boost/tokenizer.hpp>

#include "Platform/Win32/windows.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/General/NameHash.h"

namespace {
typedef boost::tokenizer<boost::char_separator<char>> TTokenizer;

const char* const kTrimSet = " \t\r\n";

TString Trimmed(const std::string& piece) {
    TString text(piece.c_str());
    text.Trim(kTrimSet);
    return text;
}

// A text filter with no separator of its own cannot give back what it was
// given; the list's text form then separates its items with line breaks.
constexpr char kItemSeparator = '\n';
} // namespace

// --- TParameterSubstituter ---

bool TParameterSubstituter::SetSubstitution(const TString& name, const TString& text) {
    if (name.IsEmpty()) return false;
    mSubstitutions[name] = text;
    return true;
}

// Works on a copy, so a failed run leaves text alone. Each round starts again at the first name,
// because a replacement can bring in another one: with "A" to "B" and "B" to "C", the text "A"
// becomes "B", then "C", and the third round finds nothing.
bool TParameterSubstituter::Apply(TString& text) const {
    TString result(text);
    for (int replacements = 0;; ++replacements) {
        const TLibMap<TString, TString>::value_type* hit = nullptr;
        int position = -1;
        for (const auto& entry : mSubstitutions) {
            position = result.FindSubstring(entry.first);
            if (position >= 0) {
                hit = &entry;
                break;
            }
        }
        if (!hit) break;
        // Tested only after a name was found, so a text that is finished after exactly
        // kMaxReplacements rounds still succeeds. The length limit stops fast growth sooner: a
        // 1000-character replacement holding its own one-character name adds 999 characters a
        // round and passes 1 << 20 after 1050 rounds.
        if (replacements >= kMaxReplacements || result.GetLength() > kMaxLength) {
            TString message;
            message.SPrintf("TParameterSubstituter: substituting \"%s\" does not end (\"%s\" keeps coming back)\n",
                            text.GetData(), hit->first.GetData());
            OutputDebugStringA(message);
            return false;
        }
        result.ReplaceSubstring(position, hit->first.GetLength(), hit->second.GetData());
    }
    text = result;
    return true;
}

// --- TParameterList ---

void TParameterList::AddParameter(const TString& name, const TString& value, TParameterSubstituter* substituter) {
    TString copy(value);
    // When Apply gives up it leaves copy as it was, and the pair is then added with the value as
    // passed in.
    if (substituter) substituter->Apply(copy);
    mPairs.emplace_back(name, copy);
}

bool TParameterList::RemoveParameter(const TString& name) {
    for (auto it = mPairs.begin(); it != mPairs.end(); ++it)
        if (it->first == name) {
            // Erasing invalidates the iterator, so the search has to end here. A later pair of the
            // same name stays and is the one lookups find from now on.
            mPairs.erase(it);
            return true;
        }
    return false;
}

TString* TParameterList::GetParameter(const TString& name) {
    for (TPair& pair : mPairs)
        if (pair.first == name) return &pair.second;
    return nullptr;
}

const TParameterList::TPair* TParameterList::FindNoCase(const char* name) const {
    // A null name is compared as an empty one, so it matches only a pair whose name is empty.
    for (const TPair& pair : mPairs)
        if (_stricmp(pair.first, name ? name : "") == 0) return &pair;
    return nullptr;
}

const TString* TParameterList::GetParameter(const TString& name) const {
    const TPair* pair = FindNoCase(name);
    return pair ? &pair->second : nullptr;
}

TString* TParameterList::GetParameter(uint32_t id) {
    for (TPair& pair : mPairs)
        if (StrToID(pair.first) == id) return &pair.second;
    return nullptr;
}

const TString* TParameterList::GetParameter(uint32_t id) const {
    // The non-const overload only searches, so casting const away changes nothing in the list.
    return const_cast<TParameterList*>(this)->GetParameter(id);
}

TString* TParameterList::GetParameter(int index, TString& name) {
    if (mPairs.empty() || index >= static_cast<int>(mPairs.size())) return nullptr;
    // Only the name comes from index; the value is looked up again by that name. With the pairs
    // ("a", "1") and ("a", "2"), index 1 gives the name "a" and the value "1".
    name = mPairs[index <= 0 ? 0 : static_cast<size_t>(index)].first;
    return GetParameter(name);
}

const TString* TParameterList::GetParameter(int index, TString& name) const {
    // The empty test is needed for a negative index, which passes the second test and would then
    // take pair 0 of an empty list.
    if (mPairs.empty() || index >= static_cast<int>(mPairs.size())) return nullptr;
    name = mPairs[index <= 0 ? 0 : static_cast<size_t>(index)].first;
    return GetParameter(static_cast<const TString&>(name));
}

TString TParameterList::GetCheckedParameter(const TString& name, const TString& defaultValue, bool) const {
    for (const TPair& pair : mPairs)
        if (pair.first == name) return pair.second;
    return defaultValue;
}

bool TParameterList::GetBoolParameter(const char* name, bool defaultValue) const {
    const TPair* pair = FindNoCase(name);
    // Text other than "true", in upper or lower case, counts as false, "1" and "yes" included. The
    // default is used only when the pair is missing.
    return pair ? _stricmp(pair->second, "true") == 0 : defaultValue;
}

// Takes digits, one point and one minus that comes before any digit, so "-1.5" passes while "1-2",
// "+3" and "1e5" do not. An empty text passes too, and the conversion then makes 0 of it.
bool TParameterList::CheckNumeric(const char* text) const {
    bool point = false, minus = false, digit = false;
    for (const char* p = text; *p; ++p) {
        if (*p >= '0' && *p <= '9') {
            digit = true;
        } else if (*p == '.') {
            if (point) return false;
            point = true;
        } else if (*p == '-') {
            if (minus || digit) return false;
            minus = true;
        } else {
            return false;
        }
    }
    return true;
}

int TParameterList::GetIntegerParameter(const char* name, int defaultValue) const {
    const TPair* pair = FindNoCase(name);
    // A fraction passes the check and is cut off by atoi, so "1.9" gives 1.
    return pair && CheckNumeric(pair->second) ? std::atoi(pair->second) : defaultValue;
}

float TParameterList::GetFloatParameter(const char* name, float defaultValue) const {
    const TPair* pair = FindNoCase(name);
    return pair && CheckNumeric(pair->second) ? static_cast<float>(std::atof(pair->second)) : defaultValue;
}

int TParameterList::AddParametersFromString(const char* text) {
    if (!text) return 0;
    std::string all(text);
    int lines = 0;
    // The tokenizer walks the string it is given without copying it, so all must outlive the loop.
    // It drops empty tokens, which is why line[0] exists below.
    TTokenizer lineTokens(all, boost::char_separator<char>("\n\r"));
    for (const std::string& line : lineTokens) {
        ++lines;
        // Looks at the very first character, before any trimming, so the mark has to stand at the
        // start of the line.
        if (line[0] == '#' || line[0] == '-') continue;
        TTokenizer pieces(line, boost::char_separator<char>("="));
        auto piece = pieces.begin();
        if (piece == pieces.end()) continue; // a line of "=" only: nothing to name
        TString name = Trimmed(*piece);
        ++piece;
        // A name without a value, as in "fast" or "fast=", is stored as "true", which
        // GetBoolParameter reads as set.
        TString value = piece == pieces.end() ? TString("true") : Trimmed(*piece);
        mPairs.emplace_back(name, value);
    }
    return lines;
}

void TParameterList::ReadAscii(TAsciiInFilter& in) {
    char previous = in.SetAppendChar(kItemSeparator);
    // The first call both installs the line break and reveals the filter's own separator; when it
    // has one, that is put back and used instead.
    if (previous != TAsciiInFilter::kNoAppendChar) in.SetAppendChar(previous);
    unsigned int count = 0;
    in >> count;
    for (unsigned int i = 0; i < count; ++i) {
        // Checked before each pair, so a count far larger than the input ends the loop at the end
        // of the data. The pairs read up to then stay in the list.
        if (in.AtEOF() || in.IsBad()) {
            in.SetBad(); // fewer pairs than the count says
            break;
        }
        TString name, value;
        in >> name;
        ReadValue(in, value);
        mPairs.emplace_back(name, value);
    }
    in.SetAppendChar(previous);
}

// A value is the whole next item as written: the string reader skips white
// space first, which would pass over an empty value's line and take the
// next field for it.
void TParameterList::ReadValue(TAsciiInFilter& in, TString& value) {
    // Setting the character is how the current one is read; the next line restores it at once.
    char separator = in.SetAppendChar(kItemSeparator);
    in.SetAppendChar(separator);
    if (separator != '\n') {
        in >> value;
        return;
    }
    char buffer[256]; // as much as the string reader takes
    in.GetLine(buffer, sizeof buffer, '\n', nullptr);
    value = buffer;
}

void TParameterList::WriteAscii(TAsciiOutFilter& out) const {
    char previous = out.SetAppendChar(kItemSeparator);
    if (previous != TAsciiOutFilter::kNoAppendChar) out.SetAppendChar(previous);
    out << static_cast<unsigned int>(mPairs.size());
    for (const TPair& pair : mPairs) out << pair.first << pair.second;
    out.SetAppendChar(previous);
}

// The empty list hashes to the start value 0x811c9dc5. Nothing is mixed in between texts, so only
// the joined characters count: ("ab", "c") and ("a", "bc") give the same hash.
uint32_t TParameterList::GetHash() const {
    uint32_t hash = 0x811c9dc5u;
    auto mix = [&hash](const TString& text) {
        for (const char* p = text.GetData(); *p; ++p) {
            // Multiplies first and then mixes in the character, sign-extended: a byte of 0xE9
            // enters as 0xFFFFFFE9 and flips the upper bits too. Treating characters as unsigned
            // would change the hash of such texts.
            hash *= 16777619u;
            hash ^= static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
        }
    };
    for (const TPair& pair : mPairs) {
        mix(pair.first);
        mix(pair.second);
    }
    return hash;
}

/*
 * Finds the placeholders once, in the constructor, and joins the result from them on each
 * GetResult call. mPlaceholders maps the position of each start delimiter to a name, and mFields
 * maps that name to its values, so a name that occurs several times shares one set. SetField and
 * AddToField change only the values, so a template can be filled and read again.
 */
#include "TarnBase/General/Strings/SimpleTemplate.h"

#include <cctype>
#include <cstring>

namespace {

typedef TSimpleTemplate::TText TText;

// Position of `pattern` in `text` at or after `from`, or -1.
int Find(const TText& text, const TText& pattern, int from) {
    // Starting at the length itself is allowed and reads just the terminator; anything further
    // would be outside the text.
    if (from > text.GetLength()) return -1;
    const char* found = std::strstr(text.GetData() + from, pattern.GetData());
    return found ? static_cast<int>(found - text.GetData()) : -1;
}

bool IsFieldName(const TText& name) {
    // The cast is needed because isalpha and isalnum are undefined for negative char values.
    if (name.IsEmpty() || !std::isalpha(static_cast<unsigned char>(name.GetCharacter(0)))) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

} // namespace

const TText TSimpleTemplate::DefaultDelim("##");

void TSimpleTemplateReplacements::Add(const TText& name, TText& value, bool replace) {
    auto found = mPairs.find(name);
    if (found == mPairs.end()) {
        mPairs.emplace(name, value);
    } else if (replace) {
        found->second = value;
    }
}

bool TSimpleTemplateReplacements::Get(const TText& name, TText& value) const {
    auto found = mPairs.find(name);
    if (found == mPairs.end()) return false;
    value = found->second;
    return true;
}

TSimpleTemplate::TSimpleTemplate(const TText& text, const TText* startDelim, const TText* endDelim)
    : mText(text), mDelimLength(0) {
    // The literal rather than DefaultDelim: a template built while statics
    // are still being constructed must not depend on their order.
    TText start(startDelim ? startDelim->GetData() : "##");
    TText end(startDelim && endDelim ? endDelim->GetData() : start.GetData());
    mDelimLength = start.GetLength() + end.GetLength();
    FindPlaceholders(start, end);
}

void TSimpleTemplate::FindPlaceholders(const TText& start, const TText& end) {
    int length = mText.GetLength();
    int startLength = start.GetLength();
    int position = 0;
    while (position < length) {
        int s = Find(mText, start, position);
        // At least one name character and one delimiter character must follow the start delimiter.
        // Later matches would have even less room, so the search ends.
        if (s < 0 || s + startLength + 1 >= length) break;
        int e = Find(mText, end, s + startLength);
        if (e < 0) {
            position = s + 1;
            continue;
        }
        TText name = mText.Middle(s + startLength, e - s - startLength);
        if (IsFieldName(name)) {
            mFields.emplace(name, TValues());
            mPlaceholders[s] = name;
            position = e + end.GetLength();
        } else {
            // Moving on by one character instead of past the end delimiter lets a later start
            // still match. In ####A## the tries at 0 and 1 give no valid name, and the one at 2
            // finds A.
            position = s + 1;
        }
    }
}

// Drops all earlier values, where AddToField keeps them and appends. Both store null as an empty
// text.
bool TSimpleTemplate::SetField(const TText& name, const char* value) {
    auto field = mFields.find(name);
    if (field == mFields.end()) return false;
    field->second.clear();
    field->second.emplace_back(value ? value : "");
    return true;
}

bool TSimpleTemplate::AddToField(const TText& name, const char* value) {
    auto field = mFields.find(name);
    if (field == mFields.end()) return false;
    field->second.emplace_back(value ? value : "");
    return true;
}

bool TSimpleTemplate::SetFields(const TSimpleTemplateReplacements& replacements) {
    bool all = true;
    // An unknown name does not stop the loop, so the names that do exist are still set.
    for (const auto& pair : replacements.GetPairs())
        if (!SetField(pair.first, pair.second)) all = false;
    return all;
}

bool TSimpleTemplate::GetResult(TText& result) {
    result = "";
    int from = 0;
    // The walk relies on ascending positions, as from only moves forward. A field without values
    // leaves nothing in place of its placeholder.
    for (const auto& placeholder : mPlaceholders) {
        int s = placeholder.first;
        if (from < s) result.Append(mText.Middle(from, s - from));
        for (const TText& value : mFields[placeholder.second]) result.Append(value);
        // mDelimLength covers both delimiters: in Hi ##Name##! the placeholder starts at 3, so
        // from becomes 3 + 4 + 4 = 11, the position of the exclamation mark.
        from = s + placeholder.second.GetLength() + mDelimLength;
    }
    if (from < mText.GetLength()) result.Append(mText.From(from));
    return true;
}

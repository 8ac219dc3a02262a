#pragma once
// TSimpleTemplate fills a text template: fields stand in the text as names
// between a start and an end delimiter (by default ##Name##); each field gets
// one or more values, and the result is the text with every placeholder
// replaced by its field's values run together. A name must start with a
// letter and hold only letters and digits; anything else between delimiters
// stays in the text as written.
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"

#include <deque>

class TAsciiOutFilter;

class TSimpleTemplateReplacements {
public:
    typedef TString TText;

    TSimpleTemplateReplacements() = default;
    // An existing name keeps its value unless `replace` is set.
    void Add(const TText& name, TText& value, bool replace);
    bool Get(const TText& name, TText& value) const;

    const TLibMap<TText, TText>& GetPairs() const { return mPairs; }

private:
    TLibMap<TText, TText> mPairs;
};

class TSimpleTemplate {
public:
    typedef TString TText;

    static const TText DefaultDelim;

    // A null start delimiter makes both "##"; a null end delimiter alone
    // makes it equal to the start delimiter.
    TSimpleTemplate(const TText& text, const TText* startDelim, const TText* endDelim);

    // False when the template has no placeholder of that name.
    bool SetField(const TText& name, const char* value);
    bool AddToField(const TText& name, const char* value);
    // Sets every named field; false when any name is not a field.
    bool SetFields(const TSimpleTemplateReplacements& replacements);
    bool GetResult(TText& result);
    bool WriteToFile(TAsciiOutFilter& filter);
    bool WriteFile(const char* path);

private:
    typedef std::deque<TText, TLibSTLAllocator<TText>> TValues;

    void FindPlaceholders(const TText& start, const TText& end);

    TText mText;
    TLibMap<TText, TValues> mFields;
    TLibMap<int, TText> mPlaceholders; // by position in the text
    int mDelimLength;
};

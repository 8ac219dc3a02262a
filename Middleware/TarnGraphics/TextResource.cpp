/*
 * Reads a whole file into memory, cuts it into records of words and answers key lookups over the
 * stored records by linear search. Loading replaces the previous records as a whole. The macro at
 * the end gives each listed resource class a factory object and points the class's static mFactory
 * at it.
 */
#include "Middleware/TarnGraphics/TextResource.h"

#include "Middleware/TarnGraphics/AnimationSet.h"

#include "TarnBase/Files/FileObj.h"

#include <strings.h>

TError TTextGraphicsResource::LoadAscii(TFileObj* file) {
    if (!file) return TError(kErrFail);
    mRecords = ParseRecords(ReadAll(file));
    return TError(kErrOk);
}

std::string TTextGraphicsResource::ReadAll(TFileObj* file) {
    std::string text;
    char buffer[4096];
    // A count of zero or less ends the loop, and what was read up to then is the result.
    for (int read; (read = file->Read(buffer, int(sizeof buffer))) > 0;) text.append(buffer, size_t(read));
    return text;
}

// Words are joined again with one blank, so a line "name  big   tree" gives "big tree" whatever
// its spacing was. A key that stands alone on its line gives the same empty string as a missing
// key.
std::string TTextGraphicsResource::GetValue(const char* key) const {
    for (const TRecord& record : mRecords) {
        // Reading record[0] needs no check because ParseRecords stores no empty record.
        if (strcasecmp(record[0].c_str(), key) != 0) continue;
        std::string value;
        for (size_t i = 1; i < record.size(); ++i) value += (i > 1 ? " " : "") + record[i];
        return value;
    }
    return {};
}

std::vector<TTextGraphicsResource::TRecord> TTextGraphicsResource::ParseRecords(const std::string& text) {
    std::vector<TRecord> records;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a newline ends at the end of the text.
        if (end == std::string::npos) end = text.size();
        TRecord record;
        size_t at = start;
        while (at < end) {
            while (at < end && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r')) ++at;
            size_t wordEnd = at;
            while (wordEnd < end && text[wordEnd] != ' ' && text[wordEnd] != '\t' && text[wordEnd] != '\r') ++wordEnd;
            // Trailing blanks leave wordEnd equal to at; without this test they would add an empty
            // word, and record[0][0] below relies on words having a character.
            if (wordEnd > at) record.emplace_back(text, at, wordEnd - at);
            at = wordEnd;
        }
        // Only the first word is tested, so an indented '#' line is skipped too, while a '#' later
        // in a line stays part of the record.
        if (!record.empty() && record[0][0] != '#') records.push_back(std::move(record));
        start = end + 1;
    }
    return records;
}

// The name is a named array because a string literal cannot be a template argument. The unnamed
// namespace keeps the factory types and objects local to this source file.
#define TARN_TEXT_RESOURCE_FACTORY(Class)                                                                              \
    namespace {                                                                                                        \
    constexpr char Class##Name[] = #Class;                                                                             \
    class Class##Factory : public TResourceFactoryOf<TTextGraphicsResourceTraits<Class, Class##Name>> {};              \
    Class##Factory The##Class##Factory;                                                                                \
    }                                                                                                                  \
    TResourceFactory* Class::mFactory = &The##Class##Factory;

TARN_TEXT_RESOURCE_FACTORY(TAnimation)
TARN_TEXT_RESOURCE_FACTORY(TAnimationSet)
TARN_TEXT_RESOURCE_FACTORY(TAnimationEventSet)
TARN_TEXT_RESOURCE_FACTORY(TElementClumpCollection)
TARN_TEXT_RESOURCE_FACTORY(TStoredElementFile)
TARN_TEXT_RESOURCE_FACTORY(TModelInfo)

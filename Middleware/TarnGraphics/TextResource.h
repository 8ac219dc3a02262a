#pragma once
// Renderer resources that the headless renderer reads from small text files
// of the project's own: one record a line, words separated by blanks, blank
// lines and lines starting with '#' skipped. A resource keeps its records;
// the classes below give them their meaning:
//   TAnimation               "duration <seconds>", "loop <0|1>"
//   TAnimationSet            AnimationSet.h
//   TAnimationEventSet       "<event name> <seconds>"
//   TElementClumpCollection  one element name a line
//   TStoredElementFile       "<element name> <geometry file>"
//   TModelInfo               "<key> <value>"
#include "Middleware/TarnGraphics/GraphicsResource.h"

#include <string>
#include <vector>

class TTextGraphicsResource : public TGraphicsResource {
public:
    typedef std::vector<std::string> TRecord;

    TError LoadAscii(TFileObj* file) override;
    bool IsValidVersion(uint32_t, bool ascii) override { return ascii; }

    const std::vector<TRecord>& GetRecords() const { return mRecords; }
    // The words after the first record whose first word is key (case
    // ignored); empty when there is none.
    std::string GetValue(const char* key) const;

    // The rest of the file.
    static std::string ReadAll(TFileObj* file);
    // Splits text into records as LoadAscii does.
    static std::vector<TRecord> ParseRecords(const std::string& text);

protected:
    std::vector<TRecord> mRecords;
};

// The answers of a text-loaded resource's factory: an ascii form without a
// version header, no binary form.
template <class T, const char* Name>
struct TTextGraphicsResourceTraits : TGraphicsResourceTraits<T, Name> {
    static constexpr bool AsciiVersioned = false;
};

#define TARN_TEXT_RESOURCE_CLASS(Class)                                                                                \
    class Class : public TTextGraphicsResource {                                                                       \
    public:                                                                                                            \
        static TResourceFactory* mFactory;                                                                             \
        TResourceFactory* GetFactory() override { return mFactory; }                                                   \
    };

TARN_TEXT_RESOURCE_CLASS(TAnimation)
TARN_TEXT_RESOURCE_CLASS(TAnimationEventSet)
TARN_TEXT_RESOURCE_CLASS(TElementClumpCollection)
TARN_TEXT_RESOURCE_CLASS(TStoredElementFile)
TARN_TEXT_RESOURCE_CLASS(TModelInfo)

#undef TARN_TEXT_RESOURCE_CLASS

#pragma once
// Helpers of the character tests: text records written to and read from
// memory, and a character description in the description set.
#include "DravexGame/Characters/Character.h"
#include "DravexGame/Characters/EntityActionTypes.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/Entities/EntityTable.h"
#include "DravexGame/System/KeywordReader.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/MemoryFile.h"

#include <gtest/gtest.h>

#include <string>

namespace chartest {

constexpr uint32_t kCharacterDescription = 3001;

// What write puts into an ascii output filter.
template <class Write>
std::string WriteText(Write write) {
    TManagedFileBuf file;
    file.Open(0x4, 0);
    TAsciiOutFilter out;
    out.Open(&file);
    write(out);
    out.CloseLayer();
    return std::string(reinterpret_cast<const char*>(file.GetBuffer()), size_t(file.Length()));
}

// Runs read over the text as an ascii input filter; "Next" follows the text
// so that the reader's first unknown line is seen.
template <class Read>
void ReadText(const std::string& text, Read read) {
    std::string copy = text + "Next\n";
    TFixedFileBuf file;
    file.Open(reinterpret_cast<unsigned char*>(copy.data()), static_cast<int>(copy.size()), 0x2);
    TAsciiInFilter in;
    in.Open(&file);
    ResetKeywordLine();
    read(in);
    in.CloseLayer();
}

// A character description read from text and added to the set.
inline TEntCharacterDescription* AddCharacterDescription(const std::string& text, uint32_t id = kCharacterDescription) {
    auto* description = new TEntCharacterDescription;
    description->SetDescriptionID(id);
    ReadText(text, [&](TAsciiInFilter& in) { description->ReadAscii(in); });
    GetEntityDescriptions()->Insert(description);
    return description;
}

inline TEntCharacter* MakeCharacter(const TVector3& position = TVector3(0.0f, 0.0f, 0.0f)) {
    return new TEntCharacter(position, FindEntityDescription(kCharacterDescription), NewEntityID());
}

} // namespace chartest

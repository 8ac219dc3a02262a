#pragma once
// Helpers of the world grid tests: pattern sets read from text, the level
// file's load and save by name, whole files as text.
#include "DravexGame/Entities/EntityDescription.h"
#include "DravexGame/Entities/EntityDescriptionSet.h"
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/MemoryFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace worldtest {

// A description read from the text of a description file and put into the
// description set; null when the text is not a description.
inline TEntityDescription* AddDescriptionText(const std::string& text, const std::string& fileName) {
    std::string copy = text;
    TFixedFileBuf file;
    file.Open(reinterpret_cast<unsigned char*>(copy.data()), static_cast<int>(copy.size()), 0x2);
    TAsciiInFilter filter;
    filter.Open(&file);
    ResetKeywordLine();
    TEntityDescription* description = ReadEntityDescription(filter, fileName.c_str());
    filter.CloseLayer();
    ResetKeywordLine();
    if (description) GetEntityDescriptions()->Insert(description);
    return description;
}
// A description of an entity type with only its object name, under an ID.
inline TEntityDescription* AddDescription(uint32_t id, const char* type, const char* name = "Thing") {
    char fileName[64];
    std::snprintf(fileName, sizeof fileName, "%05u_%s.desc", id, name);
    return AddDescriptionText(std::string("ObjType=") + type + "\nObjName=" + name + "\n---\n---\n---\n---\n",
                              fileName);
}
inline TEntSceneryDescription* AddSceneryDescription(uint32_t id, const char* name = "Tile") {
    return static_cast<TEntSceneryDescription*>(AddDescription(id, "Scenery", name));
}
// Every description goes; the next use reads the mounted files again.
inline void ClearDescriptions() { ReleaseEntityDescriptions(); }

// A pattern set read from text under a tag (the set holds one reference,
// the caller's). The text must outlive nothing: it is read at once.
inline TPatternSet* ReadPatternSet(const std::string& text, const char* tag) {
    std::string copy = text;
    TFixedFileBuf file;
    file.Open(reinterpret_cast<unsigned char*>(copy.data()), static_cast<int>(copy.size()), 0x2);
    TAsciiInFilter filter;
    filter.Open(&file);
    auto* set = new TPatternSet;
    set->SetTag(tag);
    ResetKeywordLine();
    set->ReadAscii(&filter);
    set->ClearDefines();
    filter.CloseLayer();
    return set;
}

inline int LoadLayout(const char* name) {
    TError error;
    return GetWorldGrid().LoadLayout(error, name).GetCode();
}

inline int SaveLayout(const char* name) {
    TError error;
    return GetWorldGrid().SaveLayout(error, name).GetCode();
}

inline std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace worldtest

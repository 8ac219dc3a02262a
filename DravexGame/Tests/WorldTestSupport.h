#pragma once
// Helpers of the world grid tests: pattern sets read from text, the level
// file's load and save by name, whole files as text.
#include "DravexGame/System/KeywordReader.h"
#include "DravexGame/World/EntSceneryDescription.h"
#include "DravexGame/World/PatternSet.h"
#include "DravexGame/World/WorldLayout.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/MemoryFile.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace worldtest {

// Descriptions in the description set for a test; ClearDescriptions takes
// them all away.
inline TEntSceneryDescription* AddSceneryDescription(uint32_t id, const char* name = "") {
    auto* d = new TEntSceneryDescription;
    d->mDescriptionID = id;
    d->mObjName = name;
    AddEntityDescription(d);
    return d;
}
// A description of a class of the test's own, under an ID.
template <class TDescription>
TDescription* AddDescriptionOf(uint32_t id) {
    auto* d = new TDescription;
    d->mDescriptionID = id;
    AddEntityDescription(d);
    return d;
}
inline void ClearDescriptions() { ClearEntityDescriptions(); }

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

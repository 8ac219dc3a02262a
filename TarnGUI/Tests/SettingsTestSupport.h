#pragma once
// Reading and writing one settings record through memory files, shared by
// the tests of the settings classes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Tests/FileTestSupport.h"
#include "TarnGUI/Framework/Settings/ControlSettings.h"

namespace settingstest {

typedef TControlSettings::TText TText;
typedef TControlSettings::TSettingsList TList;

template <class T>
std::unique_ptr<T> Fresh(TCSType parentType = eCSUnknown) {
    std::unique_ptr<T> settings(new T);
    settings->SetupDefaults(parentType);
    return settings;
}

inline bool ReadText(TControlSettings& settings, const std::string& text) {
    TMemoryText file(text);
    TAsciiInFilter in;
    EXPECT_TRUE(in.Open(file.Get()));
    bool result = settings.Read(in);
    in.CloseLayer();
    return result;
}

inline std::string WriteText(TControlSettings& settings) {
    TMemorySink sink;
    TAsciiOutFilter out;
    EXPECT_TRUE(out.Open(sink.Get()));
    EXPECT_TRUE(settings.Write(out));
    out.CloseLayer();
    return sink.Text();
}

// The part of the written text after the common section.
inline std::string OwnSections(TControlSettings& settings) {
    std::string text = WriteText(settings);
    size_t common = text.find("---\n");
    return common == std::string::npos ? text : text.substr(common + 4);
}

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

inline const char* const kCommon = "Name=A\n---\n";

} // namespace settingstest

#include "TarnBase/General/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each argument as "name:value|value".
std::vector<std::string> Describe(const TCommandLine& line) {
    std::vector<std::string> out;
    for (int i = 0; i < line.GetNumArgs(); ++i) {
        const TCommandLineArg& arg = line.GetArg(i);
        std::string text = std::string(arg.m_Name.GetData()) + ":";
        for (size_t v = 0; v < arg.m_Values.size(); ++v)
            text += (v ? "|" : "") + std::string(arg.m_Values[v].GetData());
        out.push_back(text);
    }
    return out;
}

} // namespace

TEST(TCommandLine, SplitsIntoSwitchesAndValues) {
    struct Case {
        const char* text;
        std::vector<std::string> args;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"game.exe -windowed", {":game.exe", "-windowed:"}},
        {"--cfg Debug \"Print filter\" all", {"--cfg:Debug|Print filter|all"}},
        // A quoted word still starts a switch when it begins with '-' or '/'.
        {"--cfg Graphics VertexCacheSize -1", {"--cfg:Graphics|VertexCacheSize", "-1:"}},
        {"/x \"-y\" z", {"/x:", "-y:z"}},
        // Empty quotes are dropped; a quote inside a bare word is ordinary.
        {"-a \"\" b\"c", {"-a:b\"c"}},
        // An unclosed quote runs to the end; tabs are ordinary characters.
        {"-a \"one two", {"-a:one two"}},
        {"-a\tb c", {"-a\tb:c"}},
    };
    for (const Case& c : cases) {
        TCommandLine line;
        line.Parse(c.text, '-', " \t");
        EXPECT_EQ(Describe(line), c.args) << c.text;
    }
}

TEST(TCommandLine, ParseAppendsAndLookupIgnoresCase) {
    TCommandLine line;
    line.Parse("-Config a.cfg", '-', " \t");
    line.Parse("-config b.cfg", '-', " \t");
    ASSERT_EQ(line.GetNumArgs(), 2);
    const TCommandLineArg* found = line.GetArg(TString("-CONFIG"));
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->m_Values[0].GetData(), "a.cfg");
    EXPECT_EQ(line.GetArg(TString("-other")), nullptr);
}

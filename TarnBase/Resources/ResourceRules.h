#pragma once
// Resource rules: lines of a rule file (".rre") that turn a name or a path
// into named values with regular expressions. A line holds a keyword
// (PATHRULE, TAGRULE or TYPERULE), a pattern, an optional priority and
// key="value" pairs; each set reads only the lines of its own keyword.
//
//   PATHRULE "textures/<*>.tga" Tag="$1" Type="TTexture"
//   TAGRULE ""^old_(.*)$"" :5 tag="new_$1"
//
// One pair of double quotes holds a wildcard pattern, two pairs a raw
// regular expression (Perl syntax). Patterns match the whole text, without
// regard to case; values are Perl-style formats ($1, $&).
#include <cstdint>

#include <boost/regex.hpp>

#include "TarnBase/Files/FileTime.h"
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"
#include "TarnBase/General/Runtime/ParameterList.h"

struct TResourceRule {
    boost::regex mPattern; // "^" + pattern + "$", Perl syntax, case-insensitive
    TString mValue;
};

// The rules of one priority: lower-cased key to its rules, in file order.
class TResourceRuleGroup {
public:
    typedef TString TText;
    TLibMap<TText, TLibVector<TResourceRule>> mRules;
};

class TResourceRuleSet : public TBaseAllocator {
public:
    typedef TString TText;
    typedef TLibVector<TParameterList> TResults;

    explicit TResourceRuleSet(const TText& keyword);
    TResourceRuleSet(const TResourceRuleSet&) = delete;
    TResourceRuleSet& operator=(const TResourceRuleSet&) = delete;
    ~TResourceRuleSet() = default;

    // Adds the rules of the file after those loaded already. False only when
    // the file cannot be opened. Lines that do not parse are skipped; a
    // pattern that is not a valid expression drops its rules with a message
    // naming the file and line.
    bool LoadRuleFile(const TText& fileName);
    // Appends one parameter list per priority at which a rule of a key that
    // passes the filter (null: every key) produced a value. Always true.
    bool Match(const TText& text, TResults* results, const char* key) const;
    // The loaded files joined by ", ".
    TText GetRuleFileNames() const;
    // The newest modification time of the loaded files; zero when none.
    TFileTime GetNewestRuleFileTime() const;
    const TText& GetKeyword() const { return mKeyword; }

    // The regular expression of a wildcard pattern (without the anchors).
    static TText ConvertWildcard(const char* pattern);

private:
    // Parses one trimmed line; `line` is its number for messages.
    void ParseLine(const TText& fileName, int lineNumber, const char* line);
    void AddRule(const TText& fileName, int lineNumber, uint32_t priority, const TText& key, const TText& pattern,
                 const TText& value);

    TLibMap<uint32_t, TResourceRuleGroup> mGroups;
    TLibVector<TText> mRuleFiles;
    TText mKeyword;
};

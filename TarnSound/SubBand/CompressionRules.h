#pragma once
// Compression rules: the encoder quality of a sound chosen by the name of
// the file being written. "CompressionRules.ini" holds one rule a line, a
// quality then name fragments between stars:
//
//   3 *speech*           speech at quality 3
//   5 *music*loop*       names holding "music" and, after it, "loop"
//
// A rule scores the summed length of its fragments when all of them occur
// in the name in that order (ignoring case), else 0; the first rule of the
// highest score decides. Lines of fewer than three fields and lines whose
// first field is empty or starts with "//" are no rules.
#include "TarnBase/General/LibContainers.h"
#include "TarnBase/General/Strings/StringInt.h"

class TCompressionRules {
public:
    typedef TString TText;

    struct TRule {
        TLibVector<TText> mFragments;
        float mQuality; // 0..10
    };

    void Clear() { mRules.clear(); }
    // Adds the rule of one line, if it is one.
    void AddLine(const char* line);
    // Adds the rules of every line of a text.
    void AddText(const char* text);
    // The quality of the best-matching rule; -1 when there are no rules.
    float Quality(const char* name) const;
    int Score(const TRule& rule, const char* name) const;
    const TLibVector<TRule>& GetRules() const { return mRules; }

private:
    TLibVector<TRule> mRules;
};

// The library's rules, read from "CompressionRules.ini" through the
// resource manager on the first lookup; a missing or unreadable file leaves
// no rules and is not tried again. -1 when there are no rules.
float GetCompressionQuality(const char* fileName);
// The next lookup reads the file again (for tools that edit it, and tests).
void ForgetCompressionRules();

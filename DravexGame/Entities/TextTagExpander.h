#pragma once
// TTextTagExpander: copies a text into an output string, replacing each tag
// (the stretch between OpenChar and CloseChar) by what the first accepting
// handler appends. The game's message texts use it.
#include <functional>
#include <string>
#include <vector>

class TTextTagExpander {
public:
    // (output, start of the tag's contents, its CloseChar, context) → true
    // when the handler has dealt with the tag.
    typedef std::function<bool(std::string&, const char*, const char*, void*)> THandler;

    TTextTagExpander(char openChar, char closeChar) : mOpenChar(openChar), mCloseChar(closeChar) {}

    void AddHandler(THandler handler) { mHandlers.push_back(std::move(handler)); }

    // False when a tag is not closed or no handler accepts it; the output
    // then holds what was expanded up to there.
    bool Expand(std::string& output, const char* text, void* context) const;

private:
    char mOpenChar;
    char mCloseChar;
    std::vector<THandler> mHandlers;
};

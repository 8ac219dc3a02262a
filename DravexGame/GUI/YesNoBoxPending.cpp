/*
 * Keeps a single record, built on first use, that all four functions share: a question replaces
 * the pending command but adds to the list, and a reset empties both.
 */
#include "DravexGame/GUI/YesNoBoxPending.h"

#include "TarnBase/General/CommandQueue.h"

namespace {

struct TYesNoBox {
    std::vector<std::string> mQuestions;
    TCommand* mOpen = nullptr; // not owned
    bool mIsOpen = false;
};

TYesNoBox& Box() {
    static TYesNoBox box;
    return box;
}

} // namespace

void ShowGenericYesNoBox(const char* text, TCommand* yesCommand, int32_t, int32_t, int32_t, const char*, const char*) {
    // A null text becomes an empty entry, since std::string cannot be built from a null pointer.
    Box().mQuestions.push_back(text ? text : "");
    Box().mOpen = yesCommand;
    Box().mIsOpen = true;
}

const std::vector<std::string>& GetYesNoQuestions() { return Box().mQuestions; }

bool AnswerYesNoBox(bool yes) {
    if (!Box().mIsOpen) return false;
    Box().mIsOpen = false;
    if (yes && Box().mOpen) Box().mOpen->Execute();
    Box().mOpen = nullptr;
    return true;
}

void ResetYesNoBox() { Box() = TYesNoBox(); }

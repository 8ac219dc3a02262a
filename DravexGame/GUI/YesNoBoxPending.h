#pragma once
// The least of the generic yes/no box until the game dialogs are built:
// every question is kept (its text and title names) with its Yes command,
// and the answer comes later through AnswerYesNoBox, as a player's click
// would; Yes executes the command.
#include <cstdint>
#include <string>
#include <vector>

class TCommand;

void ShowGenericYesNoBox(const char* text, TCommand* yesCommand, int32_t first, int32_t second, int32_t third,
                         const char* title, const char* layout);
// The texts asked since the last reset, in order.
const std::vector<std::string>& GetYesNoQuestions();
// Answers the latest open question; false when none is open.
bool AnswerYesNoBox(bool yes);
void ResetYesNoBox();

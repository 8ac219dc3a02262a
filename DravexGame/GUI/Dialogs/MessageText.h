#pragma once
// The texts of the message bar's lines. A message's text is the string-table
// entry whose ID is the event's ID:
//   [0x01 header line \n] short form [\n long form]
// The leading byte 0x01 marks a priority message, whose header line is
// skipped; without a line break the short and long forms are the whole
// rest. Tokens in braces are filled from the event ("{Char}", "{Mission}",
// "{EntType}", "{ResearchSubject}", "{EntCost}"; a token may be cut short,
// "{Ch}" reads as "{Char}"); data that cannot be found reads "!!!", a token
// no keyword begins with reads "!token!", and an unclosed brace ends the
// text there.
#include <string>

class TGameEvent;

// The event's text starts with the priority byte.
bool IsPriorityMessage(const TGameEvent& event);
// The short form (first line) or the long form of the event's message,
// tokens filled in; empty when the string table has no text for it.
void GetMessageText(bool shortForm, const TGameEvent& event, std::string& output);

/*
 * Splits a line with a state machine that reads one character per turn, one machine for each
 * syntax. Fields lie back to back in mCharacters, each closed by a zero, and mFieldStarts holds
 * their offsets; offsets stay right when the vector moves its storage, where pointers would not.
 * Split empties both, runs the machine and then counts the filled fields, which the getters read
 * until the next call.
 */
#include "TarnBase/General/Strings/QuotedSplitString.h"

#include <cstdarg>
#include <cstdio>

TQuotedSplitString::TQuotedSplitString(TSyntax syntax, unsigned int characters, unsigned int fields)
    : mSyntax(syntax), mNumFilled(0) {
    mCharacters.reserve(characters);
    mFieldStarts.reserve(fields);
}

// Null is split as an empty line. mLastError is written only on failure, so the return value tells
// whether its message belongs to this call. After a failure mNumFilled stays 0.
bool TQuotedSplitString::Split(const char* line) {
    mCharacters.clear();
    mFieldStarts.clear();
    mNumFilled = 0;
    if (!line) line = "";

    bool ok;
    switch (mSyntax) {
    case SyntaxCSV: ok = SplitCSV(line); break;
    case SyntaxCommandLine: ok = SplitCommandLine(line); break;
    default: mLastError.SPrintf("Code error. syntax %d not in enum.", static_cast<int>(mSyntax)); return false;
    }
    if (!ok) return false;
    for (unsigned int i = 0; i < GetNumFields(); ++i)
        if (GetFieldLength(i)) ++mNumFilled;
    return true;
}

const char* TQuotedSplitString::GetField(unsigned int index) const {
    if (index >= GetNumFields()) return "";
    return mCharacters.data() + mFieldStarts[index];
}

unsigned int TQuotedSplitString::GetFieldLength(unsigned int index) const {
    if (index >= GetNumFields()) return 0;
    // A field ends one before the next start, or before the end of the storage for the last one;
    // the 1 taken off is the terminator. The CSV line ab,,c is stored in 6 chars with starts 0, 3
    // and 4, which gives lengths 2, 0 and 1.
    unsigned int end =
        index + 1 < GetNumFields() ? mFieldStarts[index + 1] : static_cast<unsigned int>(mCharacters.size());
    return end - mFieldStarts[index] - 1;
}

bool TQuotedSplitString::Fail(const char* format, ...) {
    // GetFieldLength counts on a terminator after every field, so Fail may be called only while a
    // field is open. That holds in every state that calls it.
    CloseField();
    char message[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    mLastError = message;
    return false;
}

// A field is opened before its first character is looked at, so an empty line gives one empty
// field and "a," gives two. Blanks are kept, and a quote after the start of an unquoted field is
// an ordinary character.
bool TQuotedSplitString::SplitCSV(const char* line) {
    enum { FieldStart, Plain, Quoted, AfterQuote } state = FieldStart;
    for (int i = 0;; ++i) {
        char c = line[i];
        switch (state) {
        case FieldStart:
            StartField();
            if (c == 0) {
                CloseField();
                return true;
            }
            if (c == '"') {
                state = Quoted;
            } else if (c == ',') {
                CloseField();
            } else {
                push_char(c);
                state = Plain;
            }
            break;
        case Quoted:
            if (c == 0) return Fail("Unterminated quote in CSV line.");
            if (c == '"')
                state = AfterQuote;
            else
                push_char(c);
            break;
        case Plain:
        case AfterQuote:
            if (c == 0) {
                CloseField();
                return true;
            }
            if (c == ',') {
                CloseField();
                state = FieldStart;
            } else if (state == Plain) {
                push_char(c);
            } else if (c == '"') {
                // For "a""b" the second quote leads to AfterQuote and the third comes here, so the
                // field reads a"b.
                push_char('"'); // a doubled quote inside a quoted field
                state = Quoted;
            } else {
                // AfterQuote was entered one character earlier, so i - 1 is the zero-based column
                // of the quote that closed the field.
                return Fail("Stray quote in csv line at column %d.", i - 1);
            }
            break;
        }
    }
}

// Runs of blanks between words are skipped, so an empty line gives no fields; an empty field has
// to be written as "". Only the space separates words, and a tab is an ordinary character.
bool TQuotedSplitString::SplitCommandLine(const char* line) {
    enum { Between, Plain, Quoted, Escape, QuotedEscape } state = Between;
    for (int i = 0;; ++i) {
        char c = line[i];
        switch (state) {
        case Between:
            if (c == 0) return true;
            if (c == ' ') break;
            StartField();
            if (c == '"') {
                state = Quoted;
            } else if (c == '\\') {
                state = Escape;
            } else {
                push_char(c);
                state = Plain;
            }
            break;
        case Plain:
            if (c == 0 || c == ' ') {
                CloseField();
                if (c == 0) return true;
                state = Between;
            } else if (c == '"') {
                // A quote inside a word switches quoting on without ending the field: a"b c"d is
                // the single field ab cd.
                state = Quoted;
            } else if (c == '\\') {
                state = Escape;
            } else {
                push_char(c);
            }
            break;
        case Quoted:
            if (c == 0) return Fail("Unterminated quote");
            if (c == '\\')
                state = QuotedEscape;
            else if (c == '"')
                state = Plain;
            else
                push_char(c);
            break;
        case Escape:
        case QuotedEscape: {
            if (c == 0) return Fail("Unterminated escape");
            // A blank needs no escape inside quotes, so it is accepted only outside them. Other
            // characters fail, which means a path such as C:\dir needs its backslash doubled.
            bool known = c == '"' || c == '\\' || (state == Escape && c == ' ');
            if (!known) return Fail("Unrecognised escape character: '%c'", c);
            push_char(c);
            state = state == Escape ? Plain : Quoted;
            break;
        }
        }
    }
}

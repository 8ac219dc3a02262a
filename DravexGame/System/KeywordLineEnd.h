#pragma once
// Whether the keyword reader's last line ended with its line end. The
// game's writers end every line, so a last line without one was cut: the
// readers of whole files (levels, pattern files) refuse it. True after
// ResetKeywordLine and for a line that was too long and cut by the reader.
bool KeywordLineHadLineEnd();

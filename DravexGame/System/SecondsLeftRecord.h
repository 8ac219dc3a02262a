#pragma once
// A count-down's seconds left in a record, to the float's last bit
// ("key=<%.9g>\n"): a timer read back a little longer or shorter would run
// out a frame apart when it ends near a frame's end. Nothing is written for
// 0; the reader takes the line only when it is the next one and otherwise
// leaves the value as it is, so that a record written without it reads as
// 0 (or as the holder's own start).
class TAsciiInFilter;
class TAsciiOutFilter;

void WriteSecondsLeft(TAsciiOutFilter& stream, const char* key, float seconds);
void ReadSecondsLeft(TAsciiInFilter& filter, const char* key, float& seconds);

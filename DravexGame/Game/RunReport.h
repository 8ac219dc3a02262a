#pragma once
// What the program tells the person at the terminal: the start-up steps,
// the state entered, the frames run and where the debug log is. Every line
// goes to the debug log; while the terminal is on (the program entry turns
// it on, tests leave it off) it is printed to standard output too.
void SetRunReportToTerminal(bool on);
void RunReport(const char* format, ...) __attribute__((format(printf, 1, 2)));

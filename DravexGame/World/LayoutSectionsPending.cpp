#include "DravexGame/World/LayoutSectionsPending.h"

#include "TarnBase/Files/AsciiFilter.h"

// The records of the subsystems not built yet are empty: nothing after the
// keyword line is theirs, so their readers consume nothing.
void SaveGuiState(TAsciiOutFilter&) {}
void LoadGuiState(TAsciiInFilter&) {}

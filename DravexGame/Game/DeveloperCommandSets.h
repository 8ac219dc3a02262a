#pragma once
// The developer console commands live in files of their own beside what
// they inspect; each file's commands are static objects that register
// themselves. Nothing else in the program refers to those files, so the
// console's start names each set once to keep it in the program.
void UseDeveloperCommands();       // Game/DeveloperCommands.cpp
void UseEntityCommands();          // Entities/EntityCommands.cpp
void UsePlayerCommands();          // Entities/PlayerCommands.cpp
void UseLayoutCommands();          // World/LayoutCommands.cpp
void UseWorldDominationCommands(); // WorldMap/WorldDominationCommands.cpp
void UseLawAgencyCommands();       // WorldMap/LawAgencyCommands.cpp
void UseActOfInfamyCommands();     // WorldMap/ActOfInfamyRecord.cpp

inline void UseAllDeveloperCommandSets() {
    UseDeveloperCommands();
    UseEntityCommands();
    UsePlayerCommands();
    UseLayoutCommands();
    UseWorldDominationCommands();
    UseLawAgencyCommands();
    UseActOfInfamyCommands();
}

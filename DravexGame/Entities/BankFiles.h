#pragma once
// The files of the mounted resource sources, found without resource rules:
// every bank of the resource manager in its search order lets its storage
// enumerate its files. The description set reads every ".desc" file this
// way, and the headless renderer finds model files by their names.
#include "TarnBase/General/Strings/StringInt.h"

#include <functional>
#include <string>

class TFileObj;
class TResourceStorage_I;

// Calls visit(storage, relative path) for each file of each bank's storage
// (the source tree, else the compiled storage); visit returns false to stop.
void ForEachBankFile(const std::function<bool(TResourceStorage_I*, const char*)>& visit);

// The file name of a path: the text after the last "/" or "\".
const char* BankFileName(const char* path);

// The first file, in bank order, whose file name equals the file name of
// the given path ignoring case (directories are not compared). False when
// there is none.
bool FindBankFile(const char* fileName, TResourceStorage_I*& storage, std::string& path);

// Opens a file of a storage (the whole file read at open), hands it to use
// and closes it. False when it cannot be opened.
bool UseStorageFile(TResourceStorage_I* storage, const char* path, const std::function<void(TFileObj&)>& use);

// The whole text of a file found by FindBankFile; false when there is none
// or it cannot be read.
bool ReadBankFileText(const char* fileName, std::string& text);

// Installs ReadBankFileText as the renderer's source of model files.
void UseBankFilesForModels();

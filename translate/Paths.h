#pragma once

#include <string>

// Cuts the path at its last dot when that dot lies after the last folder
// separator, giving the base name of every output file.
void StripExtension(std::string& strPath);

// Where a file to be written lies once symbolic links are followed.
#pragma once

#include "FileHandle.h"

#include <string>

// The folder, held open so that every later step works in that same folder
// whatever happens to the path meanwhile, and the file's name in it.
struct TFileLocation {
    TFileHandle Folder;
    std::string Name;
};

// Follows the symbolic links that path's last component leads through, one
// at a time as the system does when it opens a file, and opens the folder of
// the file reached. A link that leads to no file gives the place of the
// missing file it names, so that writing creates it and the link stays. The
// file reached may be of any kind, or missing. Throws EFileError
// "Cannot create file <path> (reason)".
TFileLocation LocateFile(const std::string& path);

// Where the file layer writes a picture.
#pragma once

#include "Classes.h"

#include <cstddef>
#include <string>

// Bytes in order, then Commit once all of them are written. An output that
// can hold back a half-written picture shows nothing of it unless committed.
class TPictureOutput : public TStream {
public:
    // Finishes the output. Throws EFileError with the reason.
    virtual void Commit() = 0;
};

// Writes all count bytes to descriptor, waiting while a non-blocking one is
// full. Throws EFileError "Stream write error (reason)" about fileName.
void WriteAll(int descriptor, const void* bytes, std::size_t count, const std::string& fileName);

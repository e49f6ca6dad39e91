// Writing a file so that readers see either its old content or the whole new one.
#pragma once

#include "Classes.h"

#include <string>

// A fresh file beside path that takes the bytes and, on Commit, is renamed
// over path. Unless committed, the temporary file is removed when this goes
// and path is left as it was. Failures throw EWriteError with the reason.
class TAtomicFile : public TStream {
public:
    explicit TAtomicFile(const std::string& path);
    ~TAtomicFile() override;

    void WriteBuffer(const void* Buffer, std::size_t Count) override;
    void Commit();

private:
    std::string Target;
    std::string Path;
    int Descriptor = -1;
    bool Committed = false;
};

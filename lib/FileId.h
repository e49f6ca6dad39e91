// Which file a name leads to, whatever the name.
#pragma once

#include <sys/stat.h>

struct TFileId {
    dev_t Device = 0;
    ino_t Inode = 0;

    static TFileId Of(const struct stat& status) noexcept { return {status.st_dev, status.st_ino}; }
    friend bool operator==(const TFileId&, const TFileId&) = default;
};

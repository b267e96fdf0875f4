// What a document knows of its file on disk: the identity and state of
// the file as it was last loaded or saved, so that a change by another
// program is noticed (in a window, by the file watcher) and never
// overwritten without asking (by the save).
#pragma once

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace tev {

struct DiskStamp {
    bool known = false;   // false: nothing to compare with (unnamed, never loaded)
    bool exists = false;  // the file was there
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0;
    bool operator==(const DiskStamp&) const = default;
};

// The file at `name` now (following symbolic links): missing is a known
// state; another error (a folder we may not search) gives an unknown one.
DiskStamp StampOf(const std::string& name);
DiskStamp StampOf(const struct stat& st);

// True when the file differs from the stamp in a way a save must ask
// about: it is there and is not the file last loaded or saved. A file that
// was deleted is written anew without a question.
bool ChangedOnDisk(const DiskStamp& stamp, const DiskStamp& now);

}  // namespace tev

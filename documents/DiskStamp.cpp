/*
 * Builds stamps from stat results and compares them: a successful stat gives a known stamp of an
 * existing file, and a missing file gives a known stamp of an absent one.
 */
#include "documents/DiskStamp.h"

#include <cerrno>

namespace tev {

DiskStamp StampOf(const struct stat& st)
{
    DiskStamp s;
    s.known = true;
    s.exists = true;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

DiskStamp StampOf(const std::string& name)
{
    struct stat st {};
    if (::stat(name.c_str(), &st) == 0) return StampOf(st);
    DiskStamp s;
    // Any other stat error leaves the stamp unknown, and ChangedOnDisk never reports an unknown
    // stamp.
    s.known = errno == ENOENT || errno == ENOTDIR;
    return s;
}

bool ChangedOnDisk(const DiskStamp& stamp, const DiskStamp& now)
{
    return stamp.known && now.known && now.exists && !(now == stamp);
}

}  // namespace tev

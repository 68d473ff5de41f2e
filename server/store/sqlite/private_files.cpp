#include "server/store/sqlite/private_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace server::store::sqlite {

namespace {

constexpr mode_t kPrivateFile = 0600;
constexpr mode_t kPrivateFolder = 0700;

std::string failure(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Opens (creating if needed) and sets the mode through the descriptor, so
// that a link swapped in between cannot redirect the change.
bool make_private(const std::string& path, bool create, std::string& error) {
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
    const int fd = ::open(path.c_str(), flags, kPrivateFile);
    if (fd < 0) {
        if (!create && errno == ENOENT) return true;  // no such companion: nothing to do
        error = failure("cannot open " + path);
        return false;
    }
    const bool ok = ::fchmod(fd, kPrivateFile) == 0;
    if (!ok) error = failure("cannot make " + path + " private");
    ::close(fd);
    return ok;
}

}  // namespace

bool prepare_private_database(const std::string& path, std::string& error) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) {
        if (::mkdir(folder.c_str(), kPrivateFolder) == 0) {
            // mkdir's mode passed through the umask; this one does not.
            if (::chmod(folder.c_str(), kPrivateFolder) != 0) {
                error = failure("cannot make the folder " + folder.string() + " private");
                return false;
            }
        } else if (errno != EEXIST) {
            error = failure("cannot make the folder " + folder.string());
            return false;
        }
    }
    return make_private(path, true, error) && make_private(path + "-wal", false, error) &&
           make_private(path + "-shm", false, error);
}

}  // namespace server::store::sqlite

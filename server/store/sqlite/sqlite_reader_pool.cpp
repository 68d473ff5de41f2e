/*
 * Leases come from the idle list first and open a new connection only when it is empty; a lease's
 * destructor returns its connection through give_back. The mutex guards only the list, so a slow
 * open holds up no other reader.
 */
#include "server/store/sqlite/sqlite_reader_pool.hpp"

#include <sqlite3.h>

namespace server::store::sqlite {

SqliteReaderPool::Lease SqliteReaderPool::acquire() {
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            sqlite3* connection = idle_.back();
            idle_.pop_back();
            return Lease(this, connection);
        }
    }
    sqlite3* connection = nullptr;
    const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path_.c_str(), &connection, flags, nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle that must be closed; closing null does
        // nothing.
        sqlite3_close(connection);
        return Lease(this, nullptr);
    }
    sqlite3_extended_result_codes(connection, 1);
    sqlite3_busy_timeout(connection, static_cast<int>(READ_WAIT.count()));
    return Lease(this, connection);
}

void SqliteReaderPool::give_back(sqlite3* connection) {
    std::lock_guard lock(mutex_);
    idle_.push_back(connection);
}

void SqliteReaderPool::close() {
    std::lock_guard lock(mutex_);
    for (sqlite3* connection : idle_) sqlite3_close(connection);
    idle_.clear();
}

}  // namespace server::store::sqlite

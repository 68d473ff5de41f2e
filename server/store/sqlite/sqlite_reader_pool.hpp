#pragma once
// Read-only connections to one SQLite database, one per reader at a time.
// In WAL mode a read on a connection of its own sees the last commit while a
// write is in progress (in this process or another), so reads never wait
// behind writes. A connection is opened when every open one is in use; the
// pool thus grows to the number of threads that read at once and no further.
#include <chrono>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace server::store::sqlite {

class SqliteReaderPool {
  public:
    // How long a read waits for a lock that does block readers (WAL recovery,
    // another process in exclusive locking mode) before it fails.
    static constexpr std::chrono::milliseconds READ_WAIT{1000};

    explicit SqliteReaderPool(std::string path) : path_(std::move(path)) {}
    ~SqliteReaderPool() { close(); }
    SqliteReaderPool(const SqliteReaderPool&) = delete;
    SqliteReaderPool& operator=(const SqliteReaderPool&) = delete;

    // One connection, handed back to the pool when the lease ends.
    class Lease {
      public:
        Lease(Lease&& other) noexcept
            : pool_(other.pool_), connection_(std::exchange(other.connection_, nullptr)) {}
        Lease& operator=(Lease&&) = delete;
        Lease(const Lease&) = delete;
        ~Lease() {
            if (connection_) pool_->give_back(connection_);
        }
        // Null when no connection could be opened.
        sqlite3* get() const { return connection_; }

      private:
        friend class SqliteReaderPool;
        Lease(SqliteReaderPool* pool, sqlite3* connection) : pool_(pool), connection_(connection) {}
        SqliteReaderPool* pool_;
        sqlite3* connection_;
    };

    Lease acquire();
    // Closes the idle connections; every lease must have ended.
    void close();

  private:
    void give_back(sqlite3* connection);

    const std::string path_;
    std::mutex mutex_;
    std::vector<sqlite3*> idle_;
};

}  // namespace server::store::sqlite

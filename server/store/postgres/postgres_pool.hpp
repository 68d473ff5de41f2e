#pragma once
// A small pool of PostgreSQL connections shared by the server's workers.
// Connections open when first needed; one that broke (the database restarted,
// the network was cut) is dropped when it is handed back or found dead while
// idle, and the next request opens a new one. A worker waits for a free
// connection only while all of them are in use by others.
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "server/store/postgres/postgres_connection.hpp"

namespace server::store::postgres {

class PostgresPool {
  public:
    PostgresPool(std::string uri, std::size_t size) : uri_(std::move(uri)), size_(size) {}
    PostgresPool(const PostgresPool&) = delete;
    PostgresPool& operator=(const PostgresPool&) = delete;

    // A connection lent to one worker, given back when dropped.
    class Lease {
      public:
        Lease(Lease&& other) noexcept
            : pool_(other.pool_), connection_(std::move(other.connection_)) {}
        Lease& operator=(Lease&&) = delete;
        ~Lease();
        explicit operator bool() const { return connection_ != nullptr; }
        PGconn* get() const { return connection_.get(); }

      private:
        friend class PostgresPool;
        Lease(PostgresPool* pool, PgConnection connection)
            : pool_(pool), connection_(std::move(connection)) {}
        PostgresPool* pool_;
        PgConnection connection_;
    };

    // A usable connection, or an empty lease with `error` set when none can
    // be opened.
    Lease acquire(std::string& error);

  private:
    void give_back(PgConnection connection);

    const std::string uri_;
    const std::size_t size_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<PgConnection> idle_;
    std::size_t open_ = 0;  // idle and lent
};

}  // namespace server::store::postgres

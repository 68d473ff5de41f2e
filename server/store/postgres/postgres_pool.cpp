/*
 * Lends connections to workers while keeping open_, which counts idle, lent and still-connecting
 * ones, at or below size_. acquire reuses an idle connection or reserves a slot and connects with
 * the mutex released. The lease's destructor hands the connection to give_back, which shelves it
 * or frees its slot, then wakes one waiter.
 */
#include "server/store/postgres/postgres_pool.hpp"

#include "server/log/request_log.hpp"

namespace server::store::postgres {

PostgresPool::Lease::~Lease() {
    // A moved-from or empty lease holds null and returns nothing, so a slot is not released twice.
    if (connection_) pool_->give_back(std::move(connection_));
}

PostgresPool::Lease PostgresPool::acquire(std::string& error) {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [this] { return !idle_.empty() || open_ < size_; });
    while (!idle_.empty()) {
        PgConnection connection = std::move(idle_.back());
        idle_.pop_back();
        if (pg_connection_usable(connection.get())) return Lease(this, std::move(connection));
        // Each dead connection frees its slot, so there is room below: with size_ 4 all open and
        // one idle but dead, open_ goes 4, 3, then 4 again.
        --open_;
        log::log_error("database connection lost: reconnecting");
    }
    ++open_;  // reserve the slot while connecting without the lock
    lock.unlock();
    PgConnection connection = pg_connect(uri_, error);
    if (!connection) {
        lock.lock();
        --open_;
        freed_.notify_one();
        log::log_error("cannot connect to the database: " + error);
        return Lease(this, nullptr);
    }
    return Lease(this, std::move(connection));
}

void PostgresPool::give_back(PgConnection connection) {
    const bool usable = PQstatus(connection.get()) == CONNECTION_OK &&
                        PQtransactionStatus(connection.get()) == PQTRANS_IDLE;
    if (!usable) {
        log::log_error("database connection lost (" + pg_error_text(connection.get()) +
                       "): the next request reconnects");
        connection.reset();  // closed outside the lock
    }
    std::lock_guard lock(mutex_);
    if (usable)
        idle_.push_back(std::move(connection));
    else
        --open_;
    freed_.notify_one();
}

}  // namespace server::store::postgres

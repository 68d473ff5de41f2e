/*
 * Starts several servers on one new database so that a single client configuration fits them all.
 * The constructor does the work in order: shared cluster, database, then the servers one by one,
 * where the later ones borrow the first one's certificate and key. It stops at the first failure,
 * leaves the reason in start_log_ and sets started_ only at the very end.
 */
#include "support/server_group.hpp"

#include "support/postgres_cluster.hpp"

namespace server {

ServerGroup::ServerGroup(std::size_t count, std::vector<std::string> extra_arguments) {
    PostgresCluster* cluster = test_postgres_cluster(&start_log_);
    if (!cluster) return;
    const auto uri = cluster->create_database();
    if (!uri) {
        start_log_ = "cannot create a database:\n" + cluster->server_log();
        return;
    }
    uri_ = *uri;
    for (std::size_t i = 0; i < count; ++i) {
        // As behind a front, where every player comes from one address.
        std::vector<std::string> arguments{"--db", uri_, "--max-connections-per-address", "256"};
        // Every RunningServer makes an identity of its own, but these arguments come after its
        // defaults and win. The first server must therefore exist before the others, and client()
        // can use its configuration for all.
        if (i > 0) {
            const RunningServer& first = *servers_.front();
            arguments.insert(arguments.end(),
                             {"--cert", first.cert_path(), "--key", first.key_path()});
        }
        // The caller's arguments go last, so they can override even the shared database and
        // identity.
        arguments.insert(arguments.end(), extra_arguments.begin(), extra_arguments.end());
        servers_.push_back(std::make_unique<RunningServer>(arguments));
        if (!servers_.back()->started()) {
            // The text counts from one: a failure at index 1 is reported as "server 2".
            start_log_ = "server " + std::to_string(i + 1) + " did not start:\n" +
                         servers_.back()->start_log();
            return;
        }
    }
    started_ = true;
}

}  // namespace server

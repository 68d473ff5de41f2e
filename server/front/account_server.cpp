#include "server/front/account_server.hpp"

#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "net/unique_socket.hpp"
#include "server/front/address_limit.hpp"
#include "server/front/address_penalties.hpp"
#include "server/front/awaiting_headers.hpp"
#include "server/front/connection.hpp"
#include "server/front/connection_queue.hpp"
#include "server/front/metrics.hpp"
#include "server/front/metrics_endpoint.hpp"
#include "server/front/parked_connections.hpp"
#include "server/front/server_metrics.hpp"
#include "server/front/tls_identity.hpp"
#include "server/front/tls_server_context.hpp"
#include "server/front/trusted_proxies.hpp"
#include "server/log/request_log.hpp"
#include "server/service/account_service.hpp"
#include "server/service/password_hasher.hpp"
#include "server/service/throttle.hpp"
#include "server/store/open_store.hpp"

namespace server::front {

namespace {

// Descriptors the parking place may hold, well inside the usual limit of
// 1024 open files, with room for the workers, the queue and the database.
constexpr std::size_t MAX_PARKED_CONNECTIONS = 256;
// Connections from trusted fronts whose header has not all arrived. A front
// sends its header with the connection's first bytes, so few ever wait.
constexpr std::size_t MAX_AWAITING_HEADERS = 256;

std::string system_error(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// SIGINT and SIGTERM (stop) and SIGHUP (reload the identity) are blocked in
// every thread and read from a signalfd by
// the accept loop, so no work happens in a signal handler. Must run before
// any thread starts, since threads inherit the mask.
net::UniqueSocket take_over_stop_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return net::UniqueSocket();
    return net::UniqueSocket(signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK));
}

net::UniqueSocket listen_on(const net::SocketAddress& address, std::string& error) {
    net::UniqueSocket socket(
        ::socket(address.family(), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket.valid()) {
        error = system_error("cannot create a socket");
        return net::UniqueSocket();
    }
    const int on = 1;
    setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(socket.get(), address.get(), address.length) != 0 ||
        ::listen(socket.get(), SOMAXCONN) != 0) {
        error = system_error("cannot listen on " + net::format_socket_address(address));
        return net::UniqueSocket();
    }
    return socket;
}

std::string local_address(int socket) {
    net::SocketAddress address;
    address.length = sizeof address.storage;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&address.storage), &address.length) != 0)
        return "unknown";
    return net::format_socket_address(address);
}

// Where the accept loop sends each connection: the queue for the workers,
// the parking place for one that must wait first, or nowhere (closed).
struct Admission {
    ConnectionQueue& queue;
    AddressLimit& address_limit;
    AddressPenalties& penalties;
    ParkedConnections& parked;
    AwaitingHeaders& awaiting_headers;
    const TrustedProxies& trusted_proxies;
    ServerMetrics& metrics;
    bool parking = true;  // false: no waits, connections are queued or closed at once
};

// A connection refused before any worker took it: logged and counted.
void refused(std::string_view outcome, const AcceptedConnection& connection, Admission& admission) {
    log::log_request("unknown", outcome, connection.peer);
    admission.metrics.request("unknown", outcome);
}

void enqueue(AcceptedConnection& connection, Admission& admission) {
    if (!admission.queue.try_push(connection)) refused("busy", connection, admission);
}

// Closes the connection at once when the parking place is full.
void park(AcceptedConnection& connection, ParkedConnections::Then then, Admission& admission) {
    if (!admission.parked.try_park(connection, then, ParkedConnections::Clock::now()) &&
        then == ParkedConnections::Then::Serve)
        refused("busy", connection, admission);
}

// Takes the connection's place among its client address's connections, then
// queues it, parks it or closes it. Behind a trusted front this happens
// once the header has named the client.
void admit(AcceptedConnection connection, Admission& admission) {
    const std::string address(peer_address(connection.peer));
    connection.address_slot = admission.address_limit.try_take(address);
    if (!connection.address_slot.held()) {
        refused("too-many-connections", connection, admission);
        if (admission.parking) park(connection, ParkedConnections::Then::Close, admission);
        return;
    }
    if (admission.parking &&
        admission.penalties.penalised(address, AddressPenalties::Clock::now())) {
        park(connection, ParkedConnections::Then::Serve, admission);
        return;
    }
    enqueue(connection, admission);
}

// Queues or closes the parked connections whose wait is over.
void release_due(Admission& admission) {
    for (auto& parked : admission.parked.take_due(ParkedConnections::Clock::now()))
        if (parked.then == ParkedConnections::Then::Serve) enqueue(parked.connection, admission);
}

// Admits the connections whose PROXY header has come, as from the client it
// names; closes those whose front sent none in time or something else.
void admit_with_headers(std::span<const pollfd> entries, Admission& admission) {
    for (auto& done : admission.awaiting_headers.advance(entries, AwaitingHeaders::Clock::now())) {
        if (done.valid) {
            admit(std::move(done.connection), admission);
        } else {
            refused("bad-proxy-header", done.connection, admission);
        }
    }
}

// Accepts the pending connections, a batch at a time so that a flood of
// them cannot hold off a stop request. Refuses what the queue cannot take,
// and what would give one address more than its share of open connections.
// Returns false when the process is out of descriptors.
bool accept_pending(int listener, Admission& admission) {
    for (int batch = 0; batch < 64; ++batch) {
        net::SocketAddress peer;
        peer.length = sizeof peer.storage;
        net::UniqueSocket socket(accept4(listener, reinterpret_cast<sockaddr*>(&peer.storage),
                                         &peer.length, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!socket.valid()) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                return false;
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return true;  // EAGAIN: nothing more to accept
        }
        AcceptedConnection connection{std::move(socket),
                                      net::format_socket_address(peer),
                                      {},
                                      admission.metrics.open_connection()};
        if (!admission.trusted_proxies.trusts(peer)) {
            admit(std::move(connection), admission);
        } else if (!admission.awaiting_headers.try_add(connection, AwaitingHeaders::Clock::now())) {
            refused("busy", connection, admission);
        }
    }
    return true;  // the rest after a look at the stop signals
}

// Milliseconds until the next parked connection is due or the next awaited
// header is late (at least 1, so that a wait never spins); -1 for neither.
int until_next_due(const Admission& admission) {
    const auto parked = admission.parked.next_due();
    const auto header = admission.awaiting_headers.next_deadline();
    if (!parked && !header) return -1;
    const auto due = parked && header ? std::min(*parked, *header) : parked ? *parked : *header;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(due - ParkedConnections::Clock::now());
    return static_cast<int>(std::clamp<std::int64_t>(left.count(), 1, 60'000));
}

enum class LoopEvent { Signal, Accept, Idle };

// The stop signals and the listener come first in `entries`, then the
// connections awaiting their header.
constexpr std::size_t LOOP_ENTRIES = 2;

LoopEvent wait_for_event(int listener, int stop_signals, int timeout_ms,
                         const AwaitingHeaders& awaiting, std::vector<pollfd>& entries) {
    entries.assign({{stop_signals, POLLIN, 0}, {listener, POLLIN, 0}});
    awaiting.add_poll_entries(entries);
    if (::poll(entries.data(), entries.size(), timeout_ms) <= 0) return LoopEvent::Idle;
    if (entries[0].revents != 0) return LoopEvent::Signal;
    if (entries[1].revents != 0) return LoopEvent::Accept;
    return LoopEvent::Idle;
}

// The signal that arrived; 0 when there was none after all.
unsigned read_signal(int signals) {
    signalfd_siginfo info{};
    if (::read(signals, &info, sizeof info) != sizeof info) return 0;
    return info.ssi_signo;
}

// Reads the certificate and key again; on failure the server keeps serving
// with the identity it has.
void reload_identity(const ServerOptions& options, TlsIdentity& identity) {
    std::string error;
    net::SslCtxPtr context = make_tls_server_context(options.cert_path, options.key_path, error);
    if (!context) {
        log::log_error("SIGHUP: keeping the current certificate: " + error);
        return;
    }
    identity.replace(std::move(context));
    log::log_line("SIGHUP: certificate and key reloaded");
}

}  // namespace

int run_account_server(const ServerOptions& options, const Labels& build) {
    // A peer that closes first must not end the process through SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    const net::UniqueSocket stop_signals = take_over_stop_signals();
    if (!stop_signals.valid()) {
        log::log_error(system_error("cannot watch for stop signals"));
        return 1;
    }
    if (!service::PasswordHasher::initialise()) {
        log::log_error("cannot initialise libsodium");
        return 1;
    }
    std::string error;
    net::SslCtxPtr tls = make_tls_server_context(options.cert_path, options.key_path, error);
    if (!tls) {
        log::log_error(error);
        return 1;
    }
    const std::unique_ptr<store::AccountStore> store = store::open_store(options.db_path, error);
    if (!store) {
        // A PostgreSQL URI is not repeated: it may hold a password by mistake.
        const std::string where =
            store::is_postgresql_location(options.db_path) ? "on PostgreSQL" : options.db_path;
        log::log_error("cannot open the database " + where + ": " + error);
        return 1;
    }
    net::UniqueSocket listener = listen_on(options.listen_address, error);
    if (!listener.valid()) {
        log::log_error(error);
        return 1;
    }

    // Hashing is bounded separately: it needs CPU and memory, while most
    // workers spend their time waiting on the network.
    const auto cores =
        static_cast<std::ptrdiff_t>(std::max(1u, std::thread::hardware_concurrency()));
    service::PasswordHasher hasher(
        options.hash_cost,
        std::min<std::ptrdiff_t>(cores, static_cast<std::ptrdiff_t>(options.workers)));
    MetricsRegistry registry;
    ServerMetrics metrics(registry, build,
                          {[&hasher] { return static_cast<double>(hasher.waiting()); },
                           [&hasher] { return hasher.busy_seconds(); },
                           [&hasher] { return static_cast<double>(hasher.hashes()); }});
    // Its thread starts after the stop signals are blocked, as the workers'.
    std::unique_ptr<MetricsEndpoint> metrics_endpoint;
    if (options.metrics_listen) {
        metrics_endpoint = MetricsEndpoint::start(*options.metrics_listen, registry, error);
        if (!metrics_endpoint) {
            log::log_error(error);
            return 1;
        }
    }
    service::Throttle throttle(*store, options.throttle);
    service::AccountService service(*store, hasher, throttle);
    TlsIdentity identity(std::move(tls));
    AddressPenalties penalties(service::ADDRESS_WINDOW);
    const ConnectionSettings settings{
        &identity, &service, &penalties, &metrics, options.request_timeout, options.reply_timeout};
    ConnectionQueue queue(options.queue);
    AddressLimit address_limit(options.max_connections_per_address);
    ParkedConnections parked(MAX_PARKED_CONNECTIONS, options.penalty_wait);
    const TrustedProxies trusted_proxies(options.trusted_proxies);
    AwaitingHeaders awaiting_headers(MAX_AWAITING_HEADERS, options.request_timeout);
    Admission admission{queue,
                        address_limit,
                        penalties,
                        parked,
                        awaiting_headers,
                        trusted_proxies,
                        metrics,
                        options.penalty_wait.count() > 0};

    std::vector<std::thread> workers;
    workers.reserve(options.workers);
    try {
        for (unsigned i = 0; i < options.workers; ++i) {
            workers.emplace_back([&queue, &settings] {
                while (auto connection = queue.pop())
                    serve_connection(std::move(*connection), settings);
            });
        }
    } catch (const std::system_error& e) {
        log::log_error(std::string("cannot start the workers: ") + e.what());
        queue.close();
        for (auto& worker : workers) worker.join();
        return 1;
    }
    log::log_line("listening on " + local_address(listener.get()));
    if (metrics_endpoint) {
        const auto& wanted = *options.metrics_listen;
        const auto actual =
            net::socket_address_with_port(wanted.get(), wanted.length, metrics_endpoint->port());
        log::log_line("metrics on " + net::format_socket_address(actual.value_or(wanted)));
    }

    bool descriptors_exhausted = false;
    unsigned stop_signal = 0;
    std::vector<pollfd> entries;
    for (;;) {
        // Out of descriptors: leave the pending connections in the backlog
        // for a moment instead of spinning on them.
        const int due_wait = until_next_due(admission);
        const LoopEvent event = descriptors_exhausted
                                    ? wait_for_event(-1, stop_signals.get(),
                                                     due_wait < 0 ? 100 : std::min(due_wait, 100),
                                                     awaiting_headers, entries)
                                    : wait_for_event(listener.get(), stop_signals.get(), due_wait,
                                                     awaiting_headers, entries);
        release_due(admission);
        admit_with_headers(std::span(entries).subspan(LOOP_ENTRIES), admission);
        if (event == LoopEvent::Signal) {
            stop_signal = read_signal(stop_signals.get());
            if (stop_signal == 0) continue;
            if (stop_signal != SIGHUP) break;
            reload_identity(options, identity);
            continue;
        }
        if (event == LoopEvent::Accept || descriptors_exhausted) {
            const bool ok = accept_pending(listener.get(), admission);
            if (!ok && !descriptors_exhausted)
                log::log_error("out of file descriptors: pausing accept");
            descriptors_exhausted = !ok;
        }
    }

    log::log_line(std::string("stopping on ") + (stop_signal == SIGINT ? "SIGINT" : "SIGTERM") +
                  ": finishing the requests in progress");
    listener.reset();
    queue.close();
    for (auto& worker : workers) worker.join();
    log::log_line("stopped");
    return 0;
}

}  // namespace server::front

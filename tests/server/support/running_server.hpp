#pragma once
// A test server with everything it needs: a temporary folder with a fresh
// TLS identity and database, the server process on an ephemeral loopback
// port with cheap hashing, and the matching client configuration.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/server_process.hpp"
#include "support/temp_dir.hpp"
#include "support/test_certificates.hpp"
#include "support/tls_test_client.hpp"

namespace server {

class RunningServer {
  public:
    // `extra_arguments` come after the defaults and so override them.
    explicit RunningServer(std::vector<std::string> extra_arguments = {},
                           KeyType key_type = KeyType::EcP256,
                           bool inherit_ignored_stop_signals = false);

    bool started() const { return process_ != nullptr; }
    std::uint16_t port() const { return process_->port(); }
    ServerProcess& process() { return *process_; }
    const TlsClientConfig& client() const { return client_; }
    const std::filesystem::path& db_path() const { return db_path_; }
    const std::filesystem::path& folder() const { return dir_.path(); }
    // The server's identity: another server started with `--cert` and `--key`
    // of these serves the same clients (as servers behind one front do).
    const std::filesystem::path& cert_path() const { return identity_.cert_der; }
    const std::filesystem::path& key_path() const { return identity_.key_pem; }
    // What the server wrote before it failed to start.
    const std::string& start_log() const { return start_log_; }

  private:
    testing_support::TempDir dir_;
    std::filesystem::path db_path_;
    IdentityFiles identity_;
    TlsClientConfig client_;
    std::string start_log_;
    std::unique_ptr<ServerProcess> process_;
};

}  // namespace server

#include "support/running_server.hpp"

#include <stdexcept>

namespace server {

RunningServer::RunningServer(std::vector<std::string> extra_arguments, KeyType key_type,
                             bool inherit_ignored_stop_signals)
    : db_path_(dir_.path() / "accounts.db") {
    IdentityFiles& identity = identity_;
    try {
        identity = make_identity_files(dir_.path(), key_type);
    } catch (const std::runtime_error& failure) {
        start_log_ = failure.what();  // not started
        return;
    }
    client_.trusted_cert_der = identity.cert_der_bytes;
    std::vector<std::string> arguments{
        "--listen", "127.0.0.1:0", "--db", db_path_, "--cert", identity.cert_der, "--key",
        identity.key_pem, "--hash-cost", "min", "--timeout-ms", "10000",
        // Sanitizer builds handshake slowly: the tests of the short request
        // limit set their own.
        "--request-timeout-ms", "10000",
        // Every test client comes from loopback: the tests of the caps set their own.
        "--max-connections-per-address", "1024", "--requests-per-address", "0"};
    arguments.insert(arguments.end(), extra_arguments.begin(), extra_arguments.end());
    process_ = ServerProcess::start(arguments, &start_log_, inherit_ignored_stop_signals);
}

}  // namespace server

#pragma once
// The TLS context that new connections use, replaceable while the server
// runs (SIGHUP reloads the certificate and key). A connection takes the
// current context when it starts and keeps it to its end, so a reload never
// touches a request in flight.
#include <openssl/ssl.h>

#include <memory>
#include <mutex>

#include "net/tls_policy.hpp"

namespace server::front {

class TlsIdentity {
  public:
    explicit TlsIdentity(net::SslCtxPtr context) : current_(adopt(std::move(context))) {}

    std::shared_ptr<SSL_CTX> current() {
        std::lock_guard lock(mutex_);
        return current_;
    }
    void replace(net::SslCtxPtr context) {
        auto next = adopt(std::move(context));
        std::lock_guard lock(mutex_);
        current_.swap(next);
    }

  private:
    static std::shared_ptr<SSL_CTX> adopt(net::SslCtxPtr context) {
        return std::shared_ptr<SSL_CTX>(context.release(), SSL_CTX_free);
    }

    std::mutex mutex_;
    std::shared_ptr<SSL_CTX> current_;
};

}  // namespace server::front

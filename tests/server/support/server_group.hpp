#pragma once
// Several account servers on one fresh PostgreSQL database of the test
// program's cluster, all with the same TLS identity, as a community runs
// them behind one front: a client trusts each of them.
#include <memory>
#include <string>
#include <vector>

#include "support/running_server.hpp"

namespace server {

class ServerGroup {
  public:
    // Starts `count` servers; check started() and start_log().
    explicit ServerGroup(std::size_t count, std::vector<std::string> extra_arguments = {});

    bool started() const { return started_; }
    const std::string& start_log() const { return start_log_; }
    const std::string& database_uri() const { return uri_; }
    RunningServer& server(std::size_t i) { return *servers_.at(i); }
    std::size_t size() const { return servers_.size(); }
    const TlsClientConfig& client() const { return servers_.front()->client(); }

  private:
    bool started_ = false;
    std::string start_log_;
    std::string uri_;
    std::vector<std::unique_ptr<RunningServer>> servers_;
};

}  // namespace server

#pragma once
// HAProxy run from the configuration that ships in server/deploy/haproxy.cfg, with
// only what a test must change: loopback ports for the front and the
// servers, a short health-check interval, and no switch to the haproxy
// user (that needs root).
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.hpp"

namespace server {

class HaproxyFront {
  public:
    // Starts HAProxy in front of the servers on `server_ports` and waits
    // until its own port accepts; nothing, with `log` set, on failure.
    static std::unique_ptr<HaproxyFront> start(const std::vector<std::uint16_t>& server_ports,
                                               std::string& log);
    ~HaproxyFront();
    HaproxyFront(const HaproxyFront&) = delete;
    HaproxyFront& operator=(const HaproxyFront&) = delete;

    std::uint16_t port() const { return port_; }
    std::string log() const;
    // Waits until HAProxy's log holds `text`; false after `bound`.
    bool wait_for_log(std::string_view text, std::chrono::seconds bound) const;

  private:
    HaproxyFront() = default;

    testing_support::TempDir dir_;
    std::uint16_t port_ = 0;
    pid_t pid_ = -1;
};

// The shipped configuration with the test's changes; empty when a line that
// the test changes is no longer in it (the test then fails loudly).
std::string haproxy_test_config(std::string_view shipped, std::uint16_t front_port,
                                const std::vector<std::uint16_t>& server_ports);

}  // namespace server

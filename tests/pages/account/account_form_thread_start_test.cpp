// A request whose worker thread the system refuses to start must not leave
// the form waiting: it reports "Connection failed" in the next frame.
// Thread creation is made to fail by an address-space limit that leaves no
// room for a new thread's stack.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <string>

#include "account_test_server.hpp"
#include "form_test_support.hpp"
#include "ui/colours.hpp"

using app::LauncherApp;
using app::Screen;

using account_client::AccountRequestOutcome;

using namespace form_test;

namespace {

// The process's current virtual size in bytes.
rlim_t current_address_space() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    return 0;
}

// Lowers the address-space limit for its lifetime.
class AddressSpaceLimit {
  public:
    explicit AddressSpaceLimit(rlim_t bytes) {
        getrlimit(RLIMIT_AS, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        applied_ = setrlimit(RLIMIT_AS, &lowered) == 0;
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &saved_); }
    bool applied() const { return applied_; }

  private:
    rlimit saved_{};
    bool applied_ = false;
};

TEST(WorkerStartFailure, FormReportsConnectionFailedAndIsNotLeftBusy) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than any limit allows";
#endif
    // A worker that did start would wait for this server for ever, so only
    // the refused start can end the wait within a frame.
    AccountTestServer server(AccountTestServer::Answer::Never);
    EndpointOverride endpoint(server.endpoint(std::chrono::seconds(60)));
    TestUi ui;
    LauncherApp app;
    show(ui, app, Screen{Screen::CreateAccount{}});
    auto& form = create_form(app);
    form.username = "player";
    form.password = form.confirm_password = "secret";
    ui.frames(app, 3);  // everything the frames allocate exists before the limit

    {
        // Room for small allocations, none for a thread stack of several megabytes.
        AddressSpaceLimit limit(current_address_space() + 1024 * 1024);
        ASSERT_TRUE(limit.applied());
        ui.click(app, Role::Button, "Create Account");
        ui.frame(app);
    }
    EXPECT_FALSE(form.request.busy());
    EXPECT_EQ(form.request.status(), (AccountRequestOutcome{false, "Connection failed"}));
    const auto* shown = ui.find(Role::Label, "Connection failed");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text_colour, ui::rgb(229, 34, 156));
    EXPECT_TRUE(ui.get(Role::Button, "Create Account").enabled);
}

}  // namespace

// The request record that both account forms poll: outcomes taken without
// blocking, the last one kept, one frame asked for; a refused rule; and the
// channel closed with the record.
#include "pages/account/account_request.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "pages/account/change_password_form.hpp"
#include "pages/account/create_account_form.hpp"
#include "ui/frame_context.hpp"
#include "ui/repaint.hpp"

using pages::account::AccountRequest;
using pages::account::ChangePasswordForm;
using pages::account::CreateAccountForm;

using account_client::AccountRequestOutcome;
using account_client::OutcomeSender;

namespace {

TEST(PollOutcomes, TakesEveryWaitingOutcomeKeepsTheLastAndAsksForOneFrame) {
    ui::FrameContext frame;  // where the request for a frame is kept
    CreateAccountForm form;
    ASSERT_TRUE(form.request.outcome_sender().send({true, "older"}));
    form.request.poll_outcomes();
    const OutcomeSender worker = form.request.start();
    ASSERT_TRUE(form.request.busy());
    ASSERT_TRUE(worker.send({false, "first"}));
    ASSERT_TRUE(worker.send({true, "second"}));
    ui::take_repaint_request();

    form.request.poll_outcomes();
    EXPECT_EQ(form.request.status(), (AccountRequestOutcome{true, "second"}));
    EXPECT_FALSE(form.request.busy());
    EXPECT_TRUE(ui::take_repaint_request());

    // Nothing waiting: nothing changes and no frame is asked for.
    form.request.poll_outcomes();
    EXPECT_EQ(form.request.status(), (AccountRequestOutcome{true, "second"}));
    EXPECT_FALSE(ui::take_repaint_request());

    ChangePasswordForm change;
    const OutcomeSender change_worker = change.request.start();
    ASSERT_TRUE(change_worker.send({true, "changed"}));
    change.request.poll_outcomes();
    EXPECT_EQ(change.request.status(), (AccountRequestOutcome{true, "changed"}));
    EXPECT_FALSE(change.request.busy());
    EXPECT_TRUE(ui::take_repaint_request());
}

TEST(AccountRequest, ARefusedRuleIsAPinkStatusAndAStartKeepsTheStatusUnshown) {
    ui::FrameContext frame;
    AccountRequest request;
    EXPECT_FALSE(request.busy());
    EXPECT_FALSE(request.status().has_value());

    request.refuse("Username must be 4-15 characters");
    EXPECT_FALSE(request.busy());
    EXPECT_EQ(request.status(), (AccountRequestOutcome{false, "Username must be 4-15 characters"}));

    // The status stays until the next outcome replaces it.
    const OutcomeSender worker = request.start();
    EXPECT_TRUE(request.busy());
    EXPECT_EQ(request.status(), (AccountRequestOutcome{false, "Username must be 4-15 characters"}));
    request.poll_outcomes();
    EXPECT_TRUE(request.busy()) << "only an outcome ends the wait";
}

TEST(AccountRequest, AnOutcomeSentAfterTheRecordIsGoneIsDropped) {
    std::optional<AccountRequest> request{std::in_place};
    const OutcomeSender worker = request->start();
    EXPECT_TRUE(worker.send({true, "in time"}));
    request.reset();
    EXPECT_FALSE(worker.send({true, "late"}));
}

}  // namespace

#pragma once
#include "app/screen.hpp"

// Takes every outcome waiting on the form's channel; the last one becomes the status.
void poll_outcomes(CreateAccountForm& form);
void poll_outcomes(ChangePasswordForm& form);

void show_create_account_form(CreateAccountForm& form, NextScreen& next_screen);
void show_change_password_form(ChangePasswordForm& form, NextScreen& next_screen);

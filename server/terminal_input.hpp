#pragma once
// What the accounts command reads from its operator on standard input: a new
// password (twice and unseen on a terminal, once from a pipe or a file) and
// a typed confirmation. Prompts go to stderr.
#include <optional>
#include <string>
#include <string_view>

namespace server {

// The longest line read; a longer one is refused rather than cut.
inline constexpr std::size_t MAX_INPUT_LINE = 4096;

struct NewPassword {
    std::optional<std::string> password;
    std::string problem;  // when there is no password: why, one line
};
NewPassword read_new_password();

// One line after `prompt`, without its newline; nothing at the end of input.
std::optional<std::string> read_answer(std::string_view prompt);

}  // namespace server

/*
 * Both public functions read through read_line, which reports a line, the end of input or an
 * overlong line. On a terminal, read_new_password keeps an EchoOff alive across both prompts and
 * compares the results afterwards. The saved settings are one global shared with the signal
 * handler, so only one EchoOff may live at a time.
 */
#include "server/terminal_input.hpp"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace server {

namespace {

// The terminal's settings while echo is off, for the signal handler.
termios g_saved_terminal;

extern "C" void restore_terminal_and_die(int signal_number) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved_terminal);
    // With the default action back, the raised signal ends the process as that signal would,
    // instead of entering this handler again.
    std::signal(signal_number, SIG_DFL);
    raise(signal_number);
}

// Echo off for as long as it lives; an interrupt puts it back before the
// program ends.
class EchoOff {
  public:
    EchoOff() {
        if (tcgetattr(STDIN_FILENO, &g_saved_terminal) != 0) return;
        termios quiet = g_saved_terminal;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // The handlers go in before echo is turned off, so an interrupt in between cannot leave
        // the terminal silent.
        previous_int_ = std::signal(SIGINT, restore_terminal_and_die);
        previous_term_ = std::signal(SIGTERM, restore_terminal_and_die);
        active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff() {
        if (active_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved_terminal);
        if (previous_int_ != SIG_ERR) std::signal(SIGINT, previous_int_);
        if (previous_term_ != SIG_ERR) std::signal(SIGTERM, previous_term_);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

  private:
    bool active_ = false;
    // SIG_ERR means no handler was replaced, so the destructor leaves that signal alone.
    void (*previous_int_)(int) = SIG_ERR;
    void (*previous_term_)(int) = SIG_ERR;
};

enum class LineRead { Line, End, TooLong };

// Byte by byte, so that nothing past the line is taken from the input.
LineRead read_line(std::string& line) {
    line.clear();
    for (;;) {
        char c;
        const ssize_t got = read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        // A last line without a newline still counts: "abc" then the end gives Line, the end alone
        // gives End. A read error is treated like the end.
        if (got <= 0) return line.empty() ? LineRead::End : LineRead::Line;
        if (c == '\n') return LineRead::Line;
        // Checked before the byte is added: 4096 bytes and a newline pass, a 4097th byte gives
        // TooLong and the rest stays unread.
        if (line.size() == MAX_INPUT_LINE) return LineRead::TooLong;
        line.push_back(c);
    }
}

void prompt(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

NewPassword failed(std::string problem) {
    return {std::nullopt, std::move(problem)};
}

}  // namespace

NewPassword read_new_password() {
    std::string first;
    if (!isatty(STDIN_FILENO)) {
        switch (read_line(first)) {
            case LineRead::Line:
                return {std::move(first), {}};
            case LineRead::End:
                return failed("no password on standard input");
            case LineRead::TooLong:
                return failed("the password is too long");
        }
    }
    std::string second;
    LineRead got_first, got_second;
    {
        const EchoOff quiet;
        prompt("New password: ");
        got_first = read_line(first);
        prompt("\nThe same again: ");
        // When the first read fails, the second is skipped and takes over its result.
        got_second = got_first == LineRead::Line ? read_line(second) : got_first;
        prompt("\n");
    }
    if (got_first == LineRead::TooLong || got_second == LineRead::TooLong)
        return failed("the password is too long");
    if (got_first != LineRead::Line || got_second != LineRead::Line)
        return failed("no password given");
    if (first != second) return failed("the two passwords differ");
    return {std::move(first), {}};
}

std::optional<std::string> read_answer(std::string_view text) {
    prompt(text);
    std::string line;
    if (read_line(line) != LineRead::Line) return std::nullopt;
    return line;
}

}  // namespace server

/*
 * Reads one line from standard input byte by byte, with the terminal's echo switched off by a
 * scope guard for just as long as the reading lasts.
 */
#include "core/platform/Console.h"

#include <QtGlobal>
#include <cstdio>
#include <string>

#if defined(Q_OS_WIN)
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace qv::console {

namespace {
// Turns the terminal's echo off for its lifetime and back on afterwards; nothing for a pipe or a file.
class EchoOff {
  public:
    EchoOff() {
        if (!stdinIsTerminal()) return;
#if defined(Q_OS_WIN)
        m_handle = GetStdHandle(STD_INPUT_HANDLE);
        if (GetConsoleMode(m_handle, &m_mode))
            m_active = SetConsoleMode(m_handle, m_mode & ~ENABLE_ECHO_INPUT);
#else
        if (tcgetattr(STDIN_FILENO, &m_saved) != 0) return;
        termios quiet = m_saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH also drops input typed before the echo went off. When the call fails, m_active
        // stays false and the destructor restores nothing.
        m_active = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
#endif
    }
    ~EchoOff() {
        if (!m_active) return;
#if defined(Q_OS_WIN)
        SetConsoleMode(m_handle, m_mode);
#else
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
#endif
    }
    EchoOff(const EchoOff &) = delete;
    EchoOff &operator=(const EchoOff &) = delete;

  private:
    bool m_active = false;
#if defined(Q_OS_WIN)
    HANDLE m_handle = nullptr;
    DWORD m_mode = 0;
#else
    termios m_saved{};
#endif
};
} // namespace

bool stdinIsTerminal() {
#if defined(Q_OS_WIN)
    return _isatty(_fileno(stdin)) != 0;
#else
    return isatty(STDIN_FILENO) != 0;
#endif
}

QString readSecretLine(bool *ok) {
    std::string line;
    bool any = false;
    {
        // The inner block ends the guard's life right after the last byte, so echo is back before
        // the line is processed.
        EchoOff guard;
        int c;
        while ((c = std::fgetc(stdin)) != EOF) {
            // Set before the line-end test, so an empty line gives ok = true and only an immediate
            // end of input gives false.
            any = true;
            if (c == '\n') break;
            line.push_back(char(c));
        }
    }
    // Input with CR LF ends leaves the CR behind: "abc\r\n" yields "abc".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (ok) *ok = any;
    return QString::fromStdString(line);
}

} // namespace qv::console

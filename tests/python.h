// python3 for the tests that need it: tools/jrdbgen.py's generated meetings, and Python's
// own readers of what zenk writes. tools/deps.sh installs python3 and test.sh runs it
// first, so a python3 that does not run is a broken setup: such a test fails at once,
// saying so (ASSERT_PYTHON, QVERIFY_PYTHON), and is never skipped.
//
// Linked through the test_python library, which gives ZENK_PYTHON (the interpreter CMake
// found, else the one tools/deps.sh installs) and ZENK_JRDBGEN.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace zenk::test {

// Why python3 cannot run the tests' scripts; empty where it can. Asked once a process.
inline const std::string& PythonMissing() {
    static const std::string why = [] {
        char* argv[] = {const_cast<char*>(ZENK_PYTHON), const_cast<char*>("--version"), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        int status = -1;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) == 0)
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        posix_spawn_file_actions_destroy(&actions);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::string();
        return std::string("python3 (" ZENK_PYTHON ") does not run here: tools/deps.sh installs it "
                           "(test.sh runs that before the tests)");
    }();
    return why;
}

// A shell word: `text` in single quotes.
inline std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A command line of python3 with `args` (shell words, quoted where they need it).
inline std::string Python(const std::string& args) { return Quoted(ZENK_PYTHON) + " " + args; }

// A command line of the generator, tools/jrdbgen.py, with `args`.
inline std::string JrdbGen(const std::string& args) { return Python(Quoted(ZENK_JRDBGEN) + " " + args); }

}  // namespace zenk::test

// Ends the test with a failure where python3 does not run. GoogleTest's after its header,
// QTest's after <QtTest>.
#ifdef GTEST_FAIL
#define ASSERT_PYTHON()                                                              \
    if (const std::string& python_missing = ::zenk::test::PythonMissing(); python_missing.empty()) { \
    } else                                                                           \
        GTEST_FAIL() << python_missing
#endif
#ifdef QVERIFY2
#define QVERIFY_PYTHON() QVERIFY2(::zenk::test::PythonMissing().empty(), ::zenk::test::PythonMissing().c_str())
#endif

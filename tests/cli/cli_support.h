// What the zenk-cli process tests share: reading a file whole, and starting zenk-cli the
// way a shell would, with its standard error kept in a file.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zenk::test {

inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Starts ZENK_CLI with `args` in `cwd` (the test's own when empty): standard output to
// /dev/null, standard error to `errFile`. Returns the child's pid, for waitpid; -1 when it
// could not be started.
//
// posix_spawn, not fork: a test may start zenk-cli while another of its threads allocates
// (the killed-run test watches the reports meanwhile), and a forked child that allocates
// before exec can wait forever on an allocator lock that thread held at the fork, as the
// sanitizers' allocator does not release its locks in a forked child.
inline pid_t StartCli(std::vector<std::string> args, const std::filesystem::path& errFile,
                      const std::filesystem::path& cwd = {}) {
    args.insert(args.begin(), ZENK_CLI);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

}  // namespace zenk::test

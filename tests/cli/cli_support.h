// What the zenk-cli process tests share: reading a file whole, and starting zenk-cli the
// way a shell would, with its standard error kept in a file.
#pragma once

#include <fcntl.h>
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
// /dev/null, standard error to `errFile`. Returns the child's pid, for waitpid.
inline pid_t StartCli(std::vector<std::string> args, const std::filesystem::path& errFile,
                      const std::filesystem::path& cwd = {}) {
    args.insert(args.begin(), ZENK_CLI);
    const pid_t pid = fork();
    if (pid == 0) {
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = open("/dev/null", O_WRONLY);
        if (err < 0 || null < 0) _exit(126);
        dup2(err, 2);
        dup2(null, 1);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

}  // namespace zenk::test

// What the zenk-cli process tests share: reading a file whole, starting zenk-cli the way a
// shell would, with its standard error kept in a file, and a temporary folder to run it on.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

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

struct Outcome {
    int status = -1;
    std::string out, err;
};

// A temporary folder, removed with everything in it; zenk-cli runs on its "app" folder.
class CliFolder {
public:
    explicit CliFolder(const std::string& prefix) {
        std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        root_ = mkdtemp(tmpl.data());
    }
    ~CliFolder() { std::filesystem::remove_all(root_); }
    CliFolder(const CliFolder&) = delete;
    CliFolder& operator=(const CliFolder&) = delete;
    std::filesystem::path root() const { return root_; }

    // Runs a command line, standard output and error into files of the folder.
    Outcome run(const std::string& command) const {
        const std::filesystem::path out = root_ / "out", err = root_ / "err";
        const std::string line = command + " >'" + out.string() + "' 2>'" + err.string() + "'";
        const int status = std::system(line.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(out), ReadAll(err)};
    }
    Outcome cli(const std::string& args) const {
        return run(std::string("'") + ZENK_CLI + "' " + args + " --app-folder '" + (root_ / "app").string() + "'");
    }

private:
    std::filesystem::path root_;
};

}  // namespace zenk::test

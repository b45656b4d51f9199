// The loopback stand-in for JRDB's member area (jrdbserver.py), started and stopped by a
// test: 127.0.0.1 only, the credentials handed over its standard input (never its argument
// list), stopped in the destructor whatever happens, and ending by itself when the test's
// process goes or after its lifetime.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zenk::test {

struct ServerOptions {
    std::filesystem::path root{};        // the tree served under /member/
    std::string credentials{};           // "user:password"; "" for no authentication
    std::filesystem::path faults{};      // JSON faults file, read at every request ("" none)
    std::filesystem::path log{};         // one JSON line per request ("" none)
    int lifetime = 300;                  // seconds
};

class JrdbServer {
public:
    // Starts the server and waits (bounded) for its port; ok() says whether it came up.
    explicit JrdbServer(const ServerOptions& options);
    ~JrdbServer();
    JrdbServer(const JrdbServer&) = delete;
    JrdbServer& operator=(const JrdbServer&) = delete;

    bool ok() const { return port_ > 0; }
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    // "http://127.0.0.1:<port>/member/"
    std::string baseUrl() const;
    // The argument list it was started with: the tests check that no secret is in it.
    const std::vector<std::string>& arguments() const { return args_; }

    // Replaces the faults file's content (JSON) while the server runs.
    void setFaults(const std::string& json) const;
    // The request log, one entry per request.
    struct Request {
        std::string method, path, ifNoneMatch, ifModifiedSince, range, fault;
        int status = 0;
        bool auth = false;
    };
    std::vector<Request> requests() const;

private:
    void stop();
    ServerOptions options_;
    std::vector<std::string> args_;
    pid_t pid_ = -1;
    int stdin_ = -1;
    int port_ = 0;
};

// Runs a program (argv[0] a path) to its end, its standard output to `out` when given;
// its exit status, or -1 when it did not exit normally. posix_spawn, not fork: a forked
// child of a threaded test may wait forever on a lock another thread held at the fork.
int RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& out = {});

}  // namespace zenk::test

#include "server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "python.h"

extern char** environ;

namespace zenk::test {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// How long the server may take to come up: Python starts in a fraction of a second, but CI
// runs on two busy cores, under the sanitizers too.
constexpr auto kStartLimit = std::chrono::seconds(30);
// How long it may take to go after SIGTERM before it is killed.
constexpr auto kStopLimit = std::chrono::seconds(5);

// A socket, not a pipe, so that a server gone already gives an error, not SIGPIPE.
void SendAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += size_t(n);
    }
}

// The value of "key" in one flat JSON object as jrdbserver.py writes it: a string (escapes
// undone), a number, true/false (as "true"/"false") or null (as "").
std::string JsonValue(const std::string& line, const std::string& key) {
    const std::string tag = "\"" + key + "\": ";
    size_t at = line.find(tag);
    if (at == std::string::npos) return "";
    at += tag.size();
    if (line.compare(at, 4, "null") == 0) return "";
    if (line[at] != '"') {
        size_t end = line.find_first_of(",}", at);
        return line.substr(at, end - at);
    }
    std::string out;
    for (size_t i = at + 1; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            ++i;
            switch (line[i]) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'u': out += '?'; i += 4; break;   // not in anything the tests read
            default: out += line[i];
            }
        } else {
            out += line[i];
        }
    }
    return out;
}

}  // namespace

int RunProgram(const std::vector<std::string>& argv, const fs::path& out) {
    std::vector<std::string> args = argv;
    std::vector<char*> raw;
    for (auto& a : args) raw.push_back(a.data());
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!out.empty()) posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) {
        std::fprintf(stderr, "cannot start %s: %s\n", raw[0], std::strerror(failed));
        return -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

JrdbServer::JrdbServer(const ServerOptions& options) : options_(options) {
    args_ = {ZENK_PYTHON, ZENK_JRDBSERVER, "--root", options.root.string(), "--lifetime",
             std::to_string(options.lifetime)};
    if (!options.faults.empty()) {
        args_.insert(args_.end(), {"--faults", options.faults.string()});
        if (!fs::exists(options.faults)) setFaults("{}");
    }
    if (!options.log.empty()) args_.insert(args_.end(), {"--log", options.log.string()});
    if (!PythonMissing().empty()) {
        std::fprintf(stderr, "%s\n", PythonMissing().c_str());
        return;
    }

    // Both close on exec: neither the server nor any later child (zenk-cli) holds the
    // test's ends, so the server sees its standard input close when the test goes.
    int in[2], out[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0) return;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return;
    }
    std::vector<char*> raw;
    for (auto& a : args_) raw.push_back(a.data());
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const int failed = posix_spawn(&pid_, raw[0], &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    if (failed) {
        pid_ = -1;
        std::fprintf(stderr, "cannot start %s: %s\n", raw[0], std::strerror(failed));
        close(out[0]);
        return;
    }
    // The credentials, then the pipe stays open: its end is the server's signal to go.
    SendAll(stdin_, options.credentials + "\n");

    std::string got;
    const auto limit = Clock::now() + kStartLimit;
    while (got.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now()).count();
        if (left <= 0) break;
        pollfd p{out[0], POLLIN, 0};
        const int ready = poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buf[256];
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got.append(buf, size_t(n));
    }
    close(out[0]);
    if (std::sscanf(got.c_str(), "PORT %d", &port_) != 1) port_ = 0;
    if (port_ <= 0) {
        std::fprintf(stderr, "jrdbserver.py gave no port (it said \"%s\")\n", got.c_str());
        stop();
    }
}

JrdbServer::~JrdbServer() { stop(); }

void JrdbServer::stop() {
    if (stdin_ >= 0) {
        close(stdin_);
        stdin_ = -1;
    }
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    const auto limit = Clock::now() + kStopLimit;
    for (;;) {
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_ || (done < 0 && errno != EINTR)) break;
        if (Clock::now() > limit) {
            kill(pid_, SIGKILL);
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
}

std::string JrdbServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/member/"; }

void JrdbServer::setFaults(const std::string& json) const {
    // Written whole under another name and renamed, so that the server never reads half.
    const fs::path temp = options_.faults.string() + ".new";
    std::ofstream(temp, std::ios::binary) << json;
    fs::rename(temp, options_.faults);
}

std::vector<JrdbServer::Request> JrdbServer::requests() const {
    std::vector<Request> out;
    std::ifstream in(options_.log);
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        Request r;
        r.method = JsonValue(line, "method");
        r.path = JsonValue(line, "path");
        r.status = std::atoi(JsonValue(line, "status").c_str());
        r.auth = JsonValue(line, "auth") == "true";
        r.ifNoneMatch = JsonValue(line, "if_none_match");
        r.ifModifiedSince = JsonValue(line, "if_modified_since");
        r.range = JsonValue(line, "range");
        r.fault = JsonValue(line, "fault");
        out.push_back(r);
    }
    return out;
}

}  // namespace zenk::test

// The HTTP client against the loopback member area: authentication, conditional requests,
// and each fault a server or the network can bring (a cut transfer, 5xx, a stall, a
// redirect to another host).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fetch/http.h"
#include "server.h"
#include "text/sjis.h"

namespace zenk::test {
namespace {

namespace fs = std::filesystem;
using fetch::Credentials;
using fetch::CredentialSource;
using fetch::HttpClient;
using fetch::HttpOutcome;
using fetch::HttpResult;
using fetch::HttpSettings;
using fetch::Validators;

const char kPassword[] = "Pw-Http-4417";

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A member area of two files served with faults and a request log, and a client of it
// with no pause and short timeouts.
class Http : public ::testing::Test {
protected:
    void SetUp() override {
        std::string t = (fs::temp_directory_path() / "zenk-http-XXXXXX").string();
        dir = mkdtemp(t.data());
        fs::create_directories(dir / "root/data/Sed");
        for (int i = 0; i < 200000; ++i) body += char('A' + (i * 7) % 26);
        std::ofstream(dir / "root/data/Sed/SED250104.lzh", std::ios::binary) << body;
        std::ofstream(dir / "root/data/Sed/SED250105.lzh", std::ios::binary) << "small";
        server = std::make_unique<JrdbServer>(ServerOptions{.root = dir / "root",
                                                            .credentials = std::string("u1:") + kPassword,
                                                            .faults = dir / "faults.json",
                                                            .log = dir / "log.jsonl",
                                                            .lifetime = 100});
        ASSERT_TRUE(server->ok());
        settings.pause = std::chrono::milliseconds(0);
        settings.retryPause = std::chrono::milliseconds(10);
        settings.stallTimeout = std::chrono::seconds(1);
        settings.connectTimeout = std::chrono::seconds(5);
    }
    void TearDown() override {
        server.reset();
        fs::remove_all(dir);
    }

    HttpResult Download(const std::string& password = kPassword, const Validators& cached = {}) {
        HttpClient client(settings, Credentials("u1", password, CredentialSource::Given));
        return client.download(server->baseUrl() + "data/Sed/SED250104.lzh", (dir / "out").string(), cached, {});
    }
    void Fault(const std::string& json) {
        server->setFaults("{\"/member/data/Sed/SED250104.lzh\": " + json + "}");
    }
    std::vector<JrdbServer::Request> Requests() const { return server->requests(); }

    fs::path dir;
    std::string body;
    std::unique_ptr<JrdbServer> server;
    HttpSettings settings;
};

std::string Statuses(const std::vector<JrdbServer::Request>& requests) {
    std::string out;
    for (const auto& r : requests) out += std::to_string(r.status) + (r.fault.empty() ? "" : "/" + r.fault) + " ";
    return out;
}

TEST_F(Http, RefusedCredentialsStopAtTheFirstAnswer) {
    HttpResult r = Download("wrong");
    EXPECT_EQ(r.outcome, HttpOutcome::Refused);
    EXPECT_EQ(r.status, 401);
    // No second try: a retry storm against a login locks members out.
    ASSERT_EQ(Requests().size(), 1u) << Statuses(Requests());
    EXPECT_TRUE(Requests()[0].auth);
}

TEST_F(Http, AFileComesWholeWithItsValidatorsAndIsNotAskedAgainWhileUnchanged) {
    HttpResult first = Download();
    ASSERT_EQ(first.outcome, HttpOutcome::Ok) << ToUtf8(first.error);
    EXPECT_EQ(Read(dir / "out"), body);
    EXPECT_FALSE(first.etag.empty());
    EXPECT_FALSE(first.lastModified.empty());

    for (const Validators& cached : {Validators{first.etag, ""}, Validators{"", first.lastModified},
                                     Validators{first.etag, first.lastModified}}) {
        std::ofstream(dir / "out") << "kept";
        HttpResult again = Download(kPassword, cached);
        EXPECT_EQ(again.outcome, HttpOutcome::NotModified) << cached.etag << " " << cached.lastModified;
        EXPECT_EQ(again.bytes, 0);
    }
    const auto log = Requests();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[1].ifNoneMatch, first.etag);
    EXPECT_EQ(log[2].ifModifiedSince, first.lastModified);
}

TEST_F(Http, CutTransfersAndServerErrorsAreTriedAgain) {
    struct Case {
        const char* fault;
        HttpOutcome outcome;
        std::string statuses;   // what the server answered, in order
        bool resumed = false;   // the last request asked for the rest of the file only
    };
    for (const Case& c : std::vector<Case>{
             {R"({"fault": "cut", "times": 1})", HttpOutcome::Ok, "200/cut 206 ", true},
             {R"({"fault": "cut", "times": 2})", HttpOutcome::Ok, "200/cut 200/cut 206 ", true},
             {R"({"fault": "status", "status": 503, "times": 2})", HttpOutcome::Ok, "503/status 503/status 200 "},
             {R"({"fault": "status", "status": 500})", HttpOutcome::Failed,
              "500/status 500/status 500/status "},
             {R"({"fault": "status", "status": 404})", HttpOutcome::NotFound, "404/status "},
             {R"({"fault": "status", "status": 400})", HttpOutcome::Failed, "400/status "},
         }) {
        SCOPED_TRACE(c.fault);
        server = std::make_unique<JrdbServer>(ServerOptions{.root = dir / "root",
                                                            .credentials = std::string("u1:") + kPassword,
                                                            .faults = dir / "faults.json",
                                                            .log = dir / "log.jsonl"});
        fs::remove(dir / "log.jsonl");
        Fault(c.fault);
        HttpResult r = Download();
        EXPECT_EQ(r.outcome, c.outcome) << ToUtf8(r.error);
        EXPECT_EQ(Statuses(Requests()), c.statuses);
        if (c.outcome == HttpOutcome::Ok) {
            EXPECT_EQ(Read(dir / "out"), body);
        } else if (c.outcome == HttpOutcome::Failed) {
            EXPECT_FALSE(r.error.empty());
        }
        // The rest of the same version was asked for, not the whole file again.
        if (c.resumed) {
            EXPECT_EQ(Requests().back().range, "bytes=" + std::to_string(body.size() / 2) + "-");
        }
    }
}

TEST_F(Http, AStalledTransferIsGivenUp) {
    settings.tries = 2;
    Fault(R"({"fault": "stall"})");
    const auto start = std::chrono::steady_clock::now();
    HttpResult r = Download();
    EXPECT_EQ(r.outcome, HttpOutcome::Failed);
    EXPECT_NE(ToUtf8(r.error).find("時間切れ"), std::string::npos) << ToUtf8(r.error);
    EXPECT_EQ(Statuses(Requests()), "200/stall 200/stall ");
    // The server stalls each answer for half a minute, then ends it: two tries waited out
    // would take a minute.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(45));
}

TEST_F(Http, RedirectsAreFollowedWithinTheHostOnly) {
    const std::string port = std::to_string(server->port());
    // localhost is the same server under another host name: a redirect there is refused
    // (the credentials would go with it), so the server sees no second request.
    Fault(R"({"fault": "redirect", "location": "http://localhost:)" + port + R"(/member/data/Sed/SED250105.lzh"})");
    HttpResult away = Download();
    EXPECT_EQ(away.outcome, HttpOutcome::Failed);
    EXPECT_NE(ToUtf8(away.error).find("localhost"), std::string::npos) << ToUtf8(away.error);
    EXPECT_EQ(Statuses(Requests()), "302/redirect ");

    Fault(R"({"fault": "redirect", "location": "http://127.0.0.1:)" + port + R"(/member/data/Sed/SED250105.lzh"})");
    HttpResult within = Download();
    EXPECT_EQ(within.outcome, HttpOutcome::Ok) << ToUtf8(within.error);
    EXPECT_EQ(Read(dir / "out"), "small");
    EXPECT_EQ(Statuses(Requests()), "302/redirect 302/redirect 200 ");
}

}  // namespace
}  // namespace zenk::test

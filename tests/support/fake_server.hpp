#pragma once
// Starts the fake platform server (tests/fake_server/fake_platform.py) for one test binary and
// talks to its control API. Requires the test preset, which generates the loopback certificate.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace solvane::testing {

struct ScriptedReply {
    std::string method = "POST";
    std::string path;
    int status = 200;
    std::string body;
    nlohmann::json headers = nlohmann::json::object();
    int head_delay_ms = 0;
    int body_stall_ms = 0;
    // Sent as it stands right after the status line, before the server's own headers.
    std::optional<std::string> raw_head = std::nullopt;
};

class FakeServer {
public:
    // Listens on the given ports (0 picks a free one). Returns nullopt when the test
    // certificate is not part of this build or the server does not come up.
    static std::optional<FakeServer> start(const std::vector<std::uint16_t>& ports = {0});
    // The same, presenting another certificate (for example one the code under test does not
    // trust); the control API trusts that certificate.
    static std::optional<FakeServer> start_with_certificate(
        const std::string& cert_file, const std::string& key_file,
        const std::vector<std::uint16_t>& ports = {0});

    FakeServer(FakeServer&& other) noexcept;
    FakeServer& operator=(FakeServer&&) = delete;
    FakeServer(const FakeServer&) = delete;
    ~FakeServer();

    std::uint16_t port(std::size_t index = 0) const { return ports_.at(index); }
    // "https://localhost:PORT"
    std::string base_url(std::size_t index = 0) const;

    void script(const ScriptedReply& reply) const;
    void reset() const;
    nlohmann::json requests() const;
    // Reports that pages posted to /__report/NAME; empty when none came in time.
    std::vector<std::string> wait_reports(const std::string& name,
                                          std::chrono::milliseconds timeout) const;

    // Path of the PEM certificate the server presents.
    static std::string certificate_file();
    // Whether this build has the loopback certificate the server needs.
    static bool available() { return !certificate_file().empty(); }

private:
    FakeServer() = default;
    std::string control(const std::string& method, const std::string& path, const std::string& body,
                        long* status = nullptr) const;

    int pid_ = -1;
    int stdin_fd_ = -1;
    std::vector<std::uint16_t> ports_;
    std::string cert_file_;
};

// A suite sharing one fake platform server; every test starts from a reset server. A suite
// that needs other ports hides SetUpTestSuite and calls start_server with them.
class FakeServerSuite : public ::testing::Test {
protected:
    static void start_server(const std::vector<std::uint16_t>& ports = {0}) {
        if (auto started = FakeServer::start(ports)) {
            server_.emplace(std::move(*started));
        }
    }
    static void SetUpTestSuite() { start_server(); }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override {
        if (!FakeServer::available()) {
            GTEST_SKIP() << "needs the test preset's loopback certificate";
        }
        ASSERT_TRUE(server_) << "the fake platform server did not start";
        server_->reset();
    }

    static inline std::optional<FakeServer> server_;
};

}  // namespace solvane::testing

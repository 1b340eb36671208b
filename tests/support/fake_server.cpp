/*
 * Runs the fake platform server as a Python child process and steers it over HTTPS. Starting it
 * spawns the script and waits for one line on its standard output that names the ports; only then
 * is an object handed out. Scripting, resetting and querying all go through one curl helper, which
 * talks to the first port and trusts the certificate the server was started with. The object owns
 * the process and the write end of its standard input, and its destructor ends both.
 */
#include "fake_server.hpp"

#include <curl/curl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <utility>

namespace solvane::testing {
namespace {

// curl may call this several times for one reply, so it appends. Returning anything but the full
// byte count would make curl abort the transfer.
std::size_t append_to_string(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

}  // namespace

std::string FakeServer::certificate_file() {
    return SOLVANE_TEST_CERT_FILE;
}

std::optional<FakeServer> FakeServer::start(const std::vector<std::uint16_t>& ports) {
    return start_with_certificate(SOLVANE_TEST_CERT_FILE, SOLVANE_TEST_KEY_FILE, ports);
}

std::optional<FakeServer> FakeServer::start_with_certificate(
    const std::string& cert_file, const std::string& key_file,
    const std::vector<std::uint16_t>& ports) {
    // Empty paths mean that this build has no certificate, so nothing is spawned.
    if (cert_file.empty() || key_file.empty()) {
        return std::nullopt;
    }
    int in_pipe[2];
    int out_pipe[2];
    if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0) {
        return std::nullopt;
    }
    const std::string source_dir = SOLVANE_SOURCE_DIR;
    std::vector<std::string> args = {"python3", source_dir + "/tests/fake_server/fake_platform.py",
                                     "--cert",  cert_file,
                                     "--key",   key_file,
                                     "--pages", source_dir + "/tests/e2e/pages"};
    for (auto port : ports) {
        args.emplace_back("--port");
        args.push_back(std::to_string(port));
    }
    // The pointers lead into the strings of args, which must not change until the spawn. The list
    // has to end in a null pointer.
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    // The child must not keep the parent's ends. With its own copy of in_pipe[1] it would never
    // see its standard input end.
    posix_spawn_file_actions_addclose(&actions, in_pipe[1]);
    posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends. If out_pipe[1] stayed open here, fgets below would wait
    // forever for a child that exits without printing.
    close(in_pipe[0]);
    close(out_pipe[1]);
    if (rc != 0) {
        close(in_pipe[1]);
        close(out_pipe[0]);
        return std::nullopt;
    }

    // From here on the object owns the process, so every later return either hands it over or
    // stops it.
    FakeServer server;
    server.pid_ = pid;
    server.stdin_fd_ = in_pipe[1];
    server.cert_file_ = cert_file;
    FILE* out = fdopen(out_pipe[0], "r");
    char line[256] = {};
    bool ready = out != nullptr && std::fgets(line, sizeof line, out) != nullptr;
    if (out != nullptr) {
        std::fclose(out);
    }
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (!ready || word != "listening") {
        return std::nullopt;  // the destructor of `server` stops the process
    }
    unsigned port = 0;
    // "listening 40123 40124" fills ports_ with 40123 and 40124, in the order printed, which is
    // the order that port() and base_url() index.
    while (words >> port) {
        server.ports_.push_back(static_cast<std::uint16_t>(port));
    }
    return server;
}

// The -1 values mark the source as owning nothing. Otherwise destroying the local object in
// start_with_certificate after the move would stop the server just handed out.
FakeServer::FakeServer(FakeServer&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      stdin_fd_(std::exchange(other.stdin_fd_, -1)),
      ports_(std::move(other.ports_)),
      cert_file_(std::move(other.cert_file_)) {}

FakeServer::~FakeServer() {
    if (stdin_fd_ >= 0) {
        close(stdin_fd_);
    }
    // The test for a positive pid matters, because kill with -1 signals every process the caller
    // may signal. waitpid then reaps the child so that no zombie remains.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

std::string FakeServer::base_url(std::size_t index) const {
    return "https://localhost:" + std::to_string(port(index));
}

// Sends one request and returns the body. A failed transfer is not reported as such: the reply is
// whatever had arrived, often nothing, and the status is 0 if no response came.
std::string FakeServer::control(const std::string& method, const std::string& path,
                                const std::string& body, long* status) const {
    std::string reply;
    CURL* curl = curl_easy_init();
    std::string url = base_url() + path;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, cert_file_.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_to_string);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    // Limits the whole transfer, so a wait_reports call asking for more than 60 seconds is cut off
    // here.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    if (method == "POST") {
        // curl does not copy this data; body must stay alive until the transfer ends.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    }
    curl_easy_perform(curl);
    if (status != nullptr) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, status);
    }
    curl_easy_cleanup(curl);
    return reply;
}

void FakeServer::script(const ScriptedReply& reply) const {
    nlohmann::json body = {{"method", reply.method},
                           {"path", reply.path},
                           {"status", reply.status},
                           {"body", reply.body},
                           {"headers", reply.headers},
                           {"head_delay_ms", reply.head_delay_ms},
                           {"body_stall_ms", reply.body_stall_ms}};
    // The key is left out entirely when no raw head is set.
    if (reply.raw_head) {
        body["raw_head"] = *reply.raw_head;
    }
    control("POST", "/__control/script", body.dump());
}

void FakeServer::reset() const {
    control("POST", "/__control/reset", "{}");
}

nlohmann::json FakeServer::requests() const {
    // With exceptions turned off, a reply that is not JSON gives a discarded value and does not
    // throw.
    return nlohmann::json::parse(control("GET", "/__control/requests", ""), nullptr, false);
}

std::vector<std::string> FakeServer::wait_reports(const std::string& name,
                                                  std::chrono::milliseconds timeout) const {
    long status = 0;
    auto text = control(
        "GET", "/__control/reports/" + name + "?timeout_ms=" + std::to_string(timeout.count()), "",
        &status);
    auto value = nlohmann::json::parse(text, nullptr, false);
    // A failed request, another status and a reply that is no array all look like a timeout to the
    // caller: an empty list.
    if (status != 200 || !value.is_array()) {
        return {};
    }
    return value.get<std::vector<std::string>>();
}

}  // namespace solvane::testing

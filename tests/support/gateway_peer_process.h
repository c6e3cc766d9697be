#pragma once

// Runs tools/gateway-peer for the length of a test: in a folder of its own, on a free port of
// 127.0.0.1, with the rules of an optional script. The build passes the peer's path as
// QO_GATEWAY_PEER to the suites that use it.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace qo::test {

class GatewayPeerProcess {
public:
    // `dir` is created and holds the peer's certificates, documents and log.
    GatewayPeerProcess(const std::string& exe, const std::filesystem::path& dir,
                       const std::string& script = "", std::vector<std::string> extra = {})
        : dir_(dir) {
        std::filesystem::create_directories(dir_);
        std::vector<std::string> args{exe, "--dir", dir_.string(), "--idle", "120"};
        if (!script.empty()) {
            std::ofstream(dir_ / "script.txt") << script;
            args.insert(args.end(), {"--script", (dir_ / "script.txt").string()});
        }
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        int rc = posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (rc != 0) {
            ::close(out[0]);
            throw std::runtime_error("cannot start " + exe);
        }
        FILE* f = ::fdopen(out[0], "r");
        char line[32] = {};
        if (std::fgets(line, sizeof line, f) != nullptr) port_ = std::atoi(line);
        std::fclose(f);
        if (port_ <= 0) {
            Stop();
            throw std::runtime_error("gateway-peer did not report its port");
        }
    }
    ~GatewayPeerProcess() { Stop(); }
    GatewayPeerProcess(const GatewayPeerProcess&) = delete;
    GatewayPeerProcess& operator=(const GatewayPeerProcess&) = delete;

    int Port() const { return port_; }
    std::string HostAndPort() const { return "127.0.0.1:" + std::to_string(port_); }
    std::filesystem::path CaCertificate() const { return dir_ / "ca.pem"; }
    std::filesystem::path Dir() const { return dir_; }

    // Ends the peer and gives its exit code.
    int Stop() {
        if (pid_ <= 0) return exit_;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
        exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return exit_;
    }

private:
    std::filesystem::path dir_;
    pid_t pid_ = 0;
    int port_ = 0;
    int exit_ = -1;
};

}  // namespace qo::test

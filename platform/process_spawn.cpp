#include "platform/process_spawn.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace qo::platform {

namespace {

Spawner& InstalledSpawner() {
    static Spawner spawner = SpawnDetached;
    return spawner;
}

}  // namespace

bool SpawnDetached(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    std::thread([pid] {
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

const Spawner& GetSpawner() { return InstalledSpawner(); }

Spawner SetSpawner(Spawner spawner) {
    Spawner previous = std::move(InstalledSpawner());
    InstalledSpawner() = spawner ? std::move(spawner) : Spawner(SpawnDetached);
    return previous;
}

}  // namespace qo::platform

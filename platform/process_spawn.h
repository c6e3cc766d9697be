#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qo::platform {

// Starts a program with an argument vector (no shell is involved), found through PATH, without
// waiting for it; the child is reaped in the background. True when it was started.
using Spawner =
    std::function<bool(const std::string& program, const std::vector<std::string>& args)>;

bool SpawnDetached(const std::string& program, const std::vector<std::string>& args);

// The spawner the shell routines use: SpawnDetached unless a test installed another.
const Spawner& GetSpawner();
// Installs `spawner` (empty restores SpawnDetached) and returns the one installed before.
Spawner SetSpawner(Spawner spawner);

// Installs a spawner for the lifetime of the object and restores the previous one.
class ScopedSpawner {
public:
    explicit ScopedSpawner(Spawner spawner) : previous_(SetSpawner(std::move(spawner))) {}
    ~ScopedSpawner() { SetSpawner(std::move(previous_)); }
    ScopedSpawner(const ScopedSpawner&) = delete;
    ScopedSpawner& operator=(const ScopedSpawner&) = delete;

private:
    Spawner previous_;
};

}  // namespace qo::platform

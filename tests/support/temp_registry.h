#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/reg_file.h"
#include "platform/registry_hive.h"
#include "platform/registry_store.h"

namespace qo::test {

// Both hives in a fresh temporary folder for the length of a test. The machine hive exists
// (empty) and is read-only through the store unless asked otherwise.
class TempRegistry {
public:
    explicit TempRegistry(bool machineReadOnly = true) {
        std::string pattern = (std::filesystem::temp_directory_path() / "qo-reg-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        ::chmod(root_.c_str(), 0755);
        config_.userHive = user();
        config_.machineHive = machine();
        config_.machineReadOnly = machineReadOnly;
        config_.machineOwner = ::geteuid();
        Clear();
    }

    // Both hives empty again.
    void Clear() {
        platform::RegistryStore::Instance().Configure(platform::RegistryConfig{});
        std::error_code ec;
        std::filesystem::remove_all(user(), ec);
        std::filesystem::remove_all(machine(), ec);
        std::filesystem::create_directories(machine());
        ::chmod(machine().c_str(), 0755);
        platform::HiveDatabase::Open(machine(), platform::HiveDatabase::OpenMode::Create);
        ::chmod(platform::HiveDatabase::FileIn(machine()).c_str(), 0644);
        platform::RegistryStore::Instance().Configure(config_);
    }
    ~TempRegistry() {
        platform::RegistryStore::Instance().Configure(platform::RegistryConfig{});
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TempRegistry(const TempRegistry&) = delete;
    TempRegistry& operator=(const TempRegistry&) = delete;

    std::filesystem::path folder() const { return root_; }
    std::filesystem::path user() const { return root_ / "user"; }
    std::filesystem::path machine() const { return root_ / "machine"; }
    const platform::RegistryConfig& config() const { return config_; }

    // Loads .reg text straight into the hive files, as an administrator would.
    void Load(std::string_view regText) {
        std::filesystem::create_directories(user());
        auto u = platform::HiveDatabase::Open(user(), platform::HiveDatabase::OpenMode::Create);
        auto m =
            platform::HiveDatabase::Open(machine(), platform::HiveDatabase::OpenMode::ReadWrite);
        const auto error = platform::ImportRegFile(regText, u.get(), m.get());
        ASSERT_EQ(error.line, 0) << error.message;
        platform::RegistryStore::Instance().Configure(config_);
    }

private:
    std::filesystem::path root_;
    platform::RegistryConfig config_;
};

}  // namespace qo::test

#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/shared_module.h"

namespace qo::test {

// A stand-in engine opened by its absolute path, so the test shares the state the library's
// binding sees. A variant of the build's engines/ is copied into a private folder of its own
// (mode 0700), which the test may point the hive's "Path" at.
class FakeEngine {
public:
    // A copy of engines/<variant>/Zunk.dll.
    explicit FakeEngine(const char* variant) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "qo-engine-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data());
        path_ = folder_ / "Zunk.dll";
        std::filesystem::copy_file(
            std::filesystem::path(QO_FAKE_ENGINES_DIR) / variant / "Zunk.dll", path_);
        ::chmod(path_.c_str(), 0755);
        owned_ = true;
        Open();
    }
    // The engine file in place.
    explicit FakeEngine(const std::filesystem::path& path)
        : folder_(path.parent_path()), path_(path) {
        Open();
    }
    ~FakeEngine() {
        module_ = {};
        std::error_code ec;
        if (owned_) std::filesystem::remove_all(folder_, ec);
    }
    FakeEngine(const FakeEngine&) = delete;
    FakeEngine& operator=(const FakeEngine&) = delete;

    const std::filesystem::path& Folder() const { return folder_; }
    const std::filesystem::path& Path() const { return path_; }
    void Set(const std::string& key, const std::string& value) {
        Call<void (*)(const char*, const char*)>("fake_engine_set")(key.c_str(), value.c_str());
    }
    std::string Log() const { return Call<const char* (*)()>("fake_engine_log")(); }
    std::string Xml(int n) const { return Call<const char* (*)(int)>("fake_engine_xml")(n); }

private:
    void Open() {
        std::string error;
        module_ = platform::SharedModule::Load(path_, &error);
        ASSERT_TRUE(module_) << error;
        Call<void (*)()>("fake_engine_reset")();
    }
    template <class Fn>
    Fn Call(const char* name) const {
        return module_.Function<Fn>(name);
    }

    std::filesystem::path folder_;
    std::filesystem::path path_;
    bool owned_ = false;
    platform::SharedModule module_;
};

}  // namespace qo::test

#pragma once

#include <dlfcn.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace qo::test {

// The stand-in engine of one folder under the build's engines/, opened by its absolute path so
// the test shares the state the library's binding sees.
class FakeEngine {
public:
    FakeEngine(const std::string& variant, const std::string& fileName = "Zunk.dll")
        : folder_(std::filesystem::path(QO_FAKE_ENGINES_DIR) / variant),
          path_(folder_ / fileName) {
        handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(handle_, nullptr) << dlerror();
        if (handle_) Call<void (*)()>("fake_engine_reset")();
    }
    ~FakeEngine() {
        if (handle_) dlclose(handle_);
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
    template <class Fn>
    Fn Call(const char* name) const {
        return reinterpret_cast<Fn>(dlsym(handle_, name));
    }

    std::filesystem::path folder_;
    std::filesystem::path path_;
    void* handle_ = nullptr;
};

}  // namespace qo::test

#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace qo::platform {

// A shared object loaded by absolute path (RTLD_NOW | RTLD_LOCAL), unloaded with the object.
class SharedModule {
public:
    // Empty when the file cannot be loaded; `Error` then tells why.
    static SharedModule Load(const std::filesystem::path& AbsolutePath, std::string* Error);
    explicit operator bool() const { return handle_ != nullptr; }
    void* Symbol(const char* name) const;
    template <class Fn>
    Fn Function(const char* name) const {
        return reinterpret_cast<Fn>(Symbol(name));
    }

private:
    struct Closer {
        void operator()(void* handle) const;
    };
    std::unique_ptr<void, Closer> handle_;
};

}  // namespace qo::platform

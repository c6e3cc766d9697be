#include "platform/shared_module.h"

#include <dlfcn.h>

namespace qo::platform {

void SharedModule::Closer::operator()(void* handle) const { dlclose(handle); }

SharedModule SharedModule::Load(const std::filesystem::path& AbsolutePath, std::string* Error) {
    SharedModule module;
    if (!AbsolutePath.is_absolute()) {
        if (Error) *Error = "not an absolute path";
        return module;
    }
    module.handle_.reset(dlopen(AbsolutePath.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!module.handle_ && Error) {
        const char* text = dlerror();
        *Error = text ? text : "";
    }
    return module;
}

void* SharedModule::Symbol(const char* name) const {
    return handle_ ? dlsym(handle_.get(), name) : nullptr;
}

}  // namespace qo::platform

#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace qo::platform {

// The one intrusive reference count of the library's COM-style objects.
class TInterfacedObject {
public:
    virtual ~TInterfacedObject() = default;
    std::uint32_t AddRef() { return ++FRefCount; }
    std::uint32_t Release() {
        const std::uint32_t left = --FRefCount;
        if (left == 0) delete this;
        return left;
    }

private:
    std::atomic<std::uint32_t> FRefCount{0};
};

// The three first slots of an interface of the library's own (COM layout).
struct IInterface {
    virtual std::int32_t QueryInterface(const void* iid, void** obj) = 0;
    virtual std::uint32_t _AddRef() = 0;
    virtual std::uint32_t _Release() = 0;

protected:
    ~IInterface() = default;
};

constexpr std::int32_t E_NOINTERFACE_ = static_cast<std::int32_t>(0x80004002u);

// A counted reference to one of the library's own interfaces.
template <class T>
class IntfPtr {
public:
    IntfPtr() = default;
    IntfPtr(T* p) : p_(p) {  // NOLINT: an interface pointer converts as in Delphi
        if (p_) p_->_AddRef();
    }
    IntfPtr(const IntfPtr& other) : IntfPtr(other.p_) {}
    IntfPtr(IntfPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    IntfPtr& operator=(IntfPtr other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }
    ~IntfPtr() {
        if (p_) p_->_Release();
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

}  // namespace qo::platform

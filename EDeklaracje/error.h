#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace qo::edeklaracje {

// The error contract of the signers and of the document-service client: a number and a Polish
// text. A component keeps its last error as an empty pointer when there is none.
class IError {
public:
    virtual ~IError() = default;
    virtual std::int32_t GetId() const = 0;
    virtual std::string GetText() const = 0;
};

using IErrorPtr = std::shared_ptr<const IError>;

// Error numbers of the engine.
inline constexpr std::int32_t ErrorSigning = 1;
inline constexpr std::int32_t ErrorConnectionDetail = 2;
inline constexpr std::int32_t ErrorConnection = 3;

class TError : public IError {
public:
    TError(std::int32_t Id, std::string Text) : FId(Id), FText(std::move(Text)) {}
    std::int32_t GetId() const override { return FId; }
    std::string GetText() const override { return FText; }

    static IErrorPtr Create(std::int32_t Id, std::string Text) {
        return std::make_shared<TError>(Id, std::move(Text));
    }

private:
    std::int32_t FId;
    std::string FText;
};

}  // namespace qo::edeklaracje

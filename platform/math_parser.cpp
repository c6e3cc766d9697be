#include "platform/math_parser.h"

#include <charconv>
#include <cmath>
#include <string>

namespace qo::platform {

namespace {

class Parser {
public:
    Parser(std::string_view text, char decimal) : text_(text), decimal_(decimal) {}

    double Parse() {
        const double value = Sum();
        Skip();
        if (pos_ != text_.size()) Fail();
        if (!std::isfinite(value)) Fail();
        return value;
    }

private:
    [[noreturn]] void Fail() const {
        throw MathParserError("invalid formula at position " + std::to_string(pos_ + 1));
    }
    void Skip() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    }
    bool Take(char c) {
        Skip();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    double Sum() {
        double value = Product();
        for (;;) {
            if (Take('+')) {
                value += Product();
            } else if (Take('-')) {
                value -= Product();
            } else {
                return value;
            }
        }
    }
    double Product() {
        double value = Factor();
        for (;;) {
            if (Take('*')) {
                value *= Factor();
            } else if (Take('/')) {
                const double divisor = Factor();
                if (divisor == 0.0) Fail();
                value /= divisor;
            } else {
                return value;
            }
        }
    }
    double Factor() {
        if (Take('-')) return -Factor();
        if (Take('+')) return Factor();
        if (Take('(')) {
            const double value = Sum();
            if (!Take(')')) Fail();
            return value;
        }
        return Number();
    }
    double Number() {
        Skip();
        std::string digits;
        bool point = false;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c >= '0' && c <= '9') {
                digits += c;
            } else if ((c == decimal_ || c == '.') && !point) {
                point = true;
                digits += '.';
            } else {
                break;
            }
            ++pos_;
        }
        if (digits.empty() || digits == ".") Fail();
        double value = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (ec != std::errc() || end != digits.data() + digits.size()) Fail();
        return value;
    }

    std::string_view text_;
    char decimal_;
    std::size_t pos_ = 0;
};

}  // namespace

double EvaluateFormula(std::string_view text, const FormatSettings& settings) {
    return Parser(text, settings.DecimalSeparator).Parse();
}

}  // namespace qo::platform

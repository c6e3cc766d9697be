// Outside texts the window layer reads: HTML of report lines and pages, formulas typed into
// amount fields.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/math_parser.h"
#include "platform/ui/html_page.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const qo::platform::ui::HtmlPage page = qo::platform::ui::ParseHtmlPage(text);
    (void)page;
    try {
        (void)qo::platform::EvaluateFormula(text);
    } catch (const qo::platform::MathParserError&) {
    }
    return 0;
}

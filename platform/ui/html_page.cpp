#include "platform/ui/html_page.h"

#include <cstring>

#include <libxml/HTMLparser.h>

#include "platform/xml_handles.h"

namespace qo::platform::ui {

namespace {

bool NameIs(const xmlNode* node, const char* name) {
    return node->name && xmlStrcasecmp(node->name, ToXmlChar(name)) == 0;
}

bool IsBlock(const xmlNode* node) {
    static constexpr const char* kBlocks[] = {
        "p",  "div", "br",    "tr",  "li",         "h1", "h2",     "h3", "h4", "h5", "h6",
        "ul", "ol",  "table", "pre", "blockquote", "hr", "center", "dl", "dt", "dd"};
    for (const char* b : kBlocks)
        if (NameIs(node, b)) return true;
    return false;
}

bool IsHidden(const xmlNode* node) {
    return NameIs(node, "script") || NameIs(node, "style") || NameIs(node, "head") ||
           NameIs(node, "noscript") || NameIs(node, "template");
}

class TextBuilder {
public:
    void Text(std::string_view s) {
        for (char c : s) {
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                pending_blank_ = true;
            } else {
                if (pending_blank_ && !out_.empty() && out_.back() != '\n') out_ += ' ';
                pending_blank_ = false;
                out_ += c;
            }
        }
    }
    void Break() {
        pending_blank_ = false;
        if (!out_.empty() && out_.back() != '\n') out_ += '\n';
    }
    std::string Take() {
        while (!out_.empty() && out_.back() == '\n') out_.pop_back();
        return std::move(out_);
    }
    std::size_t Size() const { return out_.size(); }
    std::string Since(std::size_t pos) const { return out_.substr(pos); }

private:
    std::string out_;
    bool pending_blank_ = false;
};

std::string Attribute(xmlNode* node, const char* name) {
    return TakeXmlString(xmlGetProp(node, ToXmlChar(name)));
}

void Walk(xmlNode* node, TextBuilder& text, HtmlPage& page) {
    for (xmlNode* n = node; n; n = n->next) {
        if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
            if (n->content) text.Text(FromXmlChar(n->content));
            continue;
        }
        if (n->type != XML_ELEMENT_NODE) continue;
        if (NameIs(n, "title") && page.title.empty()) {
            TextBuilder title;
            for (xmlNode* c = n->children; c; c = c->next)
                if (c->type == XML_TEXT_NODE && c->content) title.Text(FromXmlChar(c->content));
            page.title = title.Take();
            continue;
        }
        if (IsHidden(n)) {
            // The head may still hold the title.
            if (NameIs(n, "head")) Walk(n->children, text, page);
            continue;
        }
        const bool block = IsBlock(n);
        if (block) text.Break();
        if (NameIs(n, "a") && xmlHasProp(n, ToXmlChar("href"))) {
            const std::size_t start = text.Size();
            Walk(n->children, text, page);
            std::string shown = text.Since(start);
            while (!shown.empty() && (shown.front() == ' ' || shown.front() == '\n'))
                shown.erase(shown.begin());
            page.links.push_back({Attribute(n, "href"), shown, Attribute(n, "target")});
        } else {
            if (NameIs(n, "td") || NameIs(n, "th")) text.Text(" ");
            Walk(n->children, text, page);
        }
        if (block) text.Break();
    }
}

}  // namespace

HtmlPage ParseHtmlPage(std::string_view html) {
    HtmlPage page;
    if (html.empty()) return page;
    XmlErrorCollector errors;
    XmlDocPtr doc(htmlReadMemory(
        html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
        HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING));
    if (!doc) return page;
    TextBuilder text;
    Walk(doc->children, text, page);
    page.text = text.Take();
    return page;
}

}  // namespace qo::platform::ui

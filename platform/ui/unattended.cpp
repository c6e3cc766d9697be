#include "platform/ui/unattended.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/ui/app.h"
#include "platform/ui/control.h"
#include "platform/ui/grid.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/window.h"

namespace qo::platform::ui {

namespace {

void Report(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

// Splits a line into fields; quotes keep blanks, "#" outside quotes ends the line.
std::optional<std::vector<std::string>> Fields(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            const std::size_t close = line.find('"', i + 1);
            if (close == std::string_view::npos) return std::nullopt;
            fields.emplace_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            std::size_t end = i;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r')
                ++end;
            fields.emplace_back(line.substr(i, end - i));
            i = end;
        }
    }
    return fields;
}

std::optional<int> Index(const std::string& text) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    return std::stoi(text);
}

// A box button by its name or its caption on the system's box.
std::optional<MsgResult> ButtonByName(const std::string& name) {
    static const std::pair<const char*, MsgResult> Names[] = {
        {"OK", MsgResult::OK},          {"Anuluj", MsgResult::Cancel},
        {"Tak", MsgResult::Yes},        {"Nie", MsgResult::No},
        {"Ponów", MsgResult::Retry},    {"Ponów próbę", MsgResult::Retry},
        {"Ignoruj", MsgResult::Ignore}, {"Przerwij", MsgResult::Abort},
    };
    for (const auto& [text, result] : Names)
        if (name == text) return result;
    return std::nullopt;
}

bool Contains(std::string_view where, const std::string& part) {
    return where.find(part) != std::string_view::npos;
}

}  // namespace

std::vector<AnswerRule> ParseAnswerRules(std::string_view text, std::vector<std::string>& errors) {
    std::vector<AnswerRule> rules;
    int number = 0;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        const std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        ++number;
        const auto fields = Fields(line);
        if (fields && fields->empty()) continue;
        AnswerRule rule;
        bool ok = fields.has_value();
        if (ok) {
            const std::vector<std::string>& f = *fields;
            if (f[0] == "click" && f.size() == 3) {
                rule.kind = AnswerRule::Kind::Click;
                rule.window_class = f[1];
                rule.control = f[2];
            } else if (f[0] == "select" && f.size() == 4 && Index(f[3])) {
                rule.kind = AnswerRule::Kind::Select;
                rule.window_class = f[1];
                rule.control = f[2];
                rule.index = *Index(f[3]);
            } else if (f[0] == "box" && f.size() == 3) {
                rule.kind = AnswerRule::Kind::Box;
                rule.text = f[1];
                rule.answer = f[2];
            } else if (f[0] == "input" && f.size() == 3) {
                rule.kind = AnswerRule::Kind::Input;
                rule.text = f[1];
                rule.answer = f[2];
            } else {
                ok = false;
            }
        }
        if (ok)
            rules.push_back(std::move(rule));
        else
            errors.push_back("wiersz " + std::to_string(number) + ": " + std::string(line));
    }
    return rules;
}

std::vector<AnswerRule> UnattendedBackend::RulesFromEnvironment() {
    const char* name = ::secure_getenv("QO_UI_ANSWERS");
    if (!name || !*name) return {};
    std::ifstream in(name, std::ios::binary);
    if (!in) {
        Report(std::string("Nie można odczytać pliku odpowiedzi ") + name +
               ": okna bez odpowiedzi zostaną zamknięte.");
        return {};
    }
    const std::string text(std::istreambuf_iterator<char>(in), {});
    std::vector<std::string> errors;
    std::vector<AnswerRule> rules = ParseAnswerRules(text, errors);
    for (const std::string& e : errors)
        Report(std::string("Plik odpowiedzi ") + name + ", pominięto błędną regułę: " + e);
    return rules;
}

UnattendedBackend::UnattendedBackend(std::vector<AnswerRule> rules) : rules_(std::move(rules)) {}

bool UnattendedBackend::ApplyNextRule(Window& window) {
    for (AnswerRule& rule : rules_) {
        if (rule.used || rule.window_class != window.ClassName() ||
            (rule.kind != AnswerRule::Kind::Click && rule.kind != AnswerRule::Kind::Select))
            continue;
        rule.used = true;
        Control* control = window.FindControl(rule.control);
        if (rule.kind == AnswerRule::Kind::Click) {
            if (auto* button = dynamic_cast<Button*>(control); button && button->Usable()) {
                button->Click();
                return true;
            }
            if (auto* check = dynamic_cast<CheckBox*>(control); check && check->Usable()) {
                check->Click();
                return true;
            }
        } else if (auto* list = dynamic_cast<ListBox*>(control);
                   list && rule.index < list->Count()) {
            list->Select(rule.index);
            return true;
        } else if (auto* grid = dynamic_cast<DataGrid*>(control);
                   grid && rule.index < grid->RowCount()) {
            grid->SelectRow(rule.index);
            return true;
        } else if (auto* tree = dynamic_cast<TreeView*>(control);
                   tree && rule.index < static_cast<int>(tree->TopItems().size())) {
            tree->Select(tree->TopItems()[static_cast<std::size_t>(rule.index)].get());
            return true;
        }
        Report("Reguła dla okna " + window.ClassName() + ": nie ma tam dostępnej kontrolki " +
               rule.control + " (albo pozycji " + std::to_string(rule.index) + ").");
        return false;
    }
    return false;
}

ModalResult UnattendedBackend::RunModal(Window& window) {
    Dispatcher& dispatcher = App().Dispatch();
    auto closing = [&] { return window.GetModalResult() != ModalResult::None; };
    for (;;) {
        while (dispatcher.ProcessMessages() > 0) {
        }
        if (closing() && window.ModalDone()) return window.GetModalResult();
        if (!closing() && window.WaitsForUser() && !ApplyNextRule(window)) {
            if (closing()) continue;
            const std::string text = WindowTexts(window);
            Report("Okno bez odpowiedzi zamknięto (Anuluj): " + window.ClassName() + " \"" +
                   window.caption + "\"" + (text.empty() ? "" : ": " + text));
            window.SetModalResult(ModalResult::Cancel);
            continue;
        }
        dispatcher.WaitUntil(closing, 20);
    }
}

MsgResult UnattendedBackend::ShowMessageBox(const MessageBoxRequest& request) {
    for (AnswerRule& rule : rules_) {
        if (rule.used || rule.kind != AnswerRule::Kind::Box ||
            !(Contains(request.caption, rule.text) || Contains(request.text, rule.text)))
            continue;
        const std::optional<MsgResult> answer = ButtonByName(rule.answer);
        if (!answer || !HasButton(request.buttons, *answer)) continue;
        rule.used = true;
        return *answer;
    }
    const MsgResult closed =
        HasButton(request.buttons, MsgResult::Cancel) ? MsgResult::Cancel : request.DefaultResult();
    Report("Komunikat bez odpowiedzi zamknięto: \"" + request.caption + "\": " + request.text);
    return closed;
}

std::optional<std::string> UnattendedBackend::TakeInput(std::string_view caption,
                                                        std::string_view prompt) {
    for (AnswerRule& rule : rules_) {
        if (rule.used || rule.kind != AnswerRule::Kind::Input ||
            !(Contains(caption, rule.text) || Contains(prompt, rule.text)))
            continue;
        rule.used = true;
        return rule.answer;
    }
    Report("Pytanie bez odpowiedzi zamknięto (Anuluj): \"" + std::string(caption) +
           "\": " + std::string(prompt));
    return std::nullopt;
}

bool UnattendedBackend::RunFileDialog(FileDialog& dialog) {
    std::optional<std::string> answer = TakeInput(dialog.title, "");
    if (!answer) return false;
    dialog.file_name = *answer;
    return true;
}

bool UnattendedBackend::RunPrintDialog(PrintDialog&) {
    Report("Okno drukowania zamknięto (Anuluj).");
    return false;
}

void UnattendedBackend::RunFindDialog(FindDialog&) { Report("Okno wyszukiwania zamknięto."); }

bool UnattendedBackend::RunInputQuery(std::string_view caption, std::string_view prompt,
                                      std::string& value) {
    std::optional<std::string> answer = TakeInput(caption, prompt);
    if (!answer) return false;
    value = *answer;
    return true;
}

std::optional<std::string> UnattendedBackend::RunFolderBrowser(std::string_view title,
                                                               std::string_view) {
    return TakeInput(title, "");
}

}  // namespace qo::platform::ui

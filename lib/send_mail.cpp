#include "lib/send_mail.h"

#include <filesystem>
#include <vector>

#include "lib/shell.h"
#include "platform/process_spawn.h"
#include "platform/string_list.h"
#include "platform/ui/app.h"
#include "platform/ui/backend.h"
#include "platform/ui/message_box.h"

namespace qo::lib {

namespace {

// Codes of the mail system that this client can run into.
constexpr int kGeneralFailure = 2;
constexpr int kAttachmentNotFound = 11;

int Send(const platform::ui::MailRequest& mail) {
    for (const std::string& file : mail.attachments) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) return kAttachmentNotFound;
    }
    if (const auto answer = platform::ui::App().GetBackend().InterceptMail(mail))
        return *answer ? 0 : kGeneralFailure;
    std::vector<std::string> args;
    if (!mail.subject.empty()) args.insert(args.end(), {"--subject", mail.subject});
    if (!mail.body.empty()) args.insert(args.end(), {"--body", mail.body});
    for (const std::string& file : mail.attachments) args.insert(args.end(), {"--attach", file});
    // As a mailto link the address can never be read as an option.
    args.push_back(MakeMailToLink(mail.recipient, "", "", ""));
    return platform::GetSpawner()("xdg-email", args) ? 0 : kGeneralFailure;
}

}  // namespace

std::string MailErrorText(int code) {
    switch (code) {
        case 1:
            return {};
        case 2:
            return "One or more unspecified errors occurred.";
        case 3:
            return "There was no default logon, and the user failed to log on successfully when "
                   "the logon dialog box was displayed.";
        case 4:
            return "Za mało miejsca na dysku na zapisanie załacznika";
        case 5:
            return "There was insufficient memory to proceed.";
        case 6:
            return "Dostęp zabroniony.";
        case 8:
            return "The user had too many sessions open simultaneously.";
        case 9:
            return "There were too many file attachments in the message.";
        case 10:
            return "There were too many recipients of the message.";
        case 11:
            return "An attachment could not be located at the specified path. Either the drive "
                   "letter was invalid, the path was not found on that drive, or the file was not "
                   "found in that path.";
        case 12:
            return "The specified attachment could not be opened.";
        case 13:
            return "An attachment could not be written to a temporary file. Check directory "
                   "permissions.";
        case 14:
            return "The recipient could not be resolved to any address. The recipient might not "
                   "exist or might be unknown.";
        case 15:
            return "The recipient type in the message was invalid.";
        case 16:
            return "A matching message could not be found.";
        case 17:
            return "An invalid message identifier.";
        case 18:
            return "The text in the message was too large.";
        case 19:
            return "An invalid session handle.";
        case 20:
            return "Type not supported.";
        case 21:
            return "The recipient requested has not been or could not be resolved to a unique "
                   "address list entry.";
        case 22:
            return "Message in use.";
        case 23:
            return "Błąd sieciowy";
        case 24:
            return "The value of the EditFields parameter was outside the range of 0 through 4.";
        case 25:
            return "One or more of the recipients in the address list was not valid.";
        case 26:
            return "The operation was not supported by the underlying messaging system.";
        default:
            return "Nieznany błąd.";
    }
}

void SendMailMAPI(std::string_view recipient, std::string_view subject, std::string_view body,
                  std::string_view attachments, bool withDialog,
                  const platform::ui::Window* owner) {
    platform::ui::MailRequest mail;
    mail.recipient = std::string(recipient);
    mail.subject = std::string(subject);
    mail.body = std::string(body);
    mail.with_dialog = withDialog;
    platform::StringList files;
    files.SetText(attachments);
    for (const std::string& file : files.Strings())
        if (!file.empty()) mail.attachments.push_back(std::filesystem::absolute(file).string());
    const int code = Send(mail);
    if (code == 0 || code == 1) return;
    platform::ui::MessageBoxRequest box;
    box.text = MailErrorText(code);
    box.caption = "Drukowanie";
    box.icon = platform::ui::MsgIcon::Error;
    box.owner = owner;
    platform::ui::MessageBox(box);
}

}  // namespace qo::lib

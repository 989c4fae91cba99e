/*
 * Does all of the mail launcher's work when it loads. An empty command line only shows the usage
 * text. Otherwise NextToken takes up to five arguments in turn, and ComposeMail receives them with
 * a subject made from the file argument. The exit code is 0 when ComposeMail gives 0 and 1
 * otherwise.
 */
#include "mvmailer/form1.h"

#include <filesystem>
#include <iterator>

#include "mvmailer/host.h"
#include "mvmailer/send_mail1.h"
#include "ui/msgbox.h"

namespace Form1 {

std::string NextToken(std::string& commandLine) {
    size_t start = commandLine.find_first_not_of(' ');
    if (start == std::string::npos) {
        commandLine.clear();
        return {};
    }
    std::string text = commandLine.substr(start);
    std::string token;
    // Example: for ` "a b" c` the token is "a b" and the rest is " c", whose blank the next call
    // skips. A quote inside an unquoted word stays part of that word.
    if (text[0] == '"') {
        size_t close = text.find('"', 1);
        if (close == std::string::npos) {
            token = text.substr(1);
            commandLine.clear();
        } else {
            token = text.substr(1, close - 1);
            commandLine = text.substr(close + 1);
        }
        return token;
    }
    size_t blank = text.find(' ');
    if (blank == std::string::npos) {
        commandLine.clear();
        return text;
    }
    commandLine = text.substr(blank + 1);
    return text.substr(0, blank);
}

std::string usageText() {
    static const char* const lines[] = {
        "Call     \"mvmailer.exe file message Reciptient cc bcc\"           to open a mail with attachment",
        "",
        "Also possible: ",
        "",
        "\"mvmailer.exe file\" (always with full path!)",
        "\"mvmailer.exe file message\" and so on...",
        "",
        "Supported Mailers should be:",
        "~~~~~~~~~~~~~~~~~",
        "MS Outlook (almost MAPI Compatible)",
        "MS Outlook Express up to 6",
        "Lotus Notes - i have never tested it...",
        "Mozilla 1.5 - maybe other versions too",
        "Other Mapi compatible Mailers - not tested...",
    };
    std::string text;
    // CR LF goes between the lines, with none before the first or after the last.
    for (size_t i = 0; i < std::size(lines); ++i) text += (i ? "\r\n" : "") + std::string(lines[i]);
    return text;
}

std::string subjectFor(const std::string& fileArgument) {
    std::error_code ec;
    // The error_code keeps a missing or unreadable path from throwing. A ";" list of several files
    // is tested as one path, so it gets the bare prefix.
    if (fileArgument.empty() || !std::filesystem::is_regular_file(fileArgument, ec)) return "Morvane: ";
    return "Morvane: " + std::filesystem::path(fileArgument).filename().string();
}

int Form_Load(const std::string& commandLine) {
    if (commandLine.empty()) {
        mvmailer::host().messageBox(usageText(), ui::vbOKOnly, kAppTitle);
        return 0;
    }
    std::string rest = commandLine;
    // The order is file, message, to, cc, bcc. A missing argument gives an empty text, and so does
    // "" on the command line.
    std::string files = NextToken(rest);
    std::string body = NextToken(rest);
    std::string to = NextToken(rest);
    std::string cc = NextToken(rest);
    std::string bcc = NextToken(rest);
    // The caller may delete the file once the mail is handed over, so a mail that was
    // not handed over must not end as a success: the user has been told already.
    return SendMail1::ComposeMail(subjectFor(files), to, cc, bcc, files, body) == 0 ? 0 : 1;
}

}  // namespace Form1

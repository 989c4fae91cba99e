/*
 * Hands a mail to the program registered as the default mail client. ComposeMail maps that name to
 * a backend. Lotus Notes receives the original files through late-bound automation objects. Every
 * other backend first prunes old outbox folders and copies the files. It then either starts the
 * registered Mozilla command with compose arguments or passes a MAPI message with a dialog. The
 * Notes, Mozilla and plain Simple MAPI paths show a message box when they fail.
 */
#include "mvmailer/send_mail1.h"

#include <cstdio>
#include <filesystem>

#include "common/registery1.h"
#include "mvmailer/automation.h"
#include "mvmailer/host.h"
#include "mvmailer/outbox.h"
#include "platform/mail_facts.h"
#include "ui/msgbox.h"

namespace SendMail1 {
namespace {

using namespace mvmailer;

// Only spaces are trimmed, not tabs, and an all-blank text gives "".
std::string trimBlanks(const std::string& s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

std::string lowerAscii(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

bool isSet(const std::string& registryText) {
    return !registryText.empty() && registryText != Registery1::kKeyNotFound;
}

void errorBox(const char* text) {
    host().messageBox(text, ui::vbExclamation, kErrorTitle);
}

// Outlook has to run before its Simple MAPI takes a mail.
void startOutlook() {
    // The program is taken from the open command registered for msgfile and started without
    // waiting. If there is no command or no such file, nothing is started, and the send goes ahead
    // anyway.
    std::string command = Registery1::ReadRegString("HKEY_CLASSES_ROOT", "msgfile\\shell\\open\\command", "");
    if (!isSet(command)) return;
    std::string program = programFromCommand(command);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(program, ec)) return;
    host().start({program}, false);
}

// ---- Lotus Notes, step by step; any failing step ends the hand-over ----

struct NotesFailure {
    // get, set and call throw this with the member's name and the object's error sentence. The
    // steps can then be written in a row, and one catch in sendViaLotusNotes ends them all.
    std::string what;
};

Variant get(const ObjectRef& object, const std::string& name) {
    Variant v;
    std::string error;
    if (!object->getProperty(name, v, error)) throw NotesFailure{name + ": " + error};
    return v;
}

void set(const ObjectRef& object, const std::string& name, const Variant& value) {
    std::string error;
    if (!object->setProperty(name, value, error)) throw NotesFailure{name + ": " + error};
}

Variant call(const ObjectRef& object, const std::string& name, const std::vector<Variant>& args) {
    Variant v;
    std::string error;
    if (!object->invoke(name, args, v, error)) throw NotesFailure{name + ": " + error};
    return v;
}

ObjectRef objectOf(const Variant& v, const std::string& what) {
    const ObjectRef* o = std::get_if<ObjectRef>(&v);
    // An empty object reference counts the same as a result that is no object.
    if (!o || !*o) throw NotesFailure{what + " gave no object"};
    return *o;
}

}  // namespace

int CountListItems(const std::string& text, const std::string& separator) {
    // Counts items the way SplitList cuts them: "" gives 0, "a;b" gives 2 and "a;;b" gives 3. A
    // trailing separator adds no item, so "a;b;" gives 2 and ";" gives 1. An empty separator makes
    // the whole text one item.
    if (text.empty()) return 0;
    if (separator.empty()) return 1;
    int count = 1;
    for (size_t at = text.find(separator); at != std::string::npos;
         at = text.find(separator, at + separator.size()))
        ++count;
    if (text.size() >= separator.size() &&
        text.compare(text.size() - separator.size(), separator.size(), separator) == 0)
        --count;
    return count;
}

std::vector<std::string> SplitList(const std::string& text, const std::string& separator) {
    std::vector<std::string> items;
    std::string rest = text;
    // The count bounds the loop, so the empty tail after a trailing separator is never pushed. An
    // empty item in the middle stays as "".
    for (int n = CountListItems(text, separator); n > 0; --n) {
        size_t at = separator.empty() ? std::string::npos : rest.find(separator);
        if (at == std::string::npos) {
            items.push_back(trimBlanks(rest));
            rest.clear();
        } else {
            items.push_back(trimBlanks(rest.substr(0, at)));
            rest = rest.substr(at + separator.size());
        }
    }
    return items;
}

std::string DefaultMailClient() {
    return Registery1::ReadRegString("HKEY_LOCAL_MACHINE", platform::kMailClientsKey, "");
}

Backend backendFor(const std::string& name) {
    std::string lower = lowerAscii(name);
    // Lotus Notes and Mozilla match in any letter case, but the Outlook names match only as
    // written. Any other name, the empty one included, falls to plain Simple MAPI.
    if (lower == "lotus notes") return Backend::LotusNotes;
    if (lower == "mozilla") return Backend::Mozilla;
    if (name == "Outlook Express") return Backend::OutlookExpress;
    if (name == "Outlook" || name == "Microsoft Outlook") return Backend::Outlook;
    return Backend::SimpleMapi;
}

MapiMail mapiMail(const std::string& subject, const std::string& to, const std::string& cc,
                  const std::string& bcc, const std::string& files, const std::string& body) {
    MapiMail mail;
    mail.message.subject = subject;
    mail.message.noteText = body;
    // Without a to recipient there are no recipients at all: cc and bcc go with it.
    if (CountListItems(to, ";") > 0) {
        // Recipients are pushed in the order to, cc, bcc, each with only its name and class set.
        for (auto [list, recipClass] : {std::pair{&to, MAPI_TO}, {&cc, MAPI_CC}, {&bcc, MAPI_BCC}})
            for (auto& item : SplitList(*list, ";")) {
                MapiRecipDesc r;
                r.recipClass = recipClass;
                r.name = item;
                mail.recipients.push_back(r);
            }
    }
    for (auto& item : SplitList(files, ";")) {
        MapiFileDesc f;
        f.pathName = item;
        mail.files.push_back(f);
    }
    mail.message.recipCount = std::uint32_t(mail.recipients.size());
    mail.message.fileCount = std::uint32_t(mail.files.size());
    return mail;
}

std::string MozillaArguments(const std::string& subject, const std::string& files, const std::string& to,
                             const std::string& body) {
    std::string file = files;
    // A leading quote strips the first and last characters, so "\"a.pdf\"" gives a.pdf. "\"\"" or
    // a lone quote gives empty text, and then no attachment field is written.
    if (!file.empty() && file[0] == '"') file = file.size() > 2 ? file.substr(1, file.size() - 2) : "";
    std::string text = " -compose ";
    auto append = [&](const char* name, const std::string& value, const char* prefix) {
        if (value.empty()) return;
        if (value.find(' ') == std::string::npos)
            text += std::string(name) + "=" + prefix + value + ",";
        else
            text += std::string(name) + "=\"" + prefix + value + "\",";
    };
    append("subject", subject, "");
    append("attachment", file, "file://");
    append("to", to, "");
    append("body", body, "");
    // Drops the last comma, or, when there is no field at all, the blank after -compose. Example:
    // subject "S" and to "b" give " -compose subject=S,to=b".
    text.pop_back();
    return text;
}

std::vector<std::string> mozillaArgv(const std::string& subject, const std::string& files,
                                     const std::string& to, const std::string& body) {
    std::string file = files;
    if (!file.empty() && file[0] == '"') file = file.size() > 2 ? file.substr(1, file.size() - 2) : "";
    std::string fields;
    auto append = [&](const char* name, const std::string& value, const char* prefix) {
        if (!value.empty()) fields += (fields.empty() ? "" : ",") + std::string(name) + "=" + prefix + value;
    };
    append("subject", subject, "");
    append("attachment", file, "file://");
    append("to", to, "");
    append("body", body, "");
    std::vector<std::string> argv{"-compose"};
    if (!fields.empty()) argv.push_back(fields);
    return argv;
}

std::string programFromCommand(const std::string& command) {
    if (!command.empty() && command[0] == '"') {
        size_t close = command.find('"', 1);
        // A quoted program ends at the closing quote, so `"/opt/m x/mail" -c` gives /opt/m x/mail.
        // Without a closing quote, everything after the opening quote is taken.
        return command.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    size_t blank = command.find(' ');
    return blank == std::string::npos ? command : command.substr(0, blank);
}

std::string mailDatabaseName(const std::string& userName) {
    // The first character, not the first byte, of a UTF-8 name.
    size_t first = 0;
    if (!userName.empty()) {
        first = 1;
        // UTF-8 continuation bytes start with the bits 10, so skipping them reaches the end of the
        // first character.
        while (first < userName.size() && (static_cast<unsigned char>(userName[first]) & 0xC0) == 0x80)
            ++first;
    }
    size_t blank = userName.find(' ');
    std::string rest = blank == std::string::npos ? userName : userName.substr(blank + 1);
    // The first character, then everything after the first blank, then ".nsf": "Ab Cd" gives
    // "ACd.nsf". A name without a blank is kept whole, so "Ab" gives "AAb.nsf".
    return userName.substr(0, first) + rest + ".nsf";
}

long sendViaSimpleMapi(Backend backend, const std::string& subject, const std::string& to,
                       const std::string& cc, const std::string& bcc, const std::string& files,
                       const std::string& body) {
    MapiMail mail = mapiMail(subject, to, cc, bcc, files, body);
    auto send = [&](const char* library) {
        return BMAPISendMail(library, 0, 0, mail.message, mail.recipients, mail.files, MAPI_DIALOG, 0);
    };
    // Outlook Express and Outlook return the MAPI result without a message box. Only the plain
    // Simple MAPI path tells the user when the send failed.
    if (backend == Backend::OutlookExpress) return send(kMsoe);
    if (backend == Backend::Outlook) {
        startOutlook();
        return send(kMapi32);
    }
    long result = send(kMapi32);
    if (result != SUCCESS_SUCCESS) errorBox(kNoMailProgram);
    return result;
}

long sendViaLotusNotes(const std::string& subject, const std::string& files, const std::string& to,
                       const std::string& body) {
    std::string error;
    ObjectRef session = CreateObject("Notes.NotesSession", error);
    if (!session) {
        std::fprintf(stderr, "mvmailer: %s\n", error.c_str());
        errorBox(kNoLotusNotes);
        return MAPI_E_FAILURE;
    }
    try {
        const std::string* user = nullptr;
        Variant name = get(session, "UserName");
        if (!(user = std::get_if<std::string>(&name))) throw NotesFailure{"UserName is no text"};
        // The database is requested with an empty first argument and the name built from the user
        // name.
        ObjectRef db =
            objectOf(call(session, "GETDATABASE", {std::string(), mailDatabaseName(*user)}), "GETDATABASE");
        Variant isOpen = get(db, "IsOpen");
        if (!(std::holds_alternative<bool>(isOpen) && std::get<bool>(isOpen))) call(db, "OpenMail", {});
        ObjectRef doc = objectOf(call(db, "CREATEDOCUMENT", {}), "CREATEDOCUMENT");
        set(doc, "Form", std::string("Memo"));
        set(doc, "sendto", to);
        set(doc, "Subject", subject);
        set(doc, "Body", body);
        set(doc, "SAVEMESSAGEONSEND", true);
        if (!files.empty()) {
            ObjectRef item =
                objectOf(call(doc, "CREATERICHTEXTITEM", {std::string("Attachment")}), "CREATERICHTEXTITEM");
            // The whole files text is embedded as given, not split into items.
            call(item, "EMBEDOBJECT", {1454L, std::string(), files, std::string("Attachment")});
            call(doc, "CREATERICHTEXTITEM", {std::string("Attachment")});
        }
        set(doc, "PostedDate", std::chrono::system_clock::now());
        call(doc, "send", {false, to});
    } catch (const NotesFailure& failure) {
        std::fprintf(stderr, "mvmailer: Lotus Notes: %s\n", failure.what.c_str());
        errorBox(kLotusNotesFailed);
        return MAPI_E_FAILURE;
    }
    return 0;
}

long sendViaMozilla(const std::string& subject, const std::string& files, const std::string& to,
                    const std::string& body) {
    std::string command = Registery1::ReadRegString("HKEY_LOCAL_MACHINE", platform::kMozillaCommandKey, "");
    Launch launch;
    // Without a registered command nothing is started, and the error text says so.
    if (isSet(command)) {
        std::vector<std::string> argv{programFromCommand(command)};
        for (auto& a : mozillaArgv(subject, files, to, body)) argv.push_back(a);
        // Not waited for, so started only means the program could be executed, not that a mail was
        // composed.
        launch = host().start(argv, false);
    } else {
        launch.error = "no command registered";
    }
    if (!launch.started) {
        std::fprintf(stderr, "mvmailer: Mozilla: %s\n", launch.error.c_str());
        errorBox(kNoMailProgram);
        return MAPI_E_FAILURE;
    }
    return 0;
}

long ComposeMail(const std::string& subject, const std::string& to, const std::string& cc,
                 const std::string& bcc, const std::string& files, const std::string& body) {
    Backend backend = backendFor(DefaultMailClient());
    // Notes is served before the outbox is touched, so it embeds the caller's own files.
    if (backend == Backend::LotusNotes) return sendViaLotusNotes(subject, files, to, body);
    // Every other way only starts the mail program, which reads the files later,
    // after the caller may have deleted them: it gets copies that stay.
    removeOldMail();
    // Old folders are pruned before this mail's copies are made. kept equals files when nothing
    // could be copied.
    std::string kept = keepCopies(files);
    if (backend == Backend::Mozilla) return sendViaMozilla(subject, kept, to, body);
    return sendViaSimpleMapi(backend, subject, to, cc, bcc, kept, body);
}

}  // namespace SendMail1

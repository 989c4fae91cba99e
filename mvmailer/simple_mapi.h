#pragma once
// Simple MAPI's send-mail call, carried out by the desktop's mail hand-over.
//
// The records are the ones a Simple MAPI mail program is given (message, recipients,
// attachments). Here xdg-email takes them: it opens a new mail with them in the
// user's mail program, whose compose window the user then sends. Both libraries a
// program could bind, "Mapi32.dll" and Outlook Express's "Msoe.dll", end there.

#include <cstdint>
#include <string>
#include <vector>

#include "mvmailer/host.h"

namespace mvmailer {

// Simple MAPI's results (the numbers callers compare against).
enum : long {
    SUCCESS_SUCCESS = 0,
    MAPI_USER_ABORT = 1,
    MAPI_E_FAILURE = 2,
    MAPI_E_ATTACHMENT_NOT_FOUND = 11,
    MAPI_E_ATTACHMENT_OPEN_FAILURE = 12,
};

// Recipient classes and the one flag the launcher passes.
enum : std::uint32_t { MAPI_TO = 1, MAPI_CC = 2, MAPI_BCC = 3 };
enum : std::uint32_t { MAPI_DIALOG = 8 };

struct MapiMessage {
    std::uint32_t reserved = 0;
    std::string subject;
    std::string noteText;
    std::string messageType;
    std::string dateReceived;
    std::string conversationId;
    std::uint32_t flags = 0;
    std::uint32_t recipCount = 0;
    std::uint32_t fileCount = 0;
};

struct MapiRecipDesc {
    std::uint32_t reserved = 0;
    std::uint32_t recipClass = 0;
    std::string name;
    std::string address;
    std::uint32_t entryIdSize = 0;
    std::string entryId;
    bool operator==(const MapiRecipDesc&) const = default;
};

struct MapiFileDesc {
    std::uint32_t reserved = 0;
    std::uint32_t flags = 0;
    std::int32_t position = -1;
    std::string pathName;
    std::string fileName;
    std::string fileType;
    bool operator==(const MapiFileDesc&) const = default;
};

// The libraries the launcher binds.
inline constexpr const char* kMapi32 = "Mapi32.dll";
inline constexpr const char* kMsoe = "Msoe.dll";

// The send-mail call: opens a new mail with these records in the user's mail
// program (through the host, waiting until xdg-email has handed it over) and gives
// SUCCESS_SUCCESS or a Simple MAPI error. Both libraries behave alike here.
long BMAPISendMail(const std::string& library, std::uint32_t session, std::uint32_t uiParam,
                   const MapiMessage& message, const std::vector<MapiRecipDesc>& recips,
                   const std::vector<MapiFileDesc>& files, std::uint32_t flags, std::uint32_t reserved);

// The xdg-email arguments for the records (the program itself not included). Every
// text travels as an argument of its own; empty names and paths are left out, since
// xdg-email refuses empty values.
std::vector<std::string> xdgEmailArguments(const MapiMessage& message,
                                           const std::vector<MapiRecipDesc>& recips,
                                           const std::vector<MapiFileDesc>& files);

// xdg-email's outcome as a Simple MAPI result.
long simpleMapiResult(const Launch& launch);

}  // namespace mvmailer

#include "mvmailer/simple_mapi.h"

#include <algorithm>
#include <cstdio>

namespace mvmailer {

std::vector<std::string> xdgEmailArguments(const MapiMessage& message,
                                           const std::vector<MapiRecipDesc>& recips,
                                           const std::vector<MapiFileDesc>& files) {
    // Our texts are UTF-8 whatever the locale says.
    std::vector<std::string> args{"--utf8"};
    if (!message.subject.empty()) args.insert(args.end(), {"--subject", message.subject});
    if (!message.noteText.empty()) args.insert(args.end(), {"--body", message.noteText});
    for (auto& r : recips) {
        if (r.name.empty()) continue;
        const char* option = r.recipClass == MAPI_CC ? "--cc" : r.recipClass == MAPI_BCC ? "--bcc" : "--to";
        args.insert(args.end(), {option, r.name});
    }
    for (auto& f : files)
        if (!f.pathName.empty()) args.insert(args.end(), {"--attach", f.pathName});
    return args;
}

long simpleMapiResult(const Launch& launch) {
    if (!launch.started) return MAPI_E_FAILURE;
    switch (launch.exitCode) {
        case 0:
            return SUCCESS_SUCCESS;
        case 2:
            return MAPI_E_ATTACHMENT_NOT_FOUND;  // a file is missing
        case 5:
            return MAPI_E_ATTACHMENT_OPEN_FAILURE;  // a file cannot be read
        default:
            return MAPI_E_FAILURE;  // no mail program, or it failed
    }
}

long BMAPISendMail(const std::string& library, std::uint32_t, std::uint32_t, const MapiMessage& message,
                   const std::vector<MapiRecipDesc>& recips, const std::vector<MapiFileDesc>& files,
                   std::uint32_t, std::uint32_t) {
    // The records' counts are what a Simple MAPI library reads; the vectors carry
    // exactly that many records here.
    std::vector<MapiRecipDesc> r(recips.begin(),
                                 recips.begin() + std::min<size_t>(message.recipCount, recips.size()));
    std::vector<MapiFileDesc> f(files.begin(),
                                files.begin() + std::min<size_t>(message.fileCount, files.size()));
    std::vector<std::string> argv{"xdg-email"};
    for (auto& a : xdgEmailArguments(message, r, f)) argv.push_back(a);
    Launch launch = host().start(argv, true);
    if (!launch.started) std::fprintf(stderr, "mvmailer: %s: %s\n", library.c_str(), launch.error.c_str());
    return simpleMapiResult(launch);
}

}  // namespace mvmailer

/*
 * Rewrites a Windows Ghostscript argument list for gs, passing each argument through in order and
 * inserting at most one extra argument. Parameter switches have their first "#" turned into "=",
 * and the first -c section whose code mentions .setpdfwrite gets kSetPdfWriteDefinition pushed
 * right after the -c.
 */
#include "gsbridge/bridge_args.h"

namespace gsbridge {

// Defines .setpdfwrite only where it is not found; the definition raises VMThreshold to at least
// 3000000, if the user parameters have one.
const char* const kSetPdfWriteDefinition =
    "/.setpdfwrite where { pop } { userdict /.setpdfwrite { currentuserparams /VMThreshold known { "
    "currentuserparams /VMThreshold get dup 3000000 lt { pop 3000000 } if setvmthreshold } if } bind put } "
    "ifelse";

namespace {

// The size check needs a name after the two-character prefix, so a bare "-d" is left alone.
bool isParameterSwitch(const std::string& arg) {
    return arg.size() > 2 && arg[0] == '-' &&
           (arg[1] == 'd' || arg[1] == 's' || arg[1] == 'D' || arg[1] == 'S');
}

// gs ends a -c section at the next argument that begins with "-" and a non-digit,
// or with "@".
bool endsCodeSection(const std::string& arg) {
    if (!arg.empty() && arg[0] == '@') return true;
    // A lone "-" ends the section, but "-5" is a number and stays in it.
    return !arg.empty() && arg[0] == '-' && !(arg.size() > 1 && arg[1] >= '0' && arg[1] <= '9');
}

bool sectionUsesSetPdfWrite(const std::vector<std::string>& args, size_t first) {
    for (size_t i = first; i < args.size() && !endsCodeSection(args[i]); ++i)
        if (args[i].find(".setpdfwrite") != std::string::npos) return true;
    return false;
}

}  // namespace

std::vector<std::string> translateArguments(const std::vector<std::string>& args) {
    std::vector<std::string> out;
    // The one extra slot is for the single definition that may be inserted.
    out.reserve(args.size() + 1);
    bool defined = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (isParameterSwitch(arg)) {
            // Only a "#" that comes before any "=" is changed: "-sOutputFile#C=D.pdf" becomes
            // "-sOutputFile=C=D.pdf", while "-sX=a#b" is unchanged.
            size_t sep = arg.find_first_of("=#", 2);
            if (sep != std::string::npos && arg[sep] == '#') arg[sep] = '=';
        }
        out.push_back(arg);
        // The section is scanned from the untranslated input, starting just after this -c.
        if (arg == "-c" && !defined && sectionUsesSetPdfWrite(args, i + 1)) {
            out.push_back(kSetPdfWriteDefinition);
            defined = true;
        }
    }
    return out;
}

}  // namespace gsbridge

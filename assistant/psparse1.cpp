#include "assistant/psparse1.h"

#include <cstdio>
#include <string>

#include "assistant/job_files.h"
#include "assistant/morvane_a1.h"

namespace PSParse1 {

namespace {

struct File {
    std::FILE* f = nullptr;
    bool close() {
        std::FILE* g = f;
        f = nullptr;
        return !g || std::fclose(g) == 0;
    }
    ~File() { close(); }
};

void writeCheckLog(const std::string& line) {
    if (!MorvaneA1::state.debugOn) return;
    File log;
    log.f = std::fopen(MorvaneA1::PathIn("w9x.log").c_str(), "wbe");
    if (log.f) std::fprintf(log.f, "%s\r\n", line.c_str());
}

}  // namespace

void ParseW95PsFile(const std::string& source, const std::string& target) {
    MorvaneA1::Log("014  ParseW95PsFile");
    // The job files are in this user's own folder of the working folder.
    auto in = [](const std::string& name) { return MorvaneA1::PathIn(name); };
    File src, dst;
    src.f = std::fopen(in(source).c_str(), "rbe");
    if (!src.f) return;
    dst.f = std::fopen(in(target).c_str(), "wbe");
    if (!dst.f) return;

    // Streamed byte by byte: lines end at CR LF or a lone CR and are written with CR LF;
    // a lone LF stays inside its line.
    long lines = 0;
    long foundAt = 0;
    bool lineOpen = false;  // bytes of a line not yet ended
    bool ok = true;
    for (int c; (c = std::getc(src.f)) != EOF && ok;) {
        if (c == '\r') {
            int next = std::getc(src.f);
            if (next != '\n' && next != EOF) std::ungetc(next, src.f);
            ++lines;
            lineOpen = false;
            ok = std::fputs("\r\n", dst.f) >= 0;
            continue;
        }
        if (!lineOpen) lineOpen = true;
        if (c == 20 && foundAt == 0) {
            foundAt = lines + 1;
            continue;
        }
        ok = std::putc(c, dst.f) != EOF;
    }
    if (ok && lineOpen) {
        ++lines;
        ok = std::fputs("\r\n", dst.f) >= 0;
    }
    if (std::ferror(src.f) || !ok) return;
    if (!dst.close()) return;
    if (foundAt)
        writeCheckLog("Falsches Zeichen gefunden in Zeile " + std::to_string(foundAt));
    else
        writeCheckLog("Kein falsches Zeichen, " + std::to_string(lines) + " Zeilen durchsucht.");
    jobfiles::removeFile(MorvaneA1::PathIn(source));
}

}  // namespace PSParse1

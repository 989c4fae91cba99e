#pragma once
// The CUPS policy under which the printer "Morvane" takes jobs only in the printing
// user's real name.
//
// CUPS believes the user name a client sends (lp -U anna) unless the queue's policy
// asks for authentication. Our backend runs as root and gives each job to the user the
// job names, so a job in another user's name would land on that user's desktop. The
// policy "morvane" asks for authentication when a job is submitted: a local client is
// authenticated by the credentials of its socket (no password), a remote one as the
// server's settings say. A policy can only live in cupsd.conf, so it is added there as
// one marked block (through CUPS' own administration resource, which also reloads the
// server), and taken out again on removal.

#include <string>

namespace platform {

inline constexpr const char* kJobPolicyName = "morvane";

// The block as it goes into cupsd.conf, between its two marker lines.
std::string jobPolicyBlock();

// cupsd.conf text with our block added (once: an existing block is replaced), or
// with it removed. Nothing else of the text changes.
std::string withJobPolicy(const std::string& cupsdConf);
std::string withoutJobPolicy(const std::string& cupsdConf);

// Puts the block into the server's cupsd.conf when it is not there, waits for the
// server to take it, and makes it the printer's operation policy. False with the reason
// in `error` (server unreachable, not allowed to change the configuration, printer
// unknown).
bool applyJobPolicy(const std::string& printer, std::string& error);

// Takes the block out of cupsd.conf (when it is there). False with the reason.
bool removeJobPolicy(std::string& error);

// The PDF renderer of the queue's filter chain. CUPS turns a PDF job (and the PDF its
// text filter makes of a plain text file) into PostScript for the queue; with
// Ghostscript as the renderer every glyph arrives as a Type 3 drawing without a
// character code, so the PDF made from the job has text nobody can search, copy or
// read back. pdftocairo keeps the document's fonts as fonts with their encoding. It is
// a printer default (a "-default" attribute of CUPS-Add-Modify-Printer, what
// `lpadmin -o pdftops-renderer-default=pdftocairo` sends), which CUPS hands to the
// filters of every job as the option "pdftops-renderer".
inline constexpr const char* kRendererDefault = "pdftops-renderer-default";
inline constexpr const char* kFontKeepingRenderer = "pdftocairo";

// Sets that renderer on an existing queue (one made before the printer was created with
// it). False with the reason (server unreachable, not allowed, printer unknown).
bool applyFontKeepingRenderer(const std::string& printer, std::string& error);

}  // namespace platform

/*
 * Builds the Ghostscript download window. The constructor sets the seven labels to one font, turns
 * three of them into blue underlined links that open their address on click, and leaves the
 * translated texts and the log line to onLoad. The three addresses are built from host and site
 * constants in Texte1.
 */
#include "common/gsdownload2.h"

#include "common/texte1.h"
#include "common/win_func1.h"

namespace {

// The part after "://" (or the whole text when there is none) up to the next slash, which is the
// host.
std::string hostOf(const std::string& address) {
    std::string rest = address.substr(address.find("://") == std::string::npos ? 0 : address.find("://") + 3);
    return rest.substr(0, rest.find('/'));
}

}  // namespace

std::string gsdownload2::DownloadAddress() {
    return std::string("https://") + Texte1::kGhostscriptDownloadHost + "/ghostscript/gs800w32.exe?download";
}

std::string gsdownload2::ProjectAddress() {
    return Texte1::kGhostscriptSite;
}

std::string gsdownload2::ProjectPageAddress() {
    return std::string("https://") + Texte1::kGhostscriptDownloadHost + "/projects/ghostscript/";
}

gsdownload2::gsdownload2(std::function<void(const std::string&)> debugLog)
    : ui::Form("gsdownload2"), debugLog_(std::move(debugLog)) {
    setBorderStyle(ui::vbFixedSingle);
    setMinButton(false);
    setMaxButton(false);
    setStartUpPosition(ui::vbStartUpScreen);
    // The window's size as its client area, so the last link is seen whole.
    setClientSize(7875, 4080);
    for (ui::Label* l : {&Label1, &Label6, &Label3, &Label5, &Label2, &Label7, &Label4}) {
        l->setFontName("MS Sans Serif");
        l->setFontSize(9.75);
    }
    // The host without "www.", so that it fits the label at the link font.
    std::string host = hostOf(ProjectAddress());
    Label2.setCaption(host.rfind("www.", 0) == 0 ? host.substr(4) : host);
    Label4.setCaption(std::string("https://") + Texte1::kGhostscriptDownloadHost);
    // Each click lambda captures its own address by value, so it stays valid after this array is
    // gone.
    const std::pair<ui::Label*, std::string> links[] = {
        {&Label3, DownloadAddress()}, {&Label2, ProjectAddress()}, {&Label4, ProjectPageAddress()}};
    for (auto& [label, address] : links) {
        label->setForeColor(ui::vbBlue);
        label->setFontUnderline(true);
        label->setMousePointer(ui::vbCustom);
        label->onClick = [address] { WinFunc1::ShellOpen(address, 1, "open"); };
    }
    // Runs when the form loads. Label3, a link, gets its text from msg(11) here, while Label2 and
    // Label4 keep the host texts set above.
    onLoad = [this] {
        if (debugLog_) debugLog_("006 GhostScript Download Form anzeigen");
        setCaption(Texte1::msg(10));
        Label3.setCaption(Texte1::msg(11));
        Label1.setCaption(Texte1::msg(12));
        Label6.setCaption(Texte1::msg(13));
        Label5.setCaption(Texte1::msg(14));
        Label7.setCaption(Texte1::msg(15));
    };
}

#pragma once
// gsdownload2: the window that tells the user where to get Ghostscript when none is
// installed, with three links that open in the web browser. Setup and the converter
// show it modally after their search for Ghostscript has failed, and end when it
// closes.

#include <functional>
#include <string>

#include "ui/forms.h"

class gsdownload2 : public ui::Form {
public:
    // debugLog writes one line to the calling program's debug log (it does nothing
    // while that log is off); it may be empty.
    explicit gsdownload2(std::function<void(const std::string&)> debugLog = {});

    ui::Label Label1{this, "Label1", {720, 120, 6375, 255}};
    ui::Label Label6{this, "Label6", {120, 600, 7575, 735}};
    ui::Label Label3{this, "Label3", {3000, 1080, 4455, 255}};
    ui::Label Label5{this, "Label5", {120, 1680, 7575, 975}};
    ui::Label Label2{this, "Label2", {3000, 2400, 1935, 255}};
    ui::Label Label7{this, "Label7", {120, 3000, 7575, 735}};
    ui::Label Label4{this, "Label4", {3000, 3480, 4695, 255}};

    // Where the three links lead.
    static std::string DownloadAddress();     // Label3: the Windows installer of GNU Ghostscript 8.00
    static std::string ProjectAddress();      // Label2: the Ghostscript project's web site
    static std::string ProjectPageAddress();  // Label4: the project's page on the download site

private:
    std::function<void(const std::string&)> debugLog_;
};

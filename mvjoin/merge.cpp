/*
 * Builds the converter's merge command line, and turns the window size into "<height>#<width>"
 * text and back. Val cuts the longest number-like prefix and hands only that to strtod. ParseSize
 * reads each side of the first "#" with Val.
 */
#include "mvjoin/merge.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/process.h"

namespace mvjoin {

std::string ConverterPath(const std::string& installDir) {
    // An empty folder, or exactly this text, gives "", so no path is built.
    if (installDir.empty() || installDir == "nicht gefunden") return "";
    return installDir + "/morvane.exe";
}

std::string MergeCommandLine(const std::string& converter, const std::string& output,
                             const std::vector<std::string>& inputs) {
    std::string program =
        converter.find_first_of(" \t") == std::string::npos ? converter : "\"" + converter + "\"";
    std::string list;
    for (const auto& input : inputs) list += platform::quoteArgumentAlways(input) + " ";
    // The output is put in quotes but not escaped, which is why OutputNameCanTravel exists. Every
    // input adds a trailing blank, so the line ends in one.
    return program + " /m \"" + output + "\" " + list;
}

bool OutputNameCanTravel(const std::string& output) {
    return output.find('"') == std::string::npos;
}

double Val(const std::string& text) {
    // Sign, digits, a decimal point, an exponent: as far as the text reads as a number.
    std::size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos) return 0;
    std::size_t start = i;
    auto digits = [&] {
        std::size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i > from;
    };
    if (text[i] == '+' || text[i] == '-') ++i;
    bool any = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        any = digits() || any;
    }
    if (!any) return 0;
    std::size_t mantissaEnd = i;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        // An "e" without digits after it is dropped, so "3e" reads as 3.
        if (!digits()) i = mantissaEnd;
    }
    double v = std::strtod(text.substr(start, i - start).c_str(), nullptr);
    // Example: "  -12.5e3x" is cut to "-12.5e3", giving -12500. "1e999" overflows to infinity and
    // so gives 0.
    return std::isfinite(v) ? v : 0;
}

std::string NumberText(double value) {
    char buf[32];
    // Seven significant digits: 6780.5 gives "6780.5", and 12345678 gives "1.234568e+07".
    std::snprintf(buf, sizeof buf, "%.7g", value);
    return buf;
}

std::string SizeText(double height, double width) {
    return NumberText(height) + "#" + NumberText(width);
}

std::optional<WindowSize> ParseSize(const std::string& text) {
    std::size_t hash = text.find('#');
    if (hash == std::string::npos) return std::nullopt;
    return WindowSize{Val(text.substr(0, hash)), Val(text.substr(hash + 1))};
}

}  // namespace mvjoin

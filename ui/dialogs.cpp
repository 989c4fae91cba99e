/*
 * Implements the open and save dialogs plus the filter and extension helpers. show() asks the
 * backend to open a dialog, counts it as open modal UI, and runs the runtime loop until the
 * backend marks the pending request done. A guard then lowers the count and abandons an unfinished
 * request. The chosen path gets the default extension added.
 */
#include "ui/dialogs.h"

#include "ui/runtime.h"

namespace ui {

std::vector<std::pair<std::string, std::vector<std::string>>> parseFilter(const std::string& filter) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : filter) {
        if (c == '|' || c == '\0') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    // Parts pair up as description, then patterns; a trailing lone description gets no patterns.
    // For example, "A|*.a; *.b|B" gives ("A", {"*.a", "*.b"}) and ("B", {}).
    for (std::size_t i = 0; i < parts.size(); i += 2) {
        std::string desc = parts[i];
        std::string pats = i + 1 < parts.size() ? parts[i + 1] : std::string();
        if (desc.empty() && pats.empty()) continue;
        std::vector<std::string> list;
        std::string p;
        // The appended ";" flushes the last pattern.
        for (char c : pats + ";") {
            if (c == ';') {
                while (!p.empty() && p.front() == ' ') p.erase(p.begin());
                while (!p.empty() && p.back() == ' ') p.pop_back();
                if (!p.empty()) list.push_back(p);
                p.clear();
            } else {
                p += c;
            }
        }
        out.emplace_back(desc, list);
    }
    return out;
}

std::string withDefaultExt(const std::string& path, const std::string& defaultExt) {
    std::string ext = defaultExt;
    while (!ext.empty() && (ext.front() == '*' || ext.front() == '.')) ext.erase(ext.begin());
    if (ext.empty() || path.empty()) return path;
    std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Any dot in the last segment counts as an extension, so "dir/.hidden" stays unchanged.
    if (name.find('.') != std::string::npos) return path;
    return path + "." + ext;
}

namespace {
std::string show(bool save, const FileDialog& dialog) {
    auto& rt = detail::Runtime::get();
    detail::Pending pending;
    rt.backend().openFileDialog(save, dialog, pending);
    ++rt.openModalUi;
    struct Guard {
        detail::Pending& p;
        int& open;
        ~Guard() {
            --open;
            if (!p.done && p.abandon) p.abandon();
        }
    } guard{pending, rt.openModalUi};
    rt.loop([&] { return pending.done; });
    // A loop that returns before the request is done counts as a cancel.
    if (!pending.done || pending.path.empty()) return "";
    return withDefaultExt(pending.path, dialog.DefaultExt);
}
}  // namespace

std::string ShowOpenDialog(const FileDialog& dialog) {
    return show(false, dialog);
}
std::string ShowSaveDialog(const FileDialog& dialog) {
    return show(true, dialog);
}

}  // namespace ui

/*
 * Keeps a table from lowercased names to factories. CreateObject looks a name up and runs its
 * factory, so names match in any letter case, and a later registration replaces an earlier one.
 */
#include "mvmailer/automation.h"

#include <map>

namespace mvmailer {
namespace {

std::string lowerAscii(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

std::map<std::string, ObjectFactory>& classes() {
    static std::map<std::string, ObjectFactory> table;
    return table;
}

}  // namespace

ObjectRef CreateObject(const std::string& progId, std::string& error) {
    auto it = classes().find(lowerAscii(progId));
    // A factory that returns nullptr counts as no server.
    ObjectRef object = it == classes().end() ? nullptr : it->second();
    if (!object) error = "no automation server provides \"" + progId + "\"";
    return object;
}

void registerAutomationClass(const std::string& progId, ObjectFactory factory) {
    classes()[lowerAscii(progId)] = std::move(factory);
}

void unregisterAutomationClass(const std::string& progId) {
    classes().erase(lowerAscii(progId));
}

}  // namespace mvmailer

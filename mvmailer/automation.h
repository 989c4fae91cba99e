#pragma once
// Automation objects used late-bound, by member name, the way a Windows program
// drives an installed application through its object model. A program creates an
// object by its registered name, reads and sets its properties and calls its
// methods; what an object can do is the providing application's affair.
//
// This system has no object servers of its own: a name is only known when some part
// of the program (or a test) has registered a factory for it.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace mvmailer {

class AutomationObject;
using ObjectRef = std::shared_ptr<AutomationObject>;
using Date = std::chrono::system_clock::time_point;
using Variant = std::variant<std::monostate, bool, long, std::string, Date, ObjectRef>;

class AutomationObject {
public:
    virtual ~AutomationObject() = default;
    // Each gives false, with a sentence in error, when the object has no such member
    // or the member fails. Member names compare without letter case.
    virtual bool getProperty(const std::string& name, Variant& value, std::string& error) = 0;
    virtual bool setProperty(const std::string& name, const Variant& value, std::string& error) = 0;
    virtual bool invoke(const std::string& name, const std::vector<Variant>& args, Variant& result,
                        std::string& error) = 0;
};

using ObjectFactory = std::function<ObjectRef()>;

// Creates the object registered under progId (letter case ignored); nullptr and a
// sentence in error when no server provides it.
ObjectRef CreateObject(const std::string& progId, std::string& error);

void registerAutomationClass(const std::string& progId, ObjectFactory factory);
void unregisterAutomationClass(const std::string& progId);

}  // namespace mvmailer

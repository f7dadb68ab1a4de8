#pragma once
// How the engine asks the user a yes-or-no question: the application hands the application
// state an object of a subclass that shows a message box. This base has no one to ask and
// answers with the default.

#include <QString>

namespace vantrelcore {

class SdkInteraction {
public:
    virtual ~SdkInteraction() = default;
    virtual bool yes_no_question(const QString &msg, bool default_yes = true)
    {
        (void)msg;
        return default_yes;
    }
};

}  // namespace vantrelcore

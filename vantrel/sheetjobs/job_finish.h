#pragma once
// The optional end of every worksheet job's constructor: the completion handler and the
// success and error messages, handed to VTLThread unchanged.

#include <QString>
#include <functional>

namespace vantrel {

struct JobFinish {
    std::function<void()> on_finished{};
    QString success_msg{};
    QString error_msg{};
};

}  // namespace vantrel

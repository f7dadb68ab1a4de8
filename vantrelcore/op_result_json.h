#pragma once
// The JSON text form in which node workers report results:
// {"success", "error", "msg", "details", "msgs", "status", "error_code"}. Any thread.

#include "vantrelcore/core_def.h"

namespace vantrelcore {

QString op_result_to_json(const OPResult &result);
// Missing keys read as their defaults; a text that is no JSON object reads as a failure whose
// details hold the text.
OPResult op_result_from_json(const QString &text);

}  // namespace vantrelcore

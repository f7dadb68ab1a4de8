#pragma once
// The views of the worksheet's activity panel.

namespace vantrel {

enum class ColabTask { VIEW_ALL = 0, VIEW_COMMENTS = 1, VIEW_SYS_ALL_ACTIVITY = 2, VIEW_SYS_ERR_ACTIVITY = 3 };

}  // namespace vantrel

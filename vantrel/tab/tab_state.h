#pragma once
// The life states of a tab page. GUI thread.

namespace vantrel {

// A tab is ready (idle) only in READY. ERROR_STATE stands for the state value 4; its name
// keeps clear of the ERROR macro of some platform headers.
enum class TabState {
    UNKNOWN = 0,
    LOADING = 1,
    READY = 2,
    PROCESSING = 3,
    ERROR_STATE = 4,
    DELETED = 5,
};

}  // namespace vantrel

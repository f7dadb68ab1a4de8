#pragma once
// The group-by aggregation names: the names the group-by dialog shows and the code names
// its choices turn into. Static, stateless, callable from any thread.

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

class VTLGenericUtil {
public:
    VTLGenericUtil() = delete;

    // The eleven shown names in the dialog's order; a new list on every call.
    static std::vector<std::string> get_aggregation_gui_options();
    // The code name of a shown name; a name without a special code name comes back lower-cased.
    static std::string aggregation_gui_to_code_text(std::string_view aggregation_gui_text);
};

}  // namespace vantrel

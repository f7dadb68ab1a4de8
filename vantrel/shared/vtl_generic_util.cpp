#include "shared/vtl_generic_util.h"

#include "shared/text_util.h"

namespace vantrel {

std::vector<std::string> VTLGenericUtil::get_aggregation_gui_options()
{
    return {"Sum", "Mean (Average)", "Median", "Min", "Max", "Count",
            "Std. Dev", "Variance", "Product", "Skew", "Mean Abs. Dev."};
}

// The name is always a text (a string view cannot be absent), so there is no failure to pass on.
std::string VTLGenericUtil::aggregation_gui_to_code_text(std::string_view aggregation_gui_text)
{
    const std::string lower = TextUtil::to_lower(aggregation_gui_text);
    const auto starts = [&lower](std::string_view prefix) { return lower.starts_with(prefix); };
    // The order matters: "mean abs. dev." must not be taken for the mean.
    if (starts("mean (average)") || starts("average"))
        return "mean";
    if (starts("std"))
        return "std";
    if (starts("var"))
        return "var";
    if (starts("product"))
        return "prod";
    if (starts("mean abs"))
        return "mad";
    return lower;
}

}  // namespace vantrel

#pragma once
// TreeElement: the display record of one row of a tree model, identified by a random uuid.
// Elements are shared (std::shared_ptr) between the caller's element lists and the tree nodes
// that show them. GUI thread.

#include <QString>

#include <memory>

namespace vantrel {

class TreeElement {
public:
    // Draws the uuid.
    TreeElement();
    virtual ~TreeElement() = default;

    // A version-4 UUID in canonical form: 36 lower-case characters, 8-4-4-4-12 hex digits
    // joined by hyphens. Never changes.
    const QString uuid;
};

using TreeElementPtr = std::shared_ptr<TreeElement>;

}  // namespace vantrel

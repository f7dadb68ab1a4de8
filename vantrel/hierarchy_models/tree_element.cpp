/*
 * Draws the uuid in the initialiser list, as the field is const.
 */
#include "hierarchy_models/tree_element.h"

#include <QUuid>

namespace vantrel {

TreeElement::TreeElement() : uuid(QUuid::createUuid().toString(QUuid::WithoutBraces).toLower()) {}

}  // namespace vantrel

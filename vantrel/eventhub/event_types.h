#pragma once
// The types that the application-wide events carry. The registry only carries these objects
// and never looks inside them, so the classes are declared here, not included: the event hub
// builds before (and without) the modules that define them.

#include <QList>
#include <memory>

namespace vantrelcore {
class CloudNode;
class CloudRegionDef;
class ConnConf;
class DataFrame;
class EngConf;
class FileTransferDef;
class SamplingSettings;
class Step;
}  // namespace vantrelcore

namespace vantrel {

class ExploreResult;
class ExploreTask;
class WSTab;

// Objects shared between the emitter and every handler: each handler receives the very object
// handed to the emitter (the pointer is shared, never the object copied), also when the call
// is queued to another thread. A null pointer stands for "none".
using CloudNodePtr = std::shared_ptr<vantrelcore::CloudNode>;
using CloudRegionDefPtr = std::shared_ptr<const vantrelcore::CloudRegionDef>;
using ConnConfPtr = std::shared_ptr<vantrelcore::ConnConf>;
using EngConfPtr = std::shared_ptr<vantrelcore::EngConf>;
using SamplingSettingsPtr = std::shared_ptr<vantrelcore::SamplingSettings>;
using FileTransferDefPtr = std::shared_ptr<vantrelcore::FileTransferDef>;
using ExploreTaskPtr = std::shared_ptr<ExploreTask>;
using ExploreResultPtr = std::shared_ptr<ExploreResult>;
// A data frame is immutable once built, so readers on any thread need no lock.
using DataFramePtr = std::shared_ptr<const vantrelcore::DataFrame>;
// A list of recorded steps (steps are values). The list is not changed once handed to an
// event, because the replace event hands it from a worker thread to the GUI thread.
// Null means "no steps given".
using StepList = QList<vantrelcore::Step>;
using StepListPtr = std::shared_ptr<const StepList>;

// A non-owning pointer to an object owned elsewhere (a tab, owned by the tab manager), as it
// travels inside a signal. Wrapping the pointer keeps Qt's meta-type system from inspecting
// the pointee, which may be incomplete here and a QObject elsewhere; handlers receive the
// plain pointer.
template <class T>
struct EventRef {
    T *ptr = nullptr;
    friend bool operator==(const EventRef &a, const EventRef &b) { return a.ptr == b.ptr; }
};

}  // namespace vantrel

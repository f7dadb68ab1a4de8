/*
 * Turns steps into calls of the frame operations and carries a frame through a list of them. The
 * StepOps readers take text, lists and aggregations out of a step's loosely typed parameters.
 * run_step first settles whether the step may run here, then picks the operation and passes it
 * those values. Readers and operations signal trouble by throwing; run_step_list catches that,
 * records it as a result and stops, and otherwise hands each frame on to the next step. Data from
 * outside, progress and cancellation come through the runner's options.
 */
#include "vantrelcore/steps/step_runner.h"

#include "vantrelcore/steps/step_ops.h"

#include <QAssociativeIterable>
#include <QSequentialIterable>

namespace vantrelcore {

namespace {

// Brings the different list types a variant can hold to one form. Anything that is not a list
// gives an empty list without an error, so callers that must tell the two apart ask is_list first.
QVariantList as_list(const QVariant &v)
{
    if (v.typeId() == QMetaType::QStringList) {
        QVariantList out;
        for (const QString &s : v.toStringList())
            out << s;
        return out;
    }
    if (v.typeId() == QMetaType::QVariantList)
        return v.toList();
    if (v.canConvert<QSequentialIterable>() && v.typeId() != QMetaType::QString) {
        QVariantList out;
        for (const QVariant &e : v.value<QSequentialIterable>())
            out << e;
        return out;
    }
    return {};
}

// Stricter than as_list: a value that converts to a map does not count as a list, which keeps
// dictionaries for the map branches of agg_param. Strings are shut out so that one is not taken
// for a list.
bool is_list(const QVariant &v)
{
    return v.typeId() == QMetaType::QStringList || v.typeId() == QMetaType::QVariantList
        || (v.typeId() != QMetaType::QString && v.canConvert<QSequentialIterable>() && !v.canConvert<QVariantMap>());
}

QString step_label(const Step &step)
{
    return StepTypes::name(step.step_type);
}

}  // namespace

// `required` asks only that the parameter is present; an empty text passes and is left to the
// operation. An absent optional parameter reads as empty text.
QString StepOps::text_param(const Step &step, StepParam key, bool required)
{
    if (!step.has(key)) {
        if (required)
            throw VTLError(QStringLiteral("The %1 step has no %2 parameter").arg(step_label(step), StepParams::name(key)));
        return {};
    }
    return step.param(key).toString();
}

QStringList StepOps::list_param(const Step &step, StepParam key, bool required)
{
    if (!step.has(key)) {
        if (required)
            throw VTLError(QStringLiteral("The %1 step has no %2 parameter").arg(step_label(step), StepParams::name(key)));
        return {};
    }
    const QVariant v = step.param(key);
    // A parameter that is present but null counts as an empty list, even when it is required.
    if (v.isNull() || !v.isValid())
        return {};
    // Without this test as_list would turn a wrong value into an empty list, and the operation
    // would run as if no columns had been named.
    if (!is_list(v))
        throw VTLError(QStringLiteral("The %1 parameter of the %2 step is not a list").arg(StepParams::name(key), step_label(step)));
    QStringList out;
    for (const QVariant &e : as_list(v))
        out << e.toString();
    return out;
}

// Unlike list_param it does not complain about a value that is not a list but gives an empty one.
// For a sort that means ascending on all columns.
QList<bool> StepOps::bool_list_param(const Step &step, StepParam key)
{
    QList<bool> out;
    for (const QVariant &e : as_list(step.param(key)))
        out << e.toBool();
    return out;
}

// Accepts a map, a list of pairs or another associative container and brings them to one list of
// columns with their aggregation codes. For example, "price" with ["sum", "mean"] and "qty" with
// "max" gives two entries, the second with a single code.
AggList StepOps::agg_param(const Step &step, StepParam key)
{
    if (!step.has(key))
        throw VTLError(QStringLiteral("The %1 step has no %2 parameter").arg(step_label(step), StepParams::name(key)));
    const QVariant v = step.param(key);
    AggList out;
    // A lone string counts as one code; as_list would give nothing for it.
    const auto codes_of = [&](const QVariant &codes) {
        QStringList list;
        if (codes.typeId() == QMetaType::QString)
            list << codes.toString();
        else
            for (const QVariant &c : as_list(codes))
                list << c.toString();
        return list;
    };
    if (v.typeId() == QMetaType::QVariantMap || v.typeId() == QMetaType::QVariantHash) {
        // A QVariantMap is walked in key order, so the columns come out sorted by name. Only the
        // list form can keep an order of its own.
        const QVariantMap m = v.toMap();
        for (auto it = m.cbegin(); it != m.cend(); ++it)
            out.append({it.key(), codes_of(it.value())});
        return out;
    }
    if (is_list(v)) {
        // The dialog's order kept as a list of [column, [codes...]] pairs.
        for (const QVariant &pair : as_list(v)) {
            const QVariantList p = as_list(pair);
            // An entry that is no list at all has size 0 here and is refused too, so p[0] and p[1]
            // exist below.
            if (p.size() != 2)
                throw VTLError(QStringLiteral("The %1 parameter holds an entry that is not a column and its aggregations")
                                   .arg(StepParams::name(key)));
            out.append({p[0].toString(), codes_of(p[1])});
        }
        return out;
    }
    // Takes associative containers other than the two Qt variant types handled above, in the order
    // in which the container iterates.
    if (v.canConvert<QAssociativeIterable>()) {
        const QAssociativeIterable m = v.value<QAssociativeIterable>();
        for (auto it = m.begin(); it != m.end(); ++it)
            out.append({it.key().toString(), codes_of(it.value())});
        return out;
    }
    throw VTLError(QStringLiteral("The %1 parameter is not a dictionary of aggregations").arg(StepParams::name(key)));
}

// Runs one step and returns its frame, or throws. The input frame is not changed, which lets
// run_step_list keep it when the step fails.
DataFramePtr StepRunner::run_step(const DataFrame &df, const Step &step) const
{
    const ProgressControl &control = _options.control;
    control.check();
    // Has to come before the check for node-only steps, which this type could otherwise fail
    // although a callback is there to do the work.
    if (step.step_type == StepType::NODE_PREDICT && _options.on_node && _options.node_predict)
        return _options.node_predict(df, step);
    // A step that counts as node-only passes only when this is the node, the step is marked for it
    // and its type is not node-only by itself. A sort with run_on_node set therefore runs when
    // on_node is true and is refused with the local-sample message when it is false.
    if (step.is_node_only() && !(_options.on_node && step.run_on_node && !StepTypes::is_node_only(step.step_type))) {
        if (step.step_type == StepType::HANDLE_MISSING)
            throw VTLError(QStringLiteral("Polynomial interpolation of missing values runs only on a cloud node"));
        if (step.run_on_node && !StepTypes::is_node_only(step.step_type))
            throw VTLError(QStringLiteral("The %1 step is marked to run on the cloud node; it does not run on the local sample")
                               .arg(step_label(step)));
        throw VTLError(QStringLiteral("The %1 step runs only on a cloud node").arg(step_label(step)));
    }
    // There is no default label, so compilers that warn about unhandled enum values point at a
    // newly added step type. A case that breaks ends at the throw below.
    switch (step.step_type) {
    case StepType::LOAD:
        if (!_options.load_data)
            throw VTLError(QStringLiteral("A LOAD step needs the loader of the worksheet"));
        {
            // The loader gets only the step; the incoming frame is not used, which is why a list
            // may start with a LOAD and no data.
            DataFramePtr loaded = _options.load_data(step);
            if (!loaded)
                throw VTLError(QStringLiteral("The data source gave no data"));
            return loaded;
        }
    case StepType::SAVE:
        // Exporting is the worksheet's business; the data stays as it is.
        return std::make_shared<DataFrame>(df);
    case StepType::DELETE_COLUMNS:
        return StepOps::delete_columns(df, StepOps::list_param(step, StepParam::COLUMN_LIST));
    case StepType::RENAME_COLUMN:
        return StepOps::rename_column(df, StepOps::text_param(step, StepParam::FROM_COLUMN_NAME),
                                      StepOps::text_param(step, StepParam::TO_COLUMN_NAME));
    case StepType::CHANGE_COLUMN_TYPE:
        return StepOps::change_column_type(df, StepOps::text_param(step, StepParam::COLUMN_NAME),
                                           StepOps::text_param(step, StepParam::COLUMN_TYPE), control);
    case StepType::SPLIT_COLUMN:
        // An absent number of splits is passed on as -1.
        return StepOps::split_column(df, StepOps::text_param(step, StepParam::COLUMN_NAME),
                                     StepOps::text_param(step, StepParam::SPLIT_USING),
                                     step.param(StepParam::NUMBER_OF_SPLITS, -1).toInt());
    case StepType::ONE_HOT:
        return StepOps::one_hot(df, StepOps::text_param(step, StepParam::COLUMN_NAME),
                                StepOps::text_param(step, StepParam::COLUMN_PREFIX, false));
    case StepType::CATEGORICAL_MAP:
        return StepOps::categorical_map(df, StepOps::text_param(step, StepParam::COLUMN_NAME),
                                        StepOps::text_param(step, StepParam::COLUMN_SUFFIX, false));
    case StepType::UPDATE_VALUES:
        // Both values are passed as variants and not as text, so the operation still sees their
        // types.
        return StepOps::update_values(df, StepOps::text_param(step, StepParam::COLUMN_NAME),
                                      step.param(StepParam::OLD_VALUE), step.param(StepParam::NEW_VALUE));
    case StepType::SORT:
        return StepOps::sort(df, StepOps::list_param(step, StepParam::COLUMN_LIST),
                             StepOps::bool_list_param(step, StepParam::ASCENDING_LIST));
    case StepType::HANDLE_MISSING:
        // The column list is optional, and handle_missing takes an empty one to mean all columns.
        return StepOps::handle_missing(df, StepOps::text_param(step, StepParam::HANDLE_MISSING_TECHNIQUE),
                                       StepOps::list_param(step, StepParam::COLUMN_LIST, false),
                                       step.param(StepParam::HANDLE_MISSING_CUSTOM_VALUE));
    case StepType::GROUP_BY:
        return StepOps::group_by(df, StepOps::list_param(step, StepParam::COLUMN_LIST),
                                 StepOps::agg_param(step, StepParam::GROUP_BY_AGG_DICT), control);
    case StepType::JOIN: {
        // Read before the right data is asked for, so a step without a technique fails without
        // fetching anything.
        const QString technique = StepOps::text_param(step, StepParam::JOIN_TECHNIQUE);
        if (!_options.join_right_data)
            throw VTLError(QStringLiteral("The data of the right worksheet %1 is not available")
                               .arg(StepOps::text_param(step, StepParam::RIGHT_WS_NAME, false)));
        // The callback may return no frame, and this must be caught before `right` is dereferenced
        // for the join.
        const DataFramePtr right = _options.join_right_data(step);
        if (!right)
            throw VTLError(QStringLiteral("The data of the right worksheet %1 is not available")
                               .arg(StepOps::text_param(step, StepParam::RIGHT_WS_NAME, false)));
        // An absent suffix and an empty one are treated alike and become "_right".
        QString suffix = StepOps::text_param(step, StepParam::JOIN_SUFFIX_FOR_OVERLAP, false);
        if (suffix.isEmpty())
            suffix = QStringLiteral("_right");
        return StepOps::join(df, *right, StepOps::text_param(step, StepParam::LEFT_KEY_COLUMN_NAME, false),
                             StepOps::text_param(step, StepParam::RIGHT_KEY_COLUMN_NAME, false), technique, suffix,
                             step.param(StepParam::JOIN_SUMMARY_COLUMN, false).toBool(), control);
    }
    case StepType::NODE_RUN_SQL:
        return StepOps::run_sql(df, step.decoded_code(), StepOps::text_param(step, StepParam::TABLE_NAME), control);
    case StepType::RUN_FILTER:
        return StepOps::filter(df, StepOps::text_param(step, StepParam::FILTER_EXPRESSION), control);
    case StepType::RUN_FORMULA:
        return StepOps::formula(df, StepOps::text_param(step, StepParam::NEW_COLUMN_NAME),
                                StepOps::text_param(step, StepParam::FORMULA_EXPRESSION),
                                StepOps::list_param(step, StepParam::UDF_DEF_CODE_LIST, false), control);
    case StepType::RUN_CODE:
        // The returned text is dropped on purpose: the call is there to throw when the step has no
        // code block. The code that runs comes from decoded_code.
        StepOps::text_param(step, StepParam::CODE_BLOCK);
        return StepOps::run_code(df, step.decoded_code(), control);
    case StepType::NODE_HANDLE_MISSING_INFER:
    case StepType::NODE_PREDICT:
    case StepType::NODE_MODEL_BUILD:
        break;
    }
    throw VTLError(QStringLiteral("The %1 step runs only on a cloud node").arg(step_label(step)));
}

// Stops at the first failure, so `results` has one entry per step tried and none for the steps
// after it. The frame returned is then the one from the last step that succeeded, or the input if
// there was none.
StepListResult StepRunner::run_step_list(DataFramePtr df, const QList<Step> &steps) const
{
    StepListResult out;
    out.df = std::move(df);
    for (int i = 0; i < steps.size(); ++i) {
        const Step &step = steps[i];
        // Taken outside the try block so that the handlers can use it in their messages.
        const QString name = step.get_friendly_name();
        try {
            // Only a LOAD can do without a frame. The throw is caught below, so missing data is
            // recorded as a failed step.
            if (!out.df && step.step_type != StepType::LOAD)
                throw VTLError(QStringLiteral("There is no data to run the step on"));
            // An empty frame stands in when there is none yet. The result replaces `out.df` only
            // after run_step has returned, so a throw leaves the previous frame in place.
            DataFramePtr next = run_step(out.df ? *out.df : DataFrame(), step);
            out.df = std::move(next);
            out.results << OPResult::ok(name);
        } catch (const CancelledError &) {
            // Handled ahead of the general case so that a cancelled run gets its own error code
            // and no traceback.
            OPResult r = OPResult::fail(QStringLiteral("Cancelled: %1").arg(name), {}, OPResultErrorCode::CANCELLED);
            out.results << r;
            out.success = false;
            out.failed_index = i;
            break;
        } catch (const std::exception &e) {
            // The message counts steps from 1 and failed_index from 0: a failure at steps[2] reads
            // "Step 3" and sets failed_index to 2.
            OPResult r = OPResult::fail(QStringLiteral("Step %1 (%2) failed: %3").arg(i + 1).arg(name, QString::fromUtf8(e.what())),
                                        Err::get_err_traceback(), OPResultErrorCode::INVALID_INPUT);
            out.results << r;
            out.success = false;
            out.failed_index = i;
            break;
        }
    }
    return out;
}

// Shorthand for a single step, with a runner that lives only for this call.
DataFramePtr run_step(const DataFrame &df, const Step &step, const StepRunOptions &options)
{
    return StepRunner(options).run_step(df, step);
}

// Takes the frame by value and moves it on, so a caller that moves its pointer in does not keep
// the input alive during the run.
StepListResult run_step_list(DataFramePtr df, const QList<Step> &steps, const StepRunOptions &options)
{
    return StepRunner(options).run_step_list(std::move(df), steps);
}

}  // namespace vantrelcore

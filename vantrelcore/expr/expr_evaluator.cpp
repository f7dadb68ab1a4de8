/*
 * Walks a parsed expression tree and computes it a whole column at a time. The constructor settles
 * the row count, the optional single row and the user-defined functions; evaluate() then recurses
 * through eval(), which hands columns, calls and methods to their own functions and leaves
 * arithmetic, comparison and logic to exprops. Values travel as shared pointers to constant
 * vectors, so a cached column can be passed on without a copy. _ctx.rows is the length of results
 * that are not scalars, and it changes together with _full_depth while the arguments of a
 * statistic are evaluated.
 */
#include "vantrelcore/expr/expr_evaluator.h"

#include "vantrelcore/pyrun/python_code.h"
#include "vantrelcore/expr/frame_vec.h"

namespace vantrelcore {

using namespace exprops;

// Adding a name again replaces its values but keeps its place in the list of names. The values are
// taken as given, so their length must fit row_count().
void VecTable::add(const QString &name, ExprVec values)
{
    if (!_columns.contains(name))
        _names << name;
    _columns.insert(name, std::make_shared<const ExprVec>(std::move(values)));
}

// The table and the text are held by reference and must outlive the evaluator. A negative row
// counts from the end: with 10 rows, -1 becomes 9, while -11 becomes -1 and is refused. The error
// shows the row as it was asked for, and position -1 leaves the place out of the message.
ExprEvaluator::ExprEvaluator(const ExprTable &table, const QString &text, ExprEvalOptions options)
    : _table(table), _text(text), _options(std::move(options)), _ctx(text)
{
    _ctx.warnings_as_errors = _options.warnings_as_errors;
    _ctx.cancelled = _options.cancelled;
    const qsizetype rows = table.row_count();
    _ctx.rows = rows;
    if (_options.single_row) {
        qsizetype r = *_options.single_row;
        if (r < 0)
            r += rows;
        if (r < 0 || r >= rows)
            throw ExprValueError(QStringLiteral("Row %1 is outside the table (%2 rows)")
                                     .arg(*_options.single_row).arg(rows), text, -1);
        _row = r;
        _ctx.rows = 1;
    }
    // Names are kept in lower case because eval_call looks them up that way. A code without a
    // recognised function name is passed over, and a later code replaces an earlier one of the
    // same name.
    for (const QString &code : std::as_const(_options.udf_codes)) {
        const QString name = PythonCode::get_method_name_in_code(code);
        if (!name.isEmpty())
            _udf_by_name.insert(name.toLower(), code);
    }
}

ExprVecPtr ExprEvaluator::evaluate(const ExprNode &root)
{
    return eval(root);
}

static ExprVecPtr wrap(ExprVec v)
{
    return std::make_shared<const ExprVec>(std::move(v));
}


// Results are remembered by the address of the source vector. _keep holds on to that source: if it
// were freed, another vector could take the same address and be answered with the wrong text.
ExprVecPtr ExprEvaluator::mat(const ExprVecPtr &p)
{
    if (!p->is_lazy_text())
        return p;
    // A column used twice is turned into QStrings once.
    if (ExprVecPtr done = _materialized.value(p.get()))
        return done;
    ExprVecPtr m = wrap(p->materialized());
    _materialized.insert(p.get(), m);
    _keep.push_back(p);
    return m;
}

// Asks for cancellation at each node, then dispatches on its kind. Literals become scalars and
// stay one value long until an operator joins them with a column. The branches count on
// type_error() throwing, since they go on as if the type were right.
ExprVecPtr ExprEvaluator::eval(const ExprNode &node)
{
    _ctx.check_cancel();
    switch (node.kind) {
    case ExprNode::Kind::NUMBER:
        return wrap(node.is_int ? ExprVec::of_int(node.int_value) : ExprVec::of_float(node.num_value));
    case ExprNode::Kind::STRING:
        return wrap(ExprVec::of_text(node.text));
    case ExprNode::Kind::BOOL:
        return wrap(ExprVec::of_bool(node.bool_value));
    case ExprNode::Kind::BLANK:
        return wrap(ExprVec::null_scalar());
    case ExprNode::Kind::COLUMN:
        return eval_column(node);
    case ExprNode::Kind::NAME: {
        // A name framed by three underscores on both sides is a parameter without a value:
        // ___limit___ is reported as the missing parameter limit. The size test asks for at least
        // one character between the frames.
        if (node.text.startsWith(QStringLiteral("___")) && node.text.endsWith(QStringLiteral("___"))
            && node.text.size() > 6)
            throw ExprNameError(QStringLiteral("The required parameter %1 is missing")
                                    .arg(node.text.mid(3, node.text.size() - 6)),
                                _text, node.pos, node.text);
        throw ExprNameError(QStringLiteral("Unknown name '%1' (write a column as col[name] and text in quotes)")
                                .arg(node.text), _text, node.pos, node.text);
    }
    // The == and != branch below reads a list's children itself, so a list that arrives here
    // stands in some other place, for example inside another list.
    case ExprNode::Kind::LIST:
        throw ExprTypeError(QStringLiteral("A [list] can only follow == or !="), _text, node.pos);
    case ExprNode::Kind::UNARY: {
        ExprVecPtr a = eval(*node.children[0]);
        if (node.op == ExprOp::NOT)
            return wrap(logic_not(*a, _ctx, node.pos));
        if (node.op == ExprOp::NEG)
            return wrap(negate(*a, _ctx, node.pos));
        // Unary plus returns its operand as it is, so +True stays a Bool, whereas negate turns a
        // Bool into an integer.
        if (!a->is_numeric() && a->type != VType::NUL)
            _ctx.type_error(QStringLiteral("Cannot use + with %1").arg(vtype_name(a->type)), node.pos);
        return a;
    }
    case ExprNode::Kind::BINARY: {
        const ExprNode &l = *node.children[0];
        const ExprNode &r = *node.children[1];
        const bool cmp = node.op == ExprOp::EQ || node.op == ExprOp::NE || node.op == ExprOp::LT
                         || node.op == ExprOp::LE || node.op == ExprOp::GT || node.op == ExprOp::GE;
        // The list may stand on either side: [1, 2] == col[a] is worked out like col[a] == [1, 2].
        if (cmp && (l.kind == ExprNode::Kind::LIST || r.kind == ExprNode::Kind::LIST)) {
            if (node.op != ExprOp::EQ && node.op != ExprOp::NE)
                _ctx.type_error(QStringLiteral("A [list] can only be compared with == or !="), node.pos);
            const ExprNode &list = l.kind == ExprNode::Kind::LIST ? l : r;
            const ExprNode &other = l.kind == ExprNode::Kind::LIST ? r : l;
            if (other.kind == ExprNode::Kind::LIST)
                _ctx.type_error(QStringLiteral("Cannot compare two lists"), node.pos);
            ExprVecPtr x = eval(other);
            std::vector<ExprVec> items;
            for (const ExprNodePtr &child : list.children) {
                ExprVecPtr item = eval(*child);
                // in_list reads only value 0 of an item, so an item that varies by row has to be
                // refused here.
                if (!item->is_scalar)
                    _ctx.type_error(QStringLiteral("A [list] holds fixed values, not columns"), child->pos);
                items.push_back(*item);
            }
            return wrap(in_list(*x, items, node.op == ExprOp::NE, _ctx, node.pos));
        }
        // Tried before the operands are evaluated, so that a match never has to ask the table for
        // the column as an ExprVec.
        if (cmp)
            if (ExprVecPtr fast = compare_column_with_number(node))
                return fast;
        // Both sides are evaluated for AND and OR too; a False on the left does not hold back an
        // error or warning from the right.
        ExprVecPtr a = eval(l);
        ExprVecPtr b = eval(r);
        if (cmp)
            return wrap(compare(node.op, *a, *b, _ctx, node.pos));
        if (node.op == ExprOp::AND || node.op == ExprOp::OR)
            return wrap(logic(node.op, *a, *b, _ctx, node.pos));
        // arith reads the QString array directly, so lazy text must be converted first. compare
        // accepts lazy text and is given the operands as they are.
        return wrap(arith(node.op, *mat(a), *mat(b), _ctx, node.pos));
    }
    case ExprNode::Kind::CALL:
        return eval_call(node);
    case ExprNode::Kind::METHOD:
        return eval_method(node);
    }
    throw ExprSyntaxError(QStringLiteral("Unknown expression"), _text, node.pos);
}

// The key prefix separates a value cut to the single row ("1:") from the whole column ("*:"). In
// single-row mode one expression can need both, as when a column is divided by a statistic of
// itself, and a shared key would return the wrong shape for one of them.
ExprVecPtr ExprEvaluator::eval_column(const ExprNode &node)
{
    const bool cut = _row.has_value() && _full_depth == 0;
    const QString key = (cut ? QStringLiteral("1:") : QStringLiteral("*:")) + node.text;
    if (ExprVecPtr cached = _column_cache.value(key))
        return cached;
    ExprVecPtr full = _table.column(node.text);
    if (!full)
        throw ExprNameError(QStringLiteral("Unknown column '%1'").arg(node.text), _text, node.pos, node.text);
    ExprVecPtr out = cut ? wrap(full->row_scalar(*_row)) : full;
    _column_cache.insert(key, out);
    return out;
}

// Returns nullptr to send eval() down the general path: in single-row mode, for sides other than a
// column and a number, and for a column that is absent, of another length or of an unsuitable
// type. An absent column is no error here, because eval_column reports unknown names.
ExprVecPtr ExprEvaluator::compare_column_with_number(const ExprNode &node)
{
    if (_row.has_value())
        return nullptr;
    const ExprNode &l = *node.children[0];
    const ExprNode &r = *node.children[1];
    const bool column_left = l.kind == ExprNode::Kind::COLUMN && r.kind == ExprNode::Kind::NUMBER;
    const bool column_right = r.kind == ExprNode::Kind::COLUMN && l.kind == ExprNode::Kind::NUMBER;
    if (!column_left && !column_right)
        return nullptr;
    const ExprNode &name = column_left ? l : r;
    const ExprNode &literal = column_left ? r : l;
    const ColumnPtr column = _table.source_column(name.text);
    if (!column || qsizetype(column->size()) != _ctx.rows
        || !(dtype_is_float(column->dtype()) || dtype_is_integer(column->dtype())) || has_values_past_int64(*column))
        return nullptr;
    // compare_column_number takes the column as its left side, so 5 < col[a] is passed on as
    // col[a] > 5.
    const ExprOp op = column_right ? swapped_comparison(node.op) : node.op;
    const ExprVec number = literal.is_int ? ExprVec::of_int(literal.int_value) : ExprVec::of_float(literal.num_value);
    return wrap(compare_column_number(op, *column, number, _ctx));
}

// full_columns is set for statistics: a raised _full_depth makes eval_column return whole columns,
// and _ctx.rows goes back to the table's count. The depth is a counter because statistics can be
// nested, and an inner one must not end the outer one's state. Both values are restored after an
// exception as well. Arguments are materialized, so functions need not deal with lazy text.
std::vector<ExprVecPtr> ExprEvaluator::eval_args(const ExprNode &node, size_t first, bool full_columns)
{
    std::vector<ExprVecPtr> args;
    const qsizetype saved_rows = _ctx.rows;
    if (full_columns) {
        ++_full_depth;
        _ctx.rows = _table.row_count();
    }
    try {
        for (size_t k = first; k < node.children.size(); ++k)
            args.push_back(mat(eval(*node.children[k])));
    } catch (...) {
        if (full_columns) {
            --_full_depth;
            _ctx.rows = saved_rows;
        }
        throw;
    }
    if (full_columns) {
        --_full_depth;
        _ctx.rows = saved_rows;
    }
    return args;
}

ExprVecPtr ExprEvaluator::eval_call(const ExprNode &node)
{
    // User-defined functions are looked up first, so one of them takes precedence over a built-in
    // function of the same name.
    const QString lower = node.text.toLower();
    if (_udf_by_name.contains(lower))
        return eval_udf(node, _udf_by_name.value(lower), PythonCode::get_method_name_in_code(_udf_by_name.value(lower)));
    const BuiltinFunction *f = FunctionCatalogue::find(node.text);
    if (!f) {
        if (lower.startsWith(QStringLiteral("udf_"))) {
            // The worksheet collects the code of a user-defined function only where its call is
            // written in upper case, so a stored function typed in lower case arrives unknown.
            const QString hint = node.text == node.text.toUpper() ? QString()
                                                                  : QStringLiteral(" (write its name in upper case)");
            throw ExprNameError(QStringLiteral("Unknown user-defined function %1%2").arg(node.text.toUpper(), hint),
                                _text, node.pos, node.text);
        }
        throw ExprNameError(QStringLiteral("Unknown function %1").arg(node.text), _text, node.pos, node.text);
    }
    const int given = int(node.children.size());
    // A negative max_args means that there is no upper limit. The count is checked before any
    // argument is evaluated.
    if (given < f->min_args || (f->max_args >= 0 && given > f->max_args)) {
        QString expected;
        if (f->max_args < 0)
            expected = QStringLiteral("at least %1").arg(f->min_args);
        else if (f->min_args == f->max_args)
            expected = QString::number(f->min_args);
        else
            expected = QStringLiteral("%1 to %2").arg(f->min_args).arg(f->max_args);
        throw ExprTypeError(QStringLiteral("%1 takes %2 argument(s), %3 given").arg(f->meta.name, expected).arg(given),
                            _text, node.pos);
    }
    std::vector<ExprVecPtr> args = eval_args(node, 0, f->aggregate);
    // eval_args has already put the row count back, so it is raised again for the function itself,
    // whose arguments are whole columns.
    const qsizetype saved_rows = _ctx.rows;
    if (f->aggregate)
        _ctx.rows = _table.row_count();
    FnCall call{_ctx, args, node.pos, f->meta.name};
    ExprVec result = f->impl(call);
    _ctx.rows = saved_rows;
    if (f->aggregate) {
        // A statistic stands for every row.
        if (!result.is_scalar)
            result = result.row_scalar(0);
    }
    return wrap(std::move(result));
}

ExprVecPtr ExprEvaluator::eval_method(const ExprNode &node)
{
    static const QHash<QString, TextTest> methods = {{QStringLiteral("startswith"), TextTest::STARTS},
                                                     {QStringLiteral("endswith"), TextTest::ENDS},
                                                     {QStringLiteral("contains"), TextTest::CONTAINS}};
    if (!methods.contains(node.text))
        throw ExprNameError(QStringLiteral("Unknown method .%1() (use .startswith, .endswith or .contains)").arg(node.text),
                            _text, node.pos, node.text);
    // Child 0 is the text the method is called on and child 1 its argument, hence two children for
    // one argument and the "- 1" in the message.
    if (node.children.size() != 2)
        throw ExprTypeError(QStringLiteral(".%1() takes 1 argument, %2 given").arg(node.text).arg(node.children.size() - 1),
                            _text, node.pos);
    ExprVecPtr receiver = eval(*node.children[0]);
    ExprVecPtr arg = eval(*node.children[1]);
    return wrap(text_test(methods.value(node.text), *receiver, *arg, _ctx, node.pos, node.text));
}

ExprVecPtr ExprEvaluator::eval_udf(const ExprNode &node, const QString &code, const QString &fn_name)
{
    if (!_options.udf_invoker)
        throw ExprNameError(QStringLiteral("User-defined functions cannot run here: %1").arg(node.text.toUpper()), _text,
                            node.pos, node.text);
    std::vector<ExprVecPtr> args = eval_args(node, 0, false);
    // When all arguments are scalars, or there are none, one row is requested and the answer
    // stands for the whole table.
    bool scalar = true;
    for (const ExprVecPtr &a : args)
        if (!a->is_scalar)
            scalar = false;
    const qsizetype rows = scalar ? 1 : _ctx.rows;
    // Errors that already carry a position, and cancellation, pass through unchanged. Their
    // handlers must come before the one for VTLError, which is a base of ExprError and would
    // otherwise wrap such an error a second time.
    try {
        ExprVec r = _options.udf_invoker(code, fn_name, args, rows);
        // Marked as a scalar so that later operators repeat the value over the rows instead of
        // reading it as a column of length 1.
        if (scalar && !r.is_scalar && r.size == 1)
            r.is_scalar = true;
        return wrap(std::move(r));
    } catch (const ExprError &) {
        throw;
    } catch (const CancelledError &) {
        throw;
    } catch (const VTLError &e) {
        // The function's own failure, with the call's position.
        throw ExprValueError(QStringLiteral("%1 failed: %2").arg(node.text.toUpper(), e.message()), _text, node.pos);
    }
}

}  // namespace vantrelcore

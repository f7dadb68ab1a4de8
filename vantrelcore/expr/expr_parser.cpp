/*
 * Turns the text of a formula into a tree of ExprNode and writes column names and texts back in
 * the same syntax. The parse runs in two passes: a lexer cuts the whole text into a list of tokens
 * closed by an END token, then a recursive descent parser walks that list with one cursor and
 * builds nodes that own their children. The known column names matter to the first pass alone,
 * which uses them to decide where a column reference ends. Errors in either pass are thrown as
 * ExprSyntaxError with a position in the text, and no partial tree is returned. The two writers at
 * the end escape what the lexer unescapes, so a change to the escapes on one side has to be made
 * on the other too.
 */
#include "vantrelcore/expr/expr_parser.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace vantrelcore {

// The result does not identify the operator: SUB and NEG both give "-", and ADD and POS both give
// "+".
QString expr_op_text(ExprOp op)
{
    switch (op) {
    case ExprOp::ADD: return QStringLiteral("+");
    case ExprOp::SUB: return QStringLiteral("-");
    case ExprOp::MUL: return QStringLiteral("*");
    case ExprOp::DIV: return QStringLiteral("/");
    case ExprOp::MOD: return QStringLiteral("%");
    case ExprOp::EQ: return QStringLiteral("==");
    case ExprOp::NE: return QStringLiteral("!=");
    case ExprOp::LT: return QStringLiteral("<");
    case ExprOp::LE: return QStringLiteral("<=");
    case ExprOp::GT: return QStringLiteral(">");
    case ExprOp::GE: return QStringLiteral(">=");
    case ExprOp::AND: return QStringLiteral("and");
    case ExprOp::OR: return QStringLiteral("or");
    case ExprOp::NEG: return QStringLiteral("-");
    case ExprOp::POS: return QStringLiteral("+");
    case ExprOp::NOT: return QStringLiteral("not");
    }
    // Reached only by a value outside the enumerators handled above; the switch has no default,
    // and such a value gives a null text.
    return {};
}

namespace {

enum class Tok { NUMBER, STRING, IDENT, COLUMN, SYMBOL, END };

// One lexical unit. `pos` is an offset in QChar units to the token's first character, or the
// length of the text for END, so that an error about a missing part points behind the last
// character. For a NUMBER, `int_value` is filled when `is_int` is set and `num_value` otherwise;
// the other one stays 0.
struct Token {
    Tok type = Tok::END;
    int pos = 0;
    QString text;  // identifier, symbol, string value or column name
    bool is_int = false;
    qint64 int_value = 0;
    double num_value = 0.0;
};

// Letters are those of Unicode, so an accented or non-Latin word is an identifier. Digits are left
// out here because a word starting with one would be taken for a number.
bool is_ident_start(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool is_ident_char(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

class Lexer {
public:
    Lexer(const QString &text, const QStringList &names) : _text(text)
    {
        _names = names;
        // Longest first, so that a name that continues another one wins.
        std::sort(_names.begin(), _names.end(),
                  [](const QString &a, const QString &b) { return a.size() > b.size(); });
        // Looked up once per reference: a long formula on a wide table must not compare every
        // reference with every name.
        _name_set = QSet<QString>(_names.cbegin(), _names.cend());
        // Only a name holding "]" or "\\" can be written raw and still differ from what the
        // escaped reading of the reference gives.
        for (const QString &name : std::as_const(_names))
            if (name.contains(QLatin1Char(']')) || name.contains(QLatin1Char('\\')))
                _raw_names << name;
    }

    std::vector<Token> run()
    {
        std::vector<Token> out;
        const int n = _text.size();
        int k = 0;
        while (true) {
            while (k < n && _text.at(k).isSpace())
                ++k;
            // Tested again after the skipped spaces, since trailing spaces may have used up the
            // text and at(k) would then read past its end.
            if (k >= n)
                break;
            const QChar c = _text.at(k);
            Token t;
            t.pos = k;
            // A dot starts a number only when a digit follows: ".5" is a number, while the dot in
            // "x.f()" goes on to symbol() and becomes the method dot.
            if (c.isDigit() || (c == QLatin1Char('.') && k + 1 < n && _text.at(k + 1).isDigit())) {
                k = number(k, t);
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                k = string(k, t);
            } else if (is_ident_start(c)) {
                int e = k + 1;
                while (e < n && is_ident_char(_text.at(e)))
                    ++e;
                t.text = _text.mid(k, e - k);
                // The bracket must follow "col" directly. In "col [x]" the word becomes a plain
                // identifier and "[" a separate symbol, which the parser then refuses.
                if (t.text == QLatin1String("col") && e < n && _text.at(e) == QLatin1Char('[')) {
                    k = column(e + 1, t);
                } else {
                    t.type = Tok::IDENT;
                    k = e;
                }
            } else {
                k = symbol(k, t);
            }
            out.push_back(std::move(t));
        }
        // The END token lets the parser look at the current token without a bounds check: no rule
        // consumes it, so the cursor cannot run off the list.
        Token end;
        end.type = Tok::END;
        end.pos = n;
        out.push_back(end);
        return out;
    }

private:
    [[noreturn]] void fail(const QString &msg, int pos) const { throw ExprSyntaxError(msg, _text, pos); }

    // Returns the index behind the literal. A sign is not part of it; Parser::unary() handles
    // that. A dot or an exponent makes the literal a float even when its value is whole, so "3" is
    // an integer and "3.0" and "3e0" are floats.
    int number(int k, Token &t)
    {
        const int n = _text.size();
        const int start = k;
        bool is_int = true;
        while (k < n && _text.at(k).isDigit())
            ++k;
        if (k < n && _text.at(k) == QLatin1Char('.')) {
            is_int = false;
            ++k;
            while (k < n && _text.at(k).isDigit())
                ++k;
        }
        if (k < n && (_text.at(k) == QLatin1Char('e') || _text.at(k) == QLatin1Char('E'))) {
            int e = k + 1;
            if (e < n && (_text.at(e) == QLatin1Char('+') || _text.at(e) == QLatin1Char('-')))
                ++e;
            // The exponent is taken only when it has a digit. In "2e" or "2e+" the index stays on
            // the "e", which the check below then reports as an invalid number.
            if (e < n && _text.at(e).isDigit()) {
                is_int = false;
                k = e;
                while (k < n && _text.at(k).isDigit())
                    ++k;
            }
        }
        // Stops "12abc" from being read as 12 followed by a name; the message shows the literal
        // and the first character that does not fit, here "12a". It also means that "3.f()" is
        // refused, because the dot was already taken as a decimal point; "(3).f()" is read as a
        // method call.
        if (k < n && is_ident_char(_text.at(k)))
            fail(QStringLiteral("Invalid number '%1'").arg(_text.mid(start, k - start + 1)), start);
        const QString lit = _text.mid(start, k - start);
        t.type = Tok::NUMBER;
        t.text = lit;
        bool ok = false;
        if (is_int) {
            const qint64 v = lit.toLongLong(&ok);
            if (ok) {
                t.is_int = true;
                t.int_value = v;
                return k;
            }
        }
        // Integers beyond the range of qint64 end up here too: 9223372036854775807 stays an
        // integer, 9223372036854775808 becomes a float. A literal too large for a double, such as
        // 1e999, is refused rather than passed on as infinity.
        t.num_value = lit.toDouble(&ok);
        if (!ok || !std::isfinite(t.num_value))
            fail(QStringLiteral("Invalid number '%1'").arg(lit), start);
        return k;
    }

    // Reads from the opening quote and returns the index behind the closing one. The other kind of
    // quote needs no escape inside, and line breaks may stand in the text as they are. A doubled
    // quote is no escape: 'it''s' gives two STRING tokens, which the parser refuses.
    int string(int k, Token &t)
    {
        const int n = _text.size();
        const QChar quote = _text.at(k);
        const int start = k;
        QString value;
        ++k;
        while (true) {
            if (k >= n)
                fail(QStringLiteral("Text not closed: missing %1").arg(quote), start);
            const QChar c = _text.at(k);
            if (c == quote) {
                ++k;
                break;
            }
            // A backslash as the very last character has nothing to escape; it is added as it is
            // and the next turn reports the text as not closed.
            if (c == QLatin1Char('\\') && k + 1 < n) {
                const QChar e = _text.at(k + 1);
                if (e == QLatin1Char('\\') || e == QLatin1Char('\'') || e == QLatin1Char('"'))
                    value += e;
                else if (e == QLatin1Char('n'))
                    value += QLatin1Char('\n');
                else if (e == QLatin1Char('t'))
                    value += QLatin1Char('\t');
                else if (e == QLatin1Char('r'))
                    value += QLatin1Char('\r');
                else {
                    // Not an escape: the backslash stays, as in a Windows path.
                    value += c;
                    // Both characters are kept, so '\d' has two characters. A backslash before n,
                    // t or r still has to be doubled to be read as a backslash.
                    value += e;
                }
                k += 2;
                continue;
            }
            value += c;
            ++k;
        }
        t.type = Tok::STRING;
        t.text = value;
        return k;
    }

    // `k` is just behind "col[".
    int column(int k, Token &t)
    {
        const int n = _text.size();
        t.type = Tok::COLUMN;
        const QStringView rest = QStringView(_text).mid(k);
        // Looks for a name standing unescaped at the start of the reference, with "]" right behind
        // it. The size test comes before at(), which would otherwise read past the end. The order
        // of the list decides between several matches: with the names "p]" and "p]]q", both fit
        // "col[p]]q]", and the longer one is tried first.
        auto raw_match = [&](const QStringList &names) -> int {
            for (const QString &name : names)
                if (rest.startsWith(name) && rest.size() > name.size()
                    && rest.at(name.size()) == QLatin1Char(']')) {
                    t.text = name;
                    return k + int(name.size()) + 1;
                }
            return -1;
        };
        // The reference ends at the first unescaped "]", so that what column_ref writes always
        // reads back as the one column it names.
        QString name;
        int e = k;
        bool closed = false;
        while (e < n) {
            const QChar c = _text.at(e);
            if (c == QLatin1Char(']')) {
                closed = true;
                break;
            }
            // Only "\]" and "\\" are escapes: col[a\]b] names the column a]b, while in col[a\b]
            // the backslash is an ordinary character and stays.
            if (c == QLatin1Char('\\') && e + 1 < n
                && (_text.at(e + 1) == QLatin1Char(']') || _text.at(e + 1) == QLatin1Char('\\'))) {
                name += _text.at(e + 1);
                e += 2;
                continue;
            }
            name += c;
            ++e;
        }
        // The escaped reading comes first, so a known column named "a" wins in "col[a]b]" even if
        // "a]b" exists as well. With an empty list of names there is nothing to check against, and
        // the reading is accepted as it is.
        if (closed && (_names.isEmpty() || _name_set.contains(name))) {
            t.text = name;
            return e + 1;
        }
        // Not a known column: a name with a "]" that was written without escapes.
        const int end = raw_match(_raw_names);
        if (end >= 0)
            return end;
        if (!closed)
            fail(QStringLiteral("Column reference not closed: missing ]"), t.pos);
        // An unknown name is no syntax error: the token carries the name as read, and the parser
        // makes a COLUMN node of it.
        t.text = name;
        return e + 1;
    }

    int symbol(int k, Token &t)
    {
        const int n = _text.size();
        const QChar c = _text.at(k);
        // At the end of the text `d` is a null character, so the pair matches none of the
        // two-character symbols and the single ones are tried.
        const QChar d = k + 1 < n ? _text.at(k + 1) : QChar();
        t.type = Tok::SYMBOL;
        static const QString twos[] = {QStringLiteral("=="), QStringLiteral("!="),
                                       QStringLiteral("<="), QStringLiteral(">=")};
        const QString pair = QString(c) + d;
        // Pairs are tried before single characters; otherwise "<=" would be split into "<" and a
        // stray "=", which is refused below.
        for (const QString &s : twos)
            if (pair == s) {
                t.text = s;
                return k + 2;
            }
        if (c == QLatin1Char('=')) {
            fail(QStringLiteral("Unexpected '=': write == to compare"), k);
        }
        if (c == QLatin1Char('&') || c == QLatin1Char('|') || c == QLatin1Char('!')) {
            fail(QStringLiteral("Unexpected '%1': write and, or, not").arg(c), k);
        }
        static const QString singles = QStringLiteral("<>+-*/%()[],.");
        if (singles.contains(c)) {
            t.text = QString(c);
            return k + 1;
        }
        fail(QStringLiteral("Unexpected character '%1'").arg(c), k);
    }

    // A reference, not a copy: the text must outlive the lexer.
    const QString &_text;
    QStringList _names;
    QSet<QString> _name_set;
    // Filled from the sorted `_names`, so it is longest first as well, which the raw match in
    // column() relies on. A name such as a]b belongs here, since the escaped reading of "col[a]b]"
    // stops at "a".
    QStringList _raw_names;
};

// Has one method per level of precedence, each calling the next tighter one: or, and, not,
// comparison, + and -, * / %, sign, method call, single value. So "a or b and not c == d + e * -f"
// is read as a or (b and (not (c == (d + (e * (-f)))))). The loops in the binary levels make
// operators of equal rank group from the left: "8 - 3 - 2" is (8 - 3) - 2. A method that takes an
// operator has moved the cursor past it before it reads the right side.
class Parser {
public:
    Parser(const QString &text, std::vector<Token> tokens) : _text(text), _tokens(std::move(tokens)) {}

    ExprNodePtr run()
    {
        ExprNodePtr root = expression();
        // expression() stops at the first token it cannot use, so leftovers such as the second
        // number in "1 2" have to be refused here.
        if (peek().type != Tok::END)
            fail_unexpected(peek());
        return root;
    }

private:
    // Counts how deeply the parser's own calls are nested and refuses a text that would exhaust
    // the stack. It must live as long as the nested call, as the destructor gives the level back.
    // A pair of parentheses costs two levels, one in primary() and one in expression(): "((1))"
    // reaches 5.
    struct DepthGuard {
        Parser &p;
        explicit DepthGuard(Parser &parser, int pos) : p(parser)
        {
            if (++p._depth > ExprParser::MAX_DEPTH)
                throw ExprSyntaxError(QStringLiteral("Expression nested too deeply"), p._text, pos);
        }
        ~DepthGuard() { --p._depth; }
    };

    // The references returned by peek() and next() stay valid while the cursor moves on, because
    // the list of tokens is not changed after construction. The rules keep using a token after
    // stepping past it.
    const Token &peek() const { return _tokens[_at]; }
    const Token &next() { return _tokens[_at++]; }
    bool is_symbol(const char *s) const { return peek().type == Tok::SYMBOL && peek().text == QLatin1String(s); }
    bool is_word(const char *s) const { return peek().type == Tok::IDENT && peek().text == QLatin1String(s); }

    [[noreturn]] void fail_unexpected(const Token &t) const
    {
        QString what;
        switch (t.type) {
        case Tok::END: what = QStringLiteral("Unexpected end of expression"); break;
        case Tok::STRING: what = QStringLiteral("Unexpected text '%1'").arg(t.text); break;
        case Tok::COLUMN: what = QStringLiteral("Unexpected column reference col[%1]").arg(t.text); break;
        default: what = QStringLiteral("Unexpected '%1'").arg(t.text); break;
        }
        throw ExprSyntaxError(what, _text, t.pos);
    }

    // Consumes the symbol when it is there and throws otherwise, with a separate message for a
    // text that ends too early: "(1" gives "Missing ')'".
    void expect(const char *s)
    {
        if (!is_symbol(s)) {
            const Token &t = peek();
            if (t.type == Tok::END)
                throw ExprSyntaxError(QStringLiteral("Missing '%1'").arg(QLatin1String(s)), _text, t.pos);
            throw ExprSyntaxError(QStringLiteral("Expected '%1' but found '%2'")
                                      .arg(QLatin1String(s), t.type == Tok::STRING ? t.text : t.text),
                                  _text, t.pos);
        }
        ++_at;
    }

    // Sets the node's height from its children's; refuses a tree that grows too high.
    void grown(ExprNode &n) const
    {
        int h = 0;
        for (const ExprNodePtr &c : n.children)
            h = std::max(h, c->height);
        // The children must be complete and have their own heights before this runs, so the
        // callers add them first. The depth guard does not see long chains, because "a + b + c +
        // ..." is read in a loop; each operator still puts the tree so far under a new node and
        // adds a level. Without this limit such a chain could make a tree too high for recursive
        // work on it, its destruction included.
        n.height = h + 1;
        if (n.height > ExprParser::MAX_HEIGHT)
            throw ExprSyntaxError(QStringLiteral("Expression too long: split it into several steps"), _text, n.pos);
    }

    ExprNodePtr binary(ExprOp op, int pos, ExprNodePtr a, ExprNodePtr b) const
    {
        auto n = std::make_unique<ExprNode>(ExprNode::Kind::BINARY, pos);
        n->op = op;
        n->children.push_back(std::move(a));
        n->children.push_back(std::move(b));
        grown(*n);
        return n;
    }

    // The entry point for a whole formula and for what stands in parentheses, argument lists and
    // lists, where precedence starts again from the loosest level.
    ExprNodePtr expression()
    {
        DepthGuard g(*this, peek().pos);
        ExprNodePtr left = and_expr();
        while (is_word("or")) {
            const int pos = next().pos;
            left = binary(ExprOp::OR, pos, std::move(left), and_expr());
        }
        return left;
    }

    ExprNodePtr and_expr()
    {
        ExprNodePtr left = not_expr();
        while (is_word("and")) {
            const int pos = next().pos;
            left = binary(ExprOp::AND, pos, std::move(left), not_expr());
        }
        return left;
    }

    ExprNodePtr not_expr()
    {
        // Ranks below the comparisons, so "not a == b" negates the result of a == b. It calls
        // itself for "not not a", hence the guard. The word is matched by case: "NOT" is an
        // ordinary name here.
        if (is_word("not")) {
            DepthGuard g(*this, peek().pos);
            const int pos = next().pos;
            auto n = std::make_unique<ExprNode>(ExprNode::Kind::UNARY, pos);
            n->op = ExprOp::NOT;
            n->children.push_back(not_expr());
            grown(*n);
            return n;
        }
        return comparison();
    }

    ExprNodePtr comparison()
    {
        ExprNodePtr left = additive();
        static const std::pair<const char *, ExprOp> ops[] = {
            {"==", ExprOp::EQ}, {"!=", ExprOp::NE}, {"<=", ExprOp::LE},
            {">=", ExprOp::GE}, {"<", ExprOp::LT}, {">", ExprOp::GT}};
        for (const auto &[s, op] : ops) {
            if (is_symbol(s)) {
                const int pos = next().pos;
                ExprNodePtr right = additive();
                // Looks at what follows the right side, so that "a < b < c" is refused with a hint
                // instead of as an unexpected symbol. Parentheses lift the limit: in "(a < b) ==
                // c" the inner comparison is read by primary() and is complete by then.
                for (const auto &[s2, op2] : ops) {
                    (void)op2;
                    if (is_symbol(s2))
                        throw ExprSyntaxError(
                            QStringLiteral("Comparisons cannot be chained: join them with and"), _text,
                            peek().pos);
                }
                return binary(op, pos, std::move(left), std::move(right));
            }
        }
        return left;
    }

    ExprNodePtr additive()
    {
        ExprNodePtr left = multiplicative();
        while (is_symbol("+") || is_symbol("-")) {
            const Token &t = next();
            left = binary(t.text == QLatin1String("+") ? ExprOp::ADD : ExprOp::SUB, t.pos, std::move(left),
                          multiplicative());
        }
        return left;
    }

    ExprNodePtr multiplicative()
    {
        ExprNodePtr left = unary();
        while (is_symbol("*") || is_symbol("/") || is_symbol("%")) {
            const Token &t = next();
            const ExprOp op = t.text == QLatin1String("*")   ? ExprOp::MUL
                              : t.text == QLatin1String("/") ? ExprOp::DIV
                                                             : ExprOp::MOD;
            left = binary(op, t.pos, std::move(left), unary());
        }
        return left;
    }

    // Binds tighter than * and looser than a method call: "-a * b" is (-a) * b, but "-x.f()" is
    // the negative of x.f(). It calls itself, so "2 * -3" and "--x" are both accepted.
    ExprNodePtr unary()
    {
        if (is_symbol("-") || is_symbol("+")) {
            DepthGuard g(*this, peek().pos);
            const Token &t = next();
            ExprNodePtr operand = unary();
            // Fold a sign into a number literal, so that -3 stays a fixed value.
            if (operand->kind == ExprNode::Kind::NUMBER) {
                if (t.text == QLatin1String("-")) {
                    if (operand->is_int && operand->int_value != std::numeric_limits<qint64>::min())
                        operand->int_value = -operand->int_value;
                    else
                        operand->num_value = -operand->num_value;
                }
                // The literal now starts at its sign: in "2 * -3" its position becomes 4 instead
                // of 5.
                operand->pos = t.pos;
                return operand;
            }
            auto n = std::make_unique<ExprNode>(ExprNode::Kind::UNARY, t.pos);
            n->op = t.text == QLatin1String("-") ? ExprOp::NEG : ExprOp::POS;
            n->children.push_back(std::move(operand));
            grown(*n);
            return n;
        }
        return postfix();
    }

    // Each call wraps what was read so far, so "x.f().g(1)" becomes g with the children [f with
    // the child x, 1]. The first child of a METHOD node is the value it is called on and the
    // arguments follow; the node's position is that of the dot. Method names are not checked here.
    ExprNodePtr postfix()
    {
        ExprNodePtr node = primary();
        while (is_symbol(".")) {
            const int dot = next().pos;
            if (peek().type != Tok::IDENT)
                fail_unexpected(peek());
            const Token &name = next();
            if (!is_symbol("("))
                throw ExprSyntaxError(QStringLiteral("Missing '(' after .%1").arg(name.text), _text,
                                      peek().pos);
            ++_at;
            auto m = std::make_unique<ExprNode>(ExprNode::Kind::METHOD, dot);
            m->text = name.text;
            m->children.push_back(std::move(node));
            arguments(*m, ")");
            grown(*m);
            node = std::move(m);
        }
        return node;
    }

    // Reads "a, b, c" up to the closing symbol, which it consumes.
    void arguments(ExprNode &into, const char *close)
    {
        DepthGuard g(*this, peek().pos);
        // An empty list adds no child, so "f()" gives a CALL node without children and "[]" an
        // empty LIST.
        if (is_symbol(close)) {
            ++_at;
            return;
        }
        while (true) {
            into.children.push_back(expression());
            if (is_symbol(",")) {
                ++_at;
                // A comma before the closing symbol is accepted in lists alone: "[1, 2,]" has two
                // items. In "f(1,)" the loop goes on to expression(), which fails on the ")".
                if (is_symbol(close) && QLatin1String(close) == QLatin1String("]")) {
                    ++_at;
                    return;
                }
                continue;
            }
            expect(close);
            return;
        }
    }

    ExprNodePtr primary()
    {
        const Token &t = peek();
        switch (t.type) {
        case Tok::NUMBER: {
            ++_at;
            auto n = std::make_unique<ExprNode>(ExprNode::Kind::NUMBER, t.pos);
            n->is_int = t.is_int;
            n->int_value = t.int_value;
            // The lexer leaves the double of an integer token at 0, so it is made from the integer
            // here.
            n->num_value = t.is_int ? double(t.int_value) : t.num_value;
            return n;
        }
        case Tok::STRING: {
            ++_at;
            auto n = std::make_unique<ExprNode>(ExprNode::Kind::STRING, t.pos);
            n->text = t.text;
            return n;
        }
        case Tok::COLUMN: {
            ++_at;
            auto n = std::make_unique<ExprNode>(ExprNode::Kind::COLUMN, t.pos);
            n->text = t.text;
            return n;
        }
        case Tok::IDENT: {
            ++_at;
            if (t.text == QLatin1String("True") || t.text == QLatin1String("False")) {
                auto n = std::make_unique<ExprNode>(ExprNode::Kind::BOOL, t.pos);
                n->bool_value = t.text == QLatin1String("True");
                return n;
            }
            if (t.text == QLatin1String("BLANK"))
                return std::make_unique<ExprNode>(ExprNode::Kind::BLANK, t.pos);
            // Keywords reach this point only where a value is expected, as in "a and or b" or "a
            // == not b". Without the check they would become NAME nodes and the mistake would show
            // up only later.
            if (t.text == QLatin1String("and") || t.text == QLatin1String("or")
                || t.text == QLatin1String("not"))
                fail_unexpected(t);
            // Spaces before the parenthesis do not matter, as the lexer dropped them. The function
            // name is stored unchecked.
            if (is_symbol("(")) {
                ++_at;
                auto n = std::make_unique<ExprNode>(ExprNode::Kind::CALL, t.pos);
                n->text = t.text;
                arguments(*n, ")");
                grown(*n);
                return n;
            }
            // A bare word: resolved (and refused) when evaluated, with a name error.
            auto n = std::make_unique<ExprNode>(ExprNode::Kind::NAME, t.pos);
            n->text = t.text;
            return n;
        }
        case Tok::SYMBOL:
            if (t.text == QLatin1String("(")) {
                DepthGuard g(*this, t.pos);
                ++_at;
                ExprNodePtr inner = expression();
                expect(")");
                // No node is made for parentheses: the shape of the tree already holds the
                // grouping.
                return inner;
            }
            if (t.text == QLatin1String("[")) {
                ++_at;
                auto n = std::make_unique<ExprNode>(ExprNode::Kind::LIST, t.pos);
                arguments(*n, "]");
                grown(*n);
                return n;
            }
            fail_unexpected(t);
        case Tok::END:
            fail_unexpected(t);
        }
        fail_unexpected(t);
    }

    const QString &_text;
    std::vector<Token> _tokens;
    size_t _at = 0;
    int _depth = 0;
};

}  // namespace

// A text that is empty or holds only spaces gives just the END token; it is caught before parsing
// to get a clearer message than "Unexpected end of expression". The lexer and the parser keep
// references to `text`, which works because both end with this call.
ExprNodePtr ExprParser::parse(const QString &text, const QStringList &column_names)
{
    Lexer lexer(text, column_names);
    std::vector<Token> tokens = lexer.run();
    if (tokens.size() == 1)
        throw ExprSyntaxError(QStringLiteral("The expression is empty"), text, -1);
    Parser parser(text, std::move(tokens));
    return parser.run();
}

// Writes a reference that Lexer::column() reads back as the same name: a]b becomes col[a\]b].
QString ExprParser::column_ref(const QString &name)
{
    QString escaped = name;
    // Backslashes go first. In the other order, the backslash put before "]" would be doubled in
    // turn, and the bracket would end the reference early.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char(']'), QLatin1String("\\]"));
    return QStringLiteral("col[") + escaped + QLatin1Char(']');
}

// Writes a text literal in single quotes that Lexer::string() reads back as the same value: it's
// becomes 'it\'s'. Double quotes and line breaks need no escape there and are left as they are.
QString ExprParser::quote_text(const QString &value)
{
    QString escaped = value;
    // Must come before the quotes are escaped, for the same reason as in column_ref(). Doubling
    // also keeps a backslash before n, t or r from being read as an escape: C:\new is written as
    // 'C:\\new'.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

}  // namespace vantrelcore

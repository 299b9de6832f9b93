/*
 * Parses and evaluates the small expression language used by report fields and groups. tokenize
 * splits the text into numbers, quoted texts, names and operators. Parser builds an immutable tree
 * by recursive descent, from or down to primary, and records each distinct field it meets,
 * ignoring case. eval walks the tree for one row and asks the caller's FieldValue for field
 * values, mixing blanks, texts, dates and numbers by fixed rules: blank counts as zero or false, +
 * joins text, and dates take day offsets. Syntax errors carry a position; evaluation errors are
 * rethrown with the expression text.
 */
#include "expression.h"

#include "engine/sortkey.h"
#include "engine/values.h"

#include <QDate>
#include <QDateTime>
#include <cmath>

namespace reports {

// Nodes are shared and const, so copies of an Expression share one tree.
struct Expression::Node {
    enum class Kind { Number, Text, Field, Negate, Not, Binary, Call };
    Kind kind = Kind::Number;
    double number = 0;
    QString text; // literal text, operator or function name
    FieldRef field;
    // Operands: one for Negate and Not, two for Binary, and the call's arguments for Call.
    QVector<std::shared_ptr<const Node>> args;
};

namespace {

using Node = Expression::Node;
using NodePtr = std::shared_ptr<const Node>;

struct Token {
    enum class Kind { End, Number, Text, Name, Op };
    Kind kind = Kind::End;
    QString text;
    double number = 0;
    // Zero-based offset into the source; error messages show it one-based.
    int pos = 0;
};

ReportError syntaxError(const QString &source, int pos, const QString &what)
{
    return ReportError(QStringLiteral("Error en la expresión «%1» (posición %2): %3").arg(source).arg(pos + 1).arg(what));
}

QVector<Token> tokenize(const QString &s)
{
    QVector<Token> out;
    int i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token t;
        t.pos = i;
        // Digits, then a point only when a digit follows it: 12.5 is one number, while in 3. the
        // point becomes an operator token; a leading minus is never part of the number.
        if (c.isDigit()) {
            int j = i;
            while (j < s.size() && s[j].isDigit())
                ++j;
            if (j < s.size() && s[j] == QLatin1Char('.') && j + 1 < s.size() && s[j + 1].isDigit()) {
                ++j;
                while (j < s.size() && s[j].isDigit())
                    ++j;
            }
            t.kind = Token::Kind::Number;
            t.number = s.mid(i, j - i).toDouble();
            i = j;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString text;
            int j = i + 1;
            for (;;) {
                if (j >= s.size())
                    throw syntaxError(s, i, QStringLiteral("falta cerrar el texto"));
                if (s[j] == c) {
                    if (j + 1 < s.size() && s[j + 1] == c) { // a doubled quote stands for itself
                        text += c;
                        j += 2;
                        continue;
                    }
                    break;
                }
                text += s[j++];
            }
            t.kind = Token::Kind::Text;
            t.text = text;
            i = j + 1;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            int j = i;
            while (j < s.size() && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_')))
                ++j;
            t.kind = Token::Kind::Name;
            t.text = s.mid(i, j - i);
            i = j;
        } else {
            // Two-character operators are tried first, so <= is one token rather than < followed
            // by =.
            static const QStringList two{QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("<>")};
            const QString pair = s.mid(i, 2);
            t.kind = Token::Kind::Op;
            if (two.contains(pair)) {
                t.text = pair;
                i += 2;
            } else if (QStringLiteral("+-*/=<>(),.").contains(c)) {
                t.text = c;
                ++i;
            } else {
                throw syntaxError(s, i, QStringLiteral("el carácter «%1» no se entiende").arg(c));
            }
        }
        out.append(t);
    }
    // The final End token sits at the text's length, so an error at the end still has a position
    // and peek always finds a token.
    Token end;
    end.pos = int(s.size());
    out.append(end);
    return out;
}

bool isWord(const Token &t, const char *word)
{
    return t.kind == Token::Kind::Name && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

struct FunctionInfo {
    const char *name;
    int minArgs, maxArgs;
};
// Function names, matched without case, with the allowed numbers of arguments.
const FunctionInfo kFunctions[] = {{"if", 3, 3}, {"copy", 3, 3}, {"upper", 1, 1}, {"trim", 1, 1}, {"round", 1, 2}, {"inicial", 1, 1}};

class Parser {
public:
    Parser(const QString &source) : src_(source), toks_(tokenize(source)) {}

    // An empty text is refused, and anything left over after one whole expression is reported as
    // surplus.
    NodePtr parseAll()
    {
        if (peek().kind == Token::Kind::End)
            throw syntaxError(src_, 0, QStringLiteral("está vacía"));
        NodePtr n = orExpr();
        if (peek().kind != Token::Kind::End)
            throw syntaxError(src_, peek().pos, QStringLiteral("sobra «%1»").arg(tokenText(peek())));
        return n;
    }
    // Each distinct field the expression reads, in order of first use, compared without case.
    QVector<FieldRef> fields;

private:
    const Token &peek() const { return toks_[i_]; }
    // Never moves past the End token, so reading beyond the end keeps returning End.
    Token take() { return toks_[i_ < toks_.size() - 1 ? i_++ : i_]; }
    bool isOp(const char *op) const { return peek().kind == Token::Kind::Op && peek().text == QLatin1String(op); }
    static QString tokenText(const Token &t)
    {
        switch (t.kind) {
        case Token::Kind::Number: return QString::number(t.number);
        case Token::Kind::Text: return QLatin1Char('\'') + t.text + QLatin1Char('\'');
        default: return t.text;
        }
    }
    void expect(const char *op, const QString &what)
    {
        if (!isOp(op))
            throw syntaxError(src_, peek().pos, what);
        take();
    }
    static NodePtr binary(const QString &op, NodePtr a, NodePtr b)
    {
        auto n = std::make_shared<Node>();
        n->kind = Node::Kind::Binary;
        n->text = op;
        n->args = {std::move(a), std::move(b)};
        return n;
    }

    // Precedence from loosest to tightest: or, and, not, comparison, + and -, * and /, unary
    // minus, primary. Chains group to the left, so 8 - 3 - 1 is (8 - 3) - 1 = 4.
    NodePtr orExpr()
    {
        NodePtr n = andExpr();
        while (isWord(peek(), "or")) {
            take();
            n = binary(QStringLiteral("or"), n, andExpr());
        }
        return n;
    }
    NodePtr andExpr()
    {
        NodePtr n = notExpr();
        while (isWord(peek(), "and")) {
            take();
            n = binary(QStringLiteral("and"), n, notExpr());
        }
        return n;
    }
    NodePtr notExpr()
    {
        if (isWord(peek(), "not")) {
            take();
            auto n = std::make_shared<Node>();
            n->kind = Node::Kind::Not;
            n->args = {notExpr()};
            return n;
        }
        return comparison();
    }
    // Only one comparison is allowed per level: in a < b < c, parsing stops after a < b and the
    // second < is refused as surplus or as a missing ).
    NodePtr comparison()
    {
        NodePtr n = additive();
        for (const char *op : {"=", "<>", "<=", ">=", "<", ">"})
            if (isOp(op)) {
                take();
                return binary(QString::fromLatin1(op), n, additive());
            }
        return n;
    }
    NodePtr additive()
    {
        NodePtr n = multiplicative();
        while (isOp("+") || isOp("-")) {
            const QString op = take().text;
            n = binary(op, n, multiplicative());
        }
        return n;
    }
    NodePtr multiplicative()
    {
        NodePtr n = unary();
        while (isOp("*") || isOp("/")) {
            const QString op = take().text;
            n = binary(op, n, unary());
        }
        return n;
    }
    NodePtr unary()
    {
        // Unary minus nests, so --2 parses as two Negates.
        if (isOp("-")) {
            take();
            auto n = std::make_shared<Node>();
            n->kind = Node::Kind::Negate;
            n->args = {unary()};
            return n;
        }
        return primary();
    }
    NodePtr primary()
    {
        const Token t = take();
        auto n = std::make_shared<Node>();
        switch (t.kind) {
        case Token::Kind::Number:
            n->kind = Node::Kind::Number;
            n->number = t.number;
            return n;
        case Token::Kind::Text:
            n->kind = Node::Kind::Text;
            n->text = t.text;
            return n;
        case Token::Kind::Op:
            if (t.text == QLatin1String("(")) {
                NodePtr inner = orExpr();
                expect(")", QStringLiteral("falta «)»"));
                return inner;
            }
            throw syntaxError(src_, t.pos, QStringLiteral("no se esperaba «%1»").arg(t.text));
        case Token::Kind::End:
            throw syntaxError(src_, t.pos, QStringLiteral("está incompleta"));
        case Token::Kind::Name:
            break;
        }
        // A keyword where an operand belongs, as in a and or b, is an error rather than a field
        // named or.
        for (const char *w : {"and", "or", "not"})
            if (isWord(t, w))
                throw syntaxError(src_, t.pos, QStringLiteral("no se esperaba «%1»").arg(t.text));
        if (isOp("(")) {
            take();
            const FunctionInfo *f = nullptr;
            for (const FunctionInfo &fi : kFunctions)
                if (t.text.compare(QLatin1String(fi.name), Qt::CaseInsensitive) == 0)
                    f = &fi;
            if (!f)
                throw syntaxError(src_, t.pos, QStringLiteral("la función «%1» no existe").arg(t.text));
            n->kind = Node::Kind::Call;
            // The table's spelling is stored, whatever case was typed, and eval compares against
            // it.
            n->text = QString::fromLatin1(f->name);
            if (!isOp(")")) {
                n->args.append(orExpr());
                while (isOp(",")) {
                    take();
                    n->args.append(orExpr());
                }
            }
            expect(")", QStringLiteral("falta «)» en «%1»").arg(t.text));
            // Arguments are counted after parsing: round(x) and round(x, 2) pass, while round()
            // fails with the message 1 o 2.
            if (n->args.size() < f->minArgs || n->args.size() > f->maxArgs)
                throw syntaxError(src_, t.pos, QStringLiteral("«%1» lleva %2 datos").arg(t.text).arg(
                                                    f->minArgs == f->maxArgs ? QString::number(f->minArgs)
                                                                             : QStringLiteral("%1 o %2").arg(f->minArgs).arg(f->maxArgs)));
            return n;
        }
        // A name without a following parenthesis is a field; set.field fills both parts, while a
        // bare name fills only the field.
        n->kind = Node::Kind::Field;
        n->field.field = t.text;
        if (isOp(".")) {
            take();
            const Token f = take();
            if (f.kind != Token::Kind::Name)
                throw syntaxError(src_, f.pos, QStringLiteral("falta el campo tras «%1.»").arg(t.text));
            n->field = FieldRef{t.text, f.text};
        }
        // A field already recorded, compared without case, is not added again.
        bool known = false;
        for (const FieldRef &r : fields)
            known = known || (r.dataSet.compare(n->field.dataSet, Qt::CaseInsensitive) == 0
                              && r.field.compare(n->field.field, Qt::CaseInsensitive) == 0);
        if (!known)
            fields.append(n->field);
        return n;
    }

    QString src_;
    QVector<Token> toks_;
    int i_ = 0;
};

// An invalid variant or a null one is blank.
bool isBlank(const QVariant &v) { return !v.isValid() || v.isNull(); }
bool isText(const QVariant &v) { return v.typeId() == QMetaType::QString; }
bool isDate(const QVariant &v) { return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime; }

// Up to 15 significant digits, with a comma for the decimal point: 2.5 becomes 2,5.
QString plainNumber(double d)
{
    QString s = QString::number(d, 'g', 15);
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

QString textOf(const QVariant &v) { return expressionText(v, QString()); }

// Blank counts as 0 and a bool as 1 or 0; text and dates refuse arithmetic with a message naming
// the operation.
double numberOf(const QVariant &v, const QString &op)
{
    if (isBlank(v))
        return 0;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    if (isText(v) || isDate(v))
        throw ReportError(QStringLiteral("No se puede usar «%1» en una operación «%2»: no es un número.").arg(textOf(v), op));
    return v.toDouble();
}

// Text on either side compares as text, two dates compare by time, and a date against a blank puts
// the blank first; otherwise both are numbers. So 10 < '9' is true, because 10 and 9 are compared
// as text.
int compare(const QVariant &a, const QVariant &b)
{
    if ((isText(a) || isText(b)))
        return QString::compare(textOf(a), textOf(b));
    if (isDate(a) && isDate(b)) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (isDate(a) || isDate(b)) // a blank date is before any date
        return isBlank(a) ? -1 : isBlank(b) ? 1 : QString::compare(textOf(a), textOf(b));
    const double x = numberOf(a, QStringLiteral("comparar")), y = numberOf(b, QStringLiteral("comparar"));
    return x < y ? -1 : x > y ? 1 : 0;
}

QVariant eval(const Node &n, const Expression::FieldValue &fv)
{
    switch (n.kind) {
    case Node::Kind::Number:
        return n.number;
    case Node::Kind::Text:
        return n.text;
    case Node::Kind::Field:
        return fv(n.field);
    case Node::Kind::Negate: {
        const QVariant v = eval(*n.args[0], fv);
        // The minus of a blank stays blank instead of becoming zero.
        return isBlank(v) ? QVariant() : QVariant(-numberOf(v, QStringLiteral("-")));
    }
    case Node::Kind::Not:
        return !expressionTruth(eval(*n.args[0], fv));
    case Node::Kind::Binary: {
        const QString &op = n.text;
        // && and || short-circuit, so the right side is evaluated only when needed, and an error
        // there can go unraised.
        if (op == QLatin1String("and"))
            return expressionTruth(eval(*n.args[0], fv)) && expressionTruth(eval(*n.args[1], fv));
        if (op == QLatin1String("or"))
            return expressionTruth(eval(*n.args[0], fv)) || expressionTruth(eval(*n.args[1], fv));
        const QVariant a = eval(*n.args[0], fv), b = eval(*n.args[1], fv);
        if (op == QLatin1String("=")) return compare(a, b) == 0;
        if (op == QLatin1String("<>")) return compare(a, b) != 0;
        if (op == QLatin1String("<")) return compare(a, b) < 0;
        if (op == QLatin1String("<=")) return compare(a, b) <= 0;
        if (op == QLatin1String(">")) return compare(a, b) > 0;
        if (op == QLatin1String(">=")) return compare(a, b) >= 0;
        // + joins text when either side is text ('A' + 1 gives A1), keeps two blanks blank, and
        // moves a date by whole days, rounding the number: date + 1.6 is two days later.
        if (op == QLatin1String("+")) {
            if (isText(a) || isText(b))
                return textOf(a) + textOf(b);
            if (isBlank(a) && isBlank(b))
                return QVariant();
            if (isDate(a) && !isDate(b))
                return a.toDate().addDays(qint64(std::llround(numberOf(b, op))));
        }
        // Date minus date gives the days between them as a number; date minus a number moves that
        // many days back.
        if (op == QLatin1String("-") && isDate(a) && isDate(b))
            return double(b.toDate().daysTo(a.toDate()));
        if (op == QLatin1String("-") && isDate(a))
            return a.toDate().addDays(-qint64(std::llround(numberOf(b, op))));
        // Everything else is numeric with blank as 0: blank + 5 gives 5, and 5 / 0 gives blank
        // rather than infinity.
        const double x = numberOf(a, op), y = numberOf(b, op);
        if (op == QLatin1String("+")) return x + y;
        if (op == QLatin1String("-")) return x - y;
        if (op == QLatin1String("*")) return x * y;
        if (y == 0) // a ratio of nothing shows nothing
            return QVariant();
        return x / y;
    }
    case Node::Kind::Call: {
        const QString &f = n.text;
        // Only the chosen branch is evaluated.
        if (f == QLatin1String("if"))
            return expressionTruth(eval(*n.args[0], fv)) ? eval(*n.args[1], fv) : eval(*n.args[2], fv);
        if (f == QLatin1String("upper"))
            return textOf(eval(*n.args[0], fv)).toUpper();
        if (f == QLatin1String("trim"))
            return textOf(eval(*n.args[0], fv)).trimmed();
        if (f == QLatin1String("inicial")) {
            // the initial as the name order compares it: "álamo", "ALONSO" and "Ávila" all
            // start with A; Ñ is a letter of its own
            const QString key = engine::nameSortKey(textOf(eval(*n.args[0], fv)).left(1));
            return key == QLatin1String("N{") ? QStringLiteral("Ñ") : key;
        }
        if (f == QLatin1String("copy")) {
            // 1-based, as the old group expressions counted
            const QString s = textOf(eval(*n.args[0], fv));
            // from and count are truncated to whole numbers, and a from below 1 starts at the
            // first character, so copy('abcdef', 0, 2) gives ab.
            const int from = int(numberOf(eval(*n.args[1], fv), f));
            const int count = int(numberOf(eval(*n.args[2], fv), f));
            if (count <= 0)
                return QString();
            return s.mid(std::max(1, from) - 1, count);
        }
        if (f == QLatin1String("round")) {
            const QVariant v = eval(*n.args[0], fv);
            if (isBlank(v))
                return QVariant();
            // Decimals are clamped to 0..10: round(x, 12) uses 10 decimals and round(x, -1) uses
            // 0.
            const int decimals = n.args.size() > 1 ? int(numberOf(eval(*n.args[1], fv), f)) : 0;
            return engine::roundHalfAway(numberOf(v, f), std::clamp(decimals, 0, 10));
        }
        break;
    }
    }
    return QVariant();
}

} // namespace

// parseAll throws before anything is stored, so a returned Expression always has a tree.
Expression Expression::parse(const QString &text)
{
    Parser p(text);
    Expression e;
    e.root_ = p.parseAll();
    e.text_ = text;
    e.fields_ = p.fields;
    return e;
}

// Builds a one-field expression without parsing; its text is the bare field name.
Expression Expression::ofField(const FieldRef &field)
{
    auto n = std::make_shared<Node>();
    n->kind = Node::Kind::Field;
    n->field = field;
    Expression e;
    e.root_ = n;
    e.text_ = field.field;
    e.fields_ = {field};
    return e;
}

QVariant Expression::evaluate(const FieldValue &fieldValue) const
{
    // A default-constructed Expression has no tree and evaluates to blank.
    if (!root_)
        return QVariant();
    try {
        return eval(*root_, fieldValue);
    } catch (const ReportError &e) {
        // Adds the expression text, so the message shows which expression failed.
        throw ReportError(QStringLiteral("Error en la expresión «%1»: %2").arg(text_, e.message()));
    }
}

QString expressionText(const QVariant &v, const QString &mask)
{
    if (isBlank(v))
        return QString();
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("Sí") : QStringLiteral("No");
    case QMetaType::QDate:
        return v.toDate().toString(mask.isEmpty() ? QStringLiteral("dd/MM/yyyy") : mask);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(mask.isEmpty() ? QStringLiteral("dd/MM/yyyy HH:mm") : mask);
    default:
        return mask.isEmpty() ? plainNumber(v.toDouble()) : engine::formatNumber(v.toDouble(), mask);
    }
}

// Blank is false; text is true when not empty, dates when valid, and numbers when not zero.
bool expressionTruth(const QVariant &v)
{
    if (isBlank(v))
        return false;
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool();
    case QMetaType::QString: return !v.toString().isEmpty();
    case QMetaType::QDate: return v.toDate().isValid();
    case QMetaType::QDateTime: return v.toDateTime().isValid();
    default: return v.toDouble() != 0;
    }
}

// For sums: blank adds 0, and text or a date throws, naming suma as the operation.
double expressionNumber(const QVariant &v) { return numberOf(v, QStringLiteral("suma")); }

} // namespace reports

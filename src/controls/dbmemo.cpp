/*
 * Provides plain and rich text editors bound to a field, plus an RTF-to-text converter. Each
 * editor reloads from the field on dataChanged, follows editableChanged with its read-only state,
 * and writes its whole text through the link on every textChanged. The loading_ flag keeps the
 * text an editor sets from the field from being written back. Keys, input-method commits and
 * pastes that would alter text first call allowChange, which puts the record into edit or refuses
 * the change. The rich memo writes HTML but reads back HTML, plain text or RTF, the last through
 * rtfToPlainText.
 */
#include "dbmemo.h"

#include "fieldtext.h"

#include "engine/dataset.h"

#include <QKeyEvent>
#include <cctype>
#include <QMimeData>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>

namespace controls {

namespace {

bool isEditKey(QKeyEvent *e)
{
    // True for keys that would alter text: clipboard, undo and delete sequences, Backspace,
    // Delete, Enter, and any key whose text starts with a printable character or tab. Navigation
    // keys carry no such text, so they still work on a read-only record.
    if (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Undo)
        || e->matches(QKeySequence::Redo) || e->matches(QKeySequence::Delete)
        || e->matches(QKeySequence::DeleteEndOfWord) || e->matches(QKeySequence::DeleteStartOfWord))
        return true;
    switch (e->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        return !e->text().isEmpty() && (e->text().at(0).isPrint() || e->text().at(0) == QLatin1Char('\t'));
    }
}

} // namespace

// ---------------------------------------------------------------- DBMemo

DBMemo::DBMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    // Tab leaves the notes for the next field, as in every other control of a form; it
    // never types a tab character into them
    setTabChangesFocus(true);
    connect(&link_, &FieldDataLink::dataChanged, this, &DBMemo::refresh);
    connect(&link_, &FieldDataLink::editableChanged, this,
            [this] { QPlainTextEdit::setReadOnly(!link_.canModify()); });
    connect(this, &QPlainTextEdit::textChanged, this, &DBMemo::onChanged);
}

DBMemo::DBMemo(const QString &objectName, QWidget *parent) : DBMemo(parent) { setObjectName(objectName); }

void DBMemo::bind(engine::DataSet *ds, const QString &fieldName)
{
    link_.bind(ds, fieldName);
    refresh();
}

void DBMemo::refresh()
{
    QPlainTextEdit::setReadOnly(!link_.canModify());
    engine::Field *f = link_.field();
    QString text;
    if (f && link_.active()) {
        try {
            text = f->asString();
        } catch (const std::exception &) {
        }
    }
    // Equal text skips setPlainText, so the cursor and undo history survive when the field echoes
    // what this editor just wrote.
    if (text == toPlainText())
        return;
    // onChanged ignores the textChanged that setPlainText emits while loading_ is set.
    loading_ = true;
    setPlainText(text);
    loading_ = false;
}

bool DBMemo::allowChange()
{
    // The first change of a browsing record puts it into edit before the text changes.
    return link_.canModify() && link_.edit();
}

void DBMemo::keyPressEvent(QKeyEvent *e)
{
    if (isEditKey(e) && !allowChange()) {
        e->accept();
        return;
    }
    // In upper-case mode, a key whose text upperText would change is replaced by a copy carrying
    // the converted text; keys with no text, or text already unchanged by upperText, pass as they
    // are.
    if (upper_ && !e->text().isEmpty() && e->text() != upperText(e->text())) {
        QKeyEvent up(e->type(), e->key(), e->modifiers(), upperText(e->text()), e->isAutoRepeat(),
                     ushort(e->count()));
        QPlainTextEdit::keyPressEvent(&up);
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void DBMemo::inputMethodEvent(QInputMethodEvent *e)
{
    // Only a committed string changes the text; a composition still in progress passes even when
    // the change would be refused.
    if (!e->commitString().isEmpty() && !allowChange())
        return;
    QPlainTextEdit::inputMethodEvent(e);
}

void DBMemo::insertFromMimeData(const QMimeData *source)
{
    if (!allowChange())
        return;
    // Pasted text in upper-case mode goes through upperText and is inserted as plain text.
    if (upper_ && source->hasText()) {
        insertPlainText(upperText(source->text()));
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}

void DBMemo::onChanged()
{
    if (loading_ || !link_.field())
        return;
    // Every change writes the whole text, so the field follows each keystroke.
    link_.write(toPlainText());
}

// ---------------------------------------------------------------- DBRichMemo

DBRichMemo::DBRichMemo(QWidget *parent) : QTextEdit(parent)
{
    setAcceptRichText(true);
    setTabChangesFocus(true); // as the plain memo
    connect(&link_, &FieldDataLink::dataChanged, this, &DBRichMemo::refresh);
    connect(&link_, &FieldDataLink::editableChanged, this, [this] { QTextEdit::setReadOnly(!link_.canModify()); });
    connect(this, &QTextEdit::textChanged, this, &DBRichMemo::onChanged);
}

DBRichMemo::DBRichMemo(const QString &objectName, QWidget *parent) : DBRichMemo(parent)
{
    setObjectName(objectName);
}

void DBRichMemo::bind(engine::DataSet *ds, const QString &fieldName)
{
    link_.bind(ds, fieldName);
    refresh();
}

void DBRichMemo::refresh()
{
    QTextEdit::setReadOnly(!link_.canModify());
    engine::Field *f = link_.field();
    QString stored;
    if (f && link_.active()) {
        try {
            stored = f->asString();
        } catch (const std::exception &) {
        }
    }
    // changed_ forces a reload after a failed write even when the field still equals shown_. For
    // example, a refused write leaves changed_ true, and the next refresh puts the stored text
    // back in place of the typed one.
    if (!changed_ && stored == shown_)
        return;
    shown_ = stored;
    changed_ = false;
    loading_ = true;
    // RTF is recognised by its prefix before the rich-text guess; it is shown as plain text, and
    // any later edit writes HTML in its place.
    if (stored.startsWith(QLatin1String("{\\rtf")))
        setPlainText(rtfToPlainText(stored.toLatin1()));
    else if (Qt::mightBeRichText(stored))
        setHtml(stored);
    else
        setPlainText(stored);
    loading_ = false;
}

bool DBRichMemo::allowChange() { return link_.canModify() && link_.edit(); }

void DBRichMemo::keyPressEvent(QKeyEvent *e)
{
    if (isEditKey(e) && !allowChange()) {
        e->accept();
        return;
    }
    QTextEdit::keyPressEvent(e);
}

void DBRichMemo::insertFromMimeData(const QMimeData *source)
{
    if (!allowChange())
        return;
    QTextEdit::insertFromMimeData(source);
}

void DBRichMemo::onChanged()
{
    if (loading_ || !link_.field())
        return;
    // An emptied memo is a blank field, not an empty HTML page.
    const QString html = document()->isEmpty() ? QString() : toHtml();
    changed_ = true; // shown again from the field if the write fails
    if (link_.write(html)) {
        shown_ = html;
        changed_ = false;
    }
}

// ---------------------------------------------------------------- RTF

QString rtfToPlainText(const QByteArray &rtf)
{
    QString out;
    QStringDecoder cp1252("windows-1252");
    auto decode = [&](char c) -> QString {
        const QByteArray b(1, c);
        QString s = cp1252.isValid() ? cp1252.decode(b) : QString::fromLatin1(b);
        return s;
    };
    // Groups whose text is not part of the document.
    static const QList<QByteArray> skipped = {"fonttbl", "colortbl", "stylesheet", "info", "pict", "object",
                                              "header", "footer", "listtable", "listoverridetable",
                                              "generator", "themedata", "colorschememapping", "latentstyles",
                                              "datastore", "xmlnstbl", "rsidtbl", "mmathPr"};
    struct Group {
        bool skip;
        int ucSkip;
    };
    // The bottom group is never popped, even on an unbalanced "}", so stack.last() always has a
    // group.
    QList<Group> stack{{false, 1}};
    int pendingSkip = 0; // characters to drop after a \uN
    const int n = rtf.size();
    int i = 0;
    while (i < n) {
        const char c = rtf[i];
        Group &g = stack.last();
        if (c == '{') {
            stack.append(g);
            ++i;
            continue;
        }
        if (c == '}') {
            if (stack.size() > 1)
                stack.removeLast();
            ++i;
            continue;
        }
        // Raw line breaks are not text in RTF; only \par and \line produce newlines.
        if (c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c != '\\') {
            if (pendingSkip > 0)
                --pendingSkip;
            else if (!g.skip)
                out += decode(c);
            ++i;
            continue;
        }
        // A control word or symbol.
        ++i;
        if (i >= n)
            break;
        const char s = rtf[i];
        if (s == '\\' || s == '{' || s == '}') {
            if (!g.skip)
                out += QLatin1Char(s);
            ++i;
            continue;
        }
        // \* marks a destination that readers may ignore, so the rest of its group is skipped.
        if (s == '*') {
            g.skip = true;
            ++i;
            continue;
        }
        if (s == '\'') {
            // \'hh takes exactly two hex digits and counts as a single fallback character when one
            // is pending.
            const QByteArray hex = rtf.mid(i + 1, 2);
            i += 3;
            bool ok = false;
            const int code = hex.toInt(&ok, 16);
            if (pendingSkip > 0) {
                --pendingSkip;
                continue;
            }
            if (ok && !g.skip)
                out += decode(char(code));
            continue;
        }
        if (s == '~') {
            if (!g.skip)
                out += QChar(0x00A0);
            ++i;
            continue;
        }
        // Other control symbols are dropped without output.
        if (!std::isalpha(static_cast<unsigned char>(s))) {
            ++i;
            continue;
        }
        int start = i;
        while (i < n && std::isalpha(static_cast<unsigned char>(rtf[i])))
            ++i;
        const QByteArray word = rtf.mid(start, i - start);
        int paramStart = i;
        // An optional signed numeric parameter follows the word, and one space after it is a
        // delimiter, not text.
        if (i < n && (rtf[i] == '-' || std::isdigit(static_cast<unsigned char>(rtf[i])))) {
            ++i;
            while (i < n && std::isdigit(static_cast<unsigned char>(rtf[i])))
                ++i;
        }
        const QByteArray param = rtf.mid(paramStart, i - paramStart);
        if (i < n && rtf[i] == ' ')
            ++i;
        // A listed destination marks the current group as skipped, so its text and nested groups
        // are dropped until its closing brace.
        if (skipped.contains(word)) {
            g.skip = true;
        } else if (g.skip) {
            continue;
        } else if (word == "par" || word == "line") {
            out += QLatin1Char('\n');
        } else if (word == "tab") {
            out += QLatin1Char('\t');
        } else if (word == "uc") {
            g.ucSkip = param.toInt();
        } else if (word == "u") {
            int code = param.toInt();
            if (code < 0)
                code += 65536;
            out += QChar(code);
            pendingSkip = g.ucSkip;
        }
    }
    // Trailing paragraph marks are stripped, so a final \par leaves no empty last line.
    while (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    return out;
}

} // namespace controls

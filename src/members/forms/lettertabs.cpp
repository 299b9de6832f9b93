/*
 * Builds a bottom tab bar of letter captions and hands the chosen caption to applyLetterTab for a
 * table.
 */
#include "lettertabs.h"

#include "members/memberrules.h"

namespace members {

QStringList LetterTabs::letters(bool withDigraphs, const QString &ll)
{
    // The list starts with "*", then A to Z. With digraphs, "Ch" follows C and ll follows L,
    // giving 29 captions instead of 27.
    QStringList l{QStringLiteral("*")};
    for (char c = 'A'; c <= 'Z'; ++c) {
        l << QString(QLatin1Char(c));
        if (withDigraphs && c == 'C')
            l << QStringLiteral("Ch");
        if (withDigraphs && c == 'L')
            l << ll;
    }
    return l;
}

LetterTabs::LetterTabs(QWidget *parent, bool withDigraphs, const QString &ll) : QTabBar(parent)
{
    setObjectName(QStringLiteral("TabSet1"));
    setShape(QTabBar::RoundedSouth);
    setExpanding(false);
    setUsesScrollButtons(true);
    setFocusPolicy(Qt::NoFocus);
    for (const QString &t : letters(withDigraphs, ll))
        addTab(t);
    // the chosen tab in red
    setStyleSheet(QStringLiteral("QTabBar::tab { background: #ffffe1; min-width: 18px; padding: 2px 4px; }"
                                 "QTabBar::tab:selected { background: red; color: white; }"));
}

void LetterTabs::apply(engine::Table &table, const QString &nameIndex)
{
    // The caption of the current tab, for example "Ch", is what applyLetterTab receives.
    applyLetterTab(table, nameIndex, tabText(currentIndex()));
}

} // namespace members

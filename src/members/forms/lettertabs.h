#pragma once
// The letter tabs under a browse grid ("*", "A" .. "Z" with "Ch" and "Ll"): choosing one
// restricts the table, on its name index, to the names that begin with the tab's text.

#include <QString>
#include <QTabBar>

namespace engine {
class Table;
}

namespace members {

class LetterTabs : public QTabBar {
    Q_OBJECT
public:
    // withDigraphs: "Ch" and the double L have tabs of their own, the latter captioned `ll`.
    explicit LetterTabs(QWidget *parent = nullptr, bool withDigraphs = true, const QString &ll = QStringLiteral("Ll"));
    static QStringList letters(bool withDigraphs = true, const QString &ll = QStringLiteral("Ll"));
    // Applies the chosen tab to the table on its name index.
    void apply(engine::Table &table, const QString &nameIndex);
};

} // namespace members

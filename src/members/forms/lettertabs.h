#pragma once
// The letter tabs under a browse grid ("*", "A" .. "Z" with "Ch" and "Ll"): choosing one
// restricts the table, on its name index, to the names that begin with the tab's text.

#include <QTabBar>

namespace engine {
class Table;
}

namespace members {

class LetterTabs : public QTabBar {
    Q_OBJECT
public:
    // withDigraphs: "Ch" and "Ll" have tabs of their own.
    explicit LetterTabs(QWidget *parent = nullptr, bool withDigraphs = true);
    static QStringList letters(bool withDigraphs = true);
    // Applies the chosen tab to the table on its name index.
    void apply(engine::Table &table, const QString &nameIndex);
};

} // namespace members

#pragma once
// GroupBar: the navigation bar of titled groups of clickable items.
#include <QList>
#include <QWidget>

class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qv {

// One titled group of the navigation bar: a caption that folds the group, and either a column of clickable
// items or a widget of its own (the user panel).
class GroupBarGroup : public QWidget {
    Q_OBJECT
  public:
    GroupBarGroup(const QString &caption, QWidget *parent = nullptr);

    // Adds an item; its objectName is the given one, or the group's objectName + "Items" + its position.
    QPushButton *addItem(const QString &text, const QString &name = QString());
    void setContent(QWidget *w);
    QPushButton *item(int index) const {
        return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
    }
    int itemCount() const { return int(m_items.size()); }
    QString caption() const;
    // A group that cannot be folded stays open.
    void setFoldable(bool on);
    void setCaptionStyle(const QColor &colour, bool bold);
    void setSideMargins(int px);
    bool isOpen() const;
    void setOpen(bool open);

  protected:
    // The items' keys: Up and Down move between the shown items of the whole bar, Enter opens one.
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    QToolButton *m_caption = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    QList<QPushButton *> m_items;
    bool m_foldable = true;
};

// The vertical navigation bar on the left of the main window.
class GroupBar : public QWidget {
    Q_OBJECT
  public:
    explicit GroupBar(QWidget *parent = nullptr);
    GroupBarGroup *addGroup(const QString &objectName, const QString &caption);
    QList<GroupBarGroup *> groups() const { return m_groups; }
    // The items the user can reach now (of open groups, shown), top to bottom.
    QList<QPushButton *> reachableItems() const;

  protected:
    void paintEvent(QPaintEvent *) override;

  private:
    QVBoxLayout *m_layout = nullptr;
    QList<GroupBarGroup *> m_groups;
};

} // namespace qv

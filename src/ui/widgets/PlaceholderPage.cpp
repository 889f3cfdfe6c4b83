/*
 * Shows a caption in larger bold type above a fixed note; the tag goes into both the object name
 * and the "Tag" property, so tag 7 gives "placeholderPage7".
 */
#include "ui/widgets/PlaceholderPage.h"
#include <QLabel>
#include <QVBoxLayout>

namespace qv {

PlaceholderPage::PlaceholderPage(const QString &caption, int tag, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("placeholderPage%1").arg(tag));
    setWindowTitle(caption);
    setProperty("Tag", tag);
    auto *lay = new QVBoxLayout(this);
    auto *title = new QLabel(caption, this);
    title->setObjectName(QStringLiteral("lblCaption"));
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    auto *note = new QLabel(QStringLiteral("此功能将在后续版本中提供。"), this);
    note->setAlignment(Qt::AlignCenter);
    lay->addStretch(1);
    lay->addWidget(title);
    lay->addWidget(note);
    // Stretches of 1 above and 2 below put a third of the spare height over the text.
    lay->addStretch(2);
}

} // namespace qv

#include "foundation/ui/AccessibleChoice.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QLabel>
#include <QTextDocument>

namespace murmela {

namespace {

const char *const kExclusive = "murmelaExclusiveChoice";

class ExclusiveChoice final : public QAccessibleWidget
{
public:
    explicit ExclusiveChoice(QAbstractButton *button)
        : QAccessibleWidget(button, QAccessible::RadioButton)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        QString said = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && said.isEmpty())
            said = button()->text();
        return said;
    }

    QAccessible::State state() const override
    {
        QAccessible::State shown = QAccessibleWidget::state();
        shown.checkable = true;
        shown.checked = button()->isChecked();
        return shown;
    }

    QStringList actionNames() const override { return QStringList {pressAction()} + QAccessibleWidget::actionNames(); }

    void doAction(const QString &action) override
    {
        if (action == pressAction()) {
            if (button()->isEnabled())
                button()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }
};

QAccessibleInterface *exclusiveFactory(const QString &, QObject *object)
{
    auto *button = qobject_cast<QAbstractButton *>(object);
    if (button && button->property(kExclusive).toBool())
        return new ExclusiveChoice(button);
    return nullptr;
}

} // namespace

void AccessibleChoice::markExclusive(QAbstractButton *button)
{
    static const bool installed = [] {
        QAccessible::installFactory(exclusiveFactory);
        return true;
    }();
    Q_UNUSED(installed);
    button->setProperty(kExclusive, true);
}

QString AccessibleChoice::plainText(const QString &markdown)
{
    QTextDocument document;
    document.setMarkdown(markdown);
    return document.toPlainText().simplified();
}

QLabel *AccessibleChoice::markdownLabel(const QString &markdown, QWidget *parent)
{
    auto *label = new QLabel(markdown, parent);
    label->setTextFormat(Qt::MarkdownText);
    label->setAccessibleName(plainText(markdown));
    return label;
}

} // namespace murmela

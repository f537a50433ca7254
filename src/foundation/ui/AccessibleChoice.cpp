/*
 * Gives buttons, clear buttons and Markdown labels the roles and names a screen reader needs.
 * markExclusive() and markTab() set a dynamic property on a button and install a factory; when Qt
 * asks for the button's accessible interface, the factory reads the property and returns an
 * ExclusiveChoice with the matching role. Qt keeps the interface it got first, so the mark has to
 * come before that request.
 */
#include "foundation/ui/AccessibleChoice.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTextDocument>

#include "foundation/L10n/AppLanguageStore.h"

namespace murmela {

namespace {

// The mark functions write these properties and the factory reads them, so both sides must use the
// same constants.
const char *const kExclusive = "murmelaExclusiveChoice";
const char *const kTab = "murmelaTab";

// A radio button (checked when it is the choice) or a page tab (selected when it is the current
// one); either pressed by its action, as a click presses it.
class ExclusiveChoice final : public QAccessibleWidget
{
public:
    ExclusiveChoice(QAbstractButton *button, QAccessible::Role role)
        : QAccessibleWidget(button, role)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        QString said = QAccessibleWidget::text(kind);
        // A name the base class finds wins; the button's own text only fills a gap.
        if (kind == QAccessible::Name && said.isEmpty())
            said = button()->text();
        return said;
    }

    QAccessible::State state() const override
    {
        QAccessible::State shown = QAccessibleWidget::state();
        // A tab reports being selected and drops the check flags, so it is not announced as
        // checked too.
        if (role() == QAccessible::PageTab) {
            shown.selectable = true;
            shown.selected = button()->isChecked();
            shown.checkable = false;
            shown.checked = false;
        } else {
            shown.checkable = true;
            shown.checked = button()->isChecked();
        }
        return shown;
    }

    QStringList actionNames() const override { return QStringList {pressAction()} + QAccessibleWidget::actionNames(); }

    void doAction(const QString &action) override
    {
        if (action == pressAction()) {
            // click() emits the same signals as a mouse click. On a disabled button the press ends
            // here and is not handed to the base class.
            if (button()->isEnabled())
                button()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    // The cast holds because the constructor accepts only a QAbstractButton.
    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }
};

QAccessibleInterface *exclusiveFactory(const QString &, QObject *object)
{
    auto *button = qobject_cast<QAbstractButton *>(object);
    // Tested first, so a button with both marks becomes a radio button.
    if (button && button->property(kExclusive).toBool())
        return new ExclusiveChoice(button, QAccessible::RadioButton);
    if (button && button->property(kTab).toBool())
        return new ExclusiveChoice(button, QAccessible::PageTab);
    // Null lets Qt go on to its other factories.
    return nullptr;
}

void installFactory()
{
    // The initialiser of a function-local static runs once, so marking many buttons installs one
    // factory.
    static const bool installed = [] {
        QAccessible::installFactory(exclusiveFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

void AccessibleChoice::markExclusive(QAbstractButton *button)
{
    installFactory();
    button->setProperty(kExclusive, true);
}

void AccessibleChoice::markTab(QAbstractButton *button)
{
    installFactory();
    button->setProperty(kTab, true);
}

void AccessibleChoice::enableClearButton(QLineEdit *field)
{
    field->setClearButtonEnabled(true);
    // Qt's own name for the action behind its clear button.
    QAction *clear = field->findChild<QAction *>(QStringLiteral("_q_qlineeditclearaction"));
    if (!clear)
        return;
    const auto name = [clear] {
        const QString said = AppLanguageStore::shared().t(u"common.clearField");
        clear->setText(said);
        clear->setToolTip(said);
    };
    name();
    // The action is the connection's context object, so the connection ends with it and the lambda
    // never touches a deleted action.
    QObject::connect(&AppLanguageStore::shared(), &AppLanguageStore::revisionChanged, clear, name);
}

QString AccessibleChoice::plainText(const QString &markdown)
{
    QTextDocument document;
    document.setMarkdown(markdown);
    // simplified() turns line breaks and runs of spaces into single spaces: the paragraphs
    // "**One**" and "two" give "One two".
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

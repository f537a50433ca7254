#pragma once

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include "platform/LocationSource.h"

namespace murmela::test {

// Positions, or the lack of a service, when the test emits them.
class FakePlaces final : public LocationSource
{
public:
    void start() override { ++starts; }
    void stop() override { ++stops; }

    int starts = 0;
    int stops = 0;
};

// The open question box named `name` under `root`; null when none is shown.
inline QMessageBox *shownNotesQuestion(QWidget *root, const QString &name)
{
    for (QMessageBox *box : root->findChildren<QMessageBox *>(name)) {
        if (box->isVisible())
            return box;
    }
    return nullptr;
}

// Answers the open question `name`: its confirming button, else Cancel. False when none is shown.
inline bool answerNotesQuestion(QWidget *root, const QString &name, bool confirm)
{
    QMessageBox *box = shownNotesQuestion(root, name);
    if (!box)
        return false;
    auto *button = box->findChild<QPushButton *>(
        confirm ? QStringLiteral("notes.confirm.accept") : QStringLiteral("notes.confirm.cancel"));
    if (!button)
        return false;
    button->click();
    return true;
}

// How the labels under `root` that show `text` read it; empty when none shows it. A label showing
// the user's words must read them as plain text, so that markup in them stays visible.
inline QList<Qt::TextFormat> labelFormatsShowing(QWidget *root, const QString &text)
{
    QList<Qt::TextFormat> formats;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->text().contains(text))
            formats.append(label->textFormat());
    }
    return formats;
}

} // namespace murmela::test

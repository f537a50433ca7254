#pragma once

#include <functional>
#include <optional>

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "base/Error.h"
#include "mind/window/MindFailureText.h"

class QAbstractButton;
class QLabel;
class QLayout;
class QVBoxLayout;

namespace murmela {

// The host's busy flag, error line and completion, which every pane of the integrations section
// shares with the sheet's channels. Without hooks the flag and the text are kept here.
class MindIntegrationBindings final : public QObject
{
    Q_OBJECT

public:
    struct Hooks
    {
        std::function<bool()> busy;
        std::function<void(bool)> setBusy;
        // Awaited after every successful import.
        std::function<QCoro::Task<void>()> complete;
        // The host's error line; without these the text is kept here.
        std::function<std::optional<QString>()> errorMessage;
        std::function<void(std::optional<QString>)> setErrorMessage;
    };

    explicit MindIntegrationBindings(Hooks hooks = {}, QObject *parent = nullptr);

    bool busy() const;
    void setBusy(bool busy);
    std::optional<QString> errorMessage() const;
    void setErrorMessage(const std::optional<QString> &message);
    QCoro::Task<void> complete();
    // The host's busy flag changed elsewhere.
    void notifyChanged() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();

private:
    Hooks m_hooks;
    bool m_busy = false;
    std::optional<QString> m_error;
};

// The answer of `request`, or none with its failure in the host's error line (while the host
// lives: the pane that asked may have gone meanwhile).
template <typename T>
QCoro::Task<std::optional<T>> mindAttempt(QPointer<MindIntegrationBindings> bindings, QCoro::Task<T> request)
{
    std::optional<T> answer;
    try {
        answer = co_await std::move(request);
    } catch (const std::exception &error) {
        if (bindings)
            bindings->setErrorMessage(mindFailureText(error, QStringLiteral("Mind integration")));
    }
    co_return answer;
}

// Sets the host's busy flag for its life; it is cleared at the end even when the pane that set
// it went away meanwhile, so the sheet never stays disabled.
class MindBusyScope final
{
public:
    explicit MindBusyScope(MindIntegrationBindings &bindings)
        : m_bindings(&bindings)
    {
        bindings.setBusy(true);
    }
    ~MindBusyScope()
    {
        if (m_bindings)
            m_bindings->setBusy(false);
    }
    Q_DISABLE_COPY_MOVE(MindBusyScope)

private:
    QPointer<MindIntegrationBindings> m_bindings;
};

// The small integration panes' card: a column on a faint rounded plate, headed by its title.
class MindIntegrationCard : public QFrame
{
    Q_OBJECT

public:
    explicit MindIntegrationCard(QWidget *parent = nullptr, int spacing = 6);
    QVBoxLayout *body() const { return m_body; }
    QLabel *title() const { return m_title; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_body;
    QLabel *m_title;
};

// Lets the user choose one folder, starting at `start` when given; `done` gets the chosen path and
// is not called on cancel.
using MindFolderChooser = std::function<void(
    QWidget *parent, const QString &title, const QString &start, std::function<void(QString)> done)>;
// The desktop's folder dialog, opened without a modal loop.
void mindChooseFolder(QWidget *parent, const QString &title, const QString &start, std::function<void(QString)> done);

// Empties a list of rows. The rows go later, since a row's button may be the one whose press is
// being handled; until then they are hidden and nameless, so no lookup by name finds them.
void clearRowsLater(QLayout *rows);

// The checked button of a segmented choice in bold, so it shows in either scheme.
void markCheckedSegment(const QList<QAbstractButton *> &segments);

// Texts of the integration panes: `key` in the UI language, its "%@" filled in turn.
QString integrationText(QStringView key, const QStringList &arguments = {});
// An integer in the digits of the UI language.
QString integrationNumber(qint64 value);
// A byte count in decimal multiples, as file sizes are shown.
QString integrationFileSize(qint64 bytes);
// A label in the caption size and the muted colour.
QLabel *integrationCaption(const QString &text = {}, bool small = false);

} // namespace murmela

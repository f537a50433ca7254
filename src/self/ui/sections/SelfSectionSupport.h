#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QString>

#include <QCoro/QCoroTask>

#include "self/errors/SelfApiErrors.h"
#include "self/window/SelfWindowHooks.h"

class QLabel;
class QLayout;
class QProgressBar;
class QWidget;

namespace murmela {

// A session asked for each request, so a section open for long never sends an expired token.
using SelfSessionProvider = std::function<QCoro::Task<std::optional<SelfSession>>()>;

namespace SelfSections {

enum class Tint { error, warning, purple, blue, orange, pink, teal, secondary };

// The session of one request; throws the not-signed-in error when there is none.
QCoro::Task<SelfSession> requireSession(SelfSessionProvider provider);
// The text of a failed request for the user: a plain sentence for what went wrong, never the
// service's body (only the status is logged).
QString failureMessage(const std::exception &error);
// What a section's request came to: the answer, or the failure's message.
template <typename T> struct Answer
{
    std::optional<T> value;
    QString error; // for the user
    QString detail; // the failure's own text, to tell kinds apart; never shown
};

// Asks a session, then `call(session)`, a task giving a `T`. Never throws.
template <typename T, typename Call> QCoro::Task<Answer<T>> askService(SelfSessionProvider provider, Call call)
{
    QString message;
    QString detail;
    try {
        auto asking = requireSession(std::move(provider));
        const SelfSession session = co_await asking;
        auto calling = call(session);
        T value = co_await calling;
        co_return Answer<T> {std::move(value), {}, {}};
    } catch (const std::exception &error) {
        message = failureMessage(error);
        detail = SelfApiErrors::message(error);
    }
    co_return Answer<T> {std::nullopt, message, detail};
}

// A tint readable on the widget's background, light or dark.
QColor tint(const QWidget *widget, Tint tint);
// A word-wrapped caption line (0.85 of the font), in `tint` or the secondary colour.
QLabel *caption(
    QWidget *parent, const QString &objectName, std::optional<Tint> colour = Tint::secondary, double scale = 0.85);
// A thin indeterminate progress bar, the small activity indicator of a section.
QProgressBar *activityIndicator(QWidget *parent);
// `label` in semibold.
void semibold(QLabel *label);
// Takes every row out of `layout`; the widgets go later, since one may be sending the signal
// that led here.
void clearRows(QLayout *layout);
// Shows `text` in `label`, hiding it when none.
void showLine(QLabel *label, const std::optional<QString> &text);

} // namespace SelfSections

} // namespace murmela

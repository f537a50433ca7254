#pragma once

#include <QString>

#include <QCoro/QCoroTask>

// The quick actions on a source or a highlight: the service runs them and keeps what they make
// in the notebook. Main thread.
namespace murmela::MindSourceActions {

enum class Action { summarize, translate, eli5 };

// "summarize", "translate" or "eli5".
QString wireName(Action action);

// Asks the service to run `action` on the target ("source" or "highlight"); the done text when
// it answered with a result, else the error text. Never throws.
QCoro::Task<QString> run(QString notebookID, QString targetType, QString targetID, Action action);

} // namespace murmela::MindSourceActions

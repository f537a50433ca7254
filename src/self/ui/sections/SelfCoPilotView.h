#pragma once

#include <functional>
#include <optional>

#include <QGroupBox>

#include <QCoro/QCoroTask>

#include "self/actions/SelfMailDraftBridge.h"
#include "self/window/SelfWindowHooks.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace murmela {

class CoPilotController;

// The mail co-pilot: a recipient, a subject and instructions, which the service turns into a
// draft shown here; the button opens the draft in the user's mail client. Main thread.
class SelfCoPilotView final : public QGroupBox
{
    Q_OBJECT

public:
    using SessionProvider = std::function<QCoro::Task<std::optional<SelfSession>>()>;

    // `opener` hands the mailto: address to the desktop; QDesktopServices when empty.
    explicit SelfCoPilotView(
        SessionProvider session, SelfMailDraftBridge::Opener opener = {}, QWidget *parent = nullptr);

    CoPilotController *controller() const { return m_controller; }
    QLineEdit *toField() const { return m_to; }
    QLineEdit *subjectField() const { return m_subject; }
    QPlainTextEdit *inputField() const { return m_input; }
    QPushButton *insertButton() const { return m_insert; }

private:
    void render();
    void onInsert();

    CoPilotController *m_controller;
    SelfMailDraftBridge::Opener m_opener;
    QLineEdit *m_to;
    QLineEdit *m_subject;
    QLabel *m_draft;
    QLabel *m_failure;
    QPlainTextEdit *m_input;
    QPushButton *m_insert;
    QLabel *m_insertMessage;
};

} // namespace murmela

#pragma once

#include <optional>

#include <QWidget>

#include "compose/prefill/ComposeContextPrefill.h"
#include "compose/window/ComposeModel.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace murmela {

// The compose window: the history column (the last failure, the persona's bio, the saved drafts)
// beside the form, its Generate button and the result with its copy and mail actions. A new view
// is made at each opening; the form itself lives in the process-wide draft.
class ComposeView final : public QWidget
{
    Q_OBJECT

public:
    ComposeView(ComposeDraftController &draft, std::optional<ComposeContextPrefill> prefill,
        ComposeModel::Environment environment, QWidget *parent = nullptr);
    ~ComposeView() override;

    ComposeModel *model() const { return m_model; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildEditorColumn();
    void onModelChanged();
    void onFieldEdited();
    void rebuildSidebar();
    void rebuildResult();
    void syncFields();

    ComposeModel *m_model = nullptr;
    bool m_shown = false;
    bool m_syncing = false;

    QVBoxLayout *m_sidebar = nullptr;
    QLabel *m_banner = nullptr;
    QButtonGroup *m_intents = nullptr;
    QComboBox *m_profile = nullptr;
    QWidget *m_instructionField = nullptr;
    QWidget *m_threadField = nullptr;
    QWidget *m_textField = nullptr;
    QPlainTextEdit *m_instruction = nullptr;
    QPlainTextEdit *m_thread = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QPushButton *m_generate = nullptr;
    QProgressBar *m_busy = nullptr;
    QVBoxLayout *m_result = nullptr;
};

} // namespace murmela

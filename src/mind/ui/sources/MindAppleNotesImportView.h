#pragma once

#include <QCoro/QCoroTask>

#include "mind/ui/sources/MindIntegrationPieces.h"

class QPushButton;

namespace murmela {

class MindAppleNotesExporter;

// Copies the newest notes of the desktop's notes application into the notebook in one request.
// The exporter's failure is shown in the host's error line.
class MindAppleNotesImportView final : public MindIntegrationCard
{
    Q_OBJECT

public:
    static constexpr int kNoteLimit = 20;

    // `exporter` (not owned) reads the notes; the platform's one by default.
    MindAppleNotesImportView(QString notebookID, MindIntegrationBindings &bindings,
        MindAppleNotesExporter *exporter = nullptr, QWidget *parent = nullptr);

    QCoro::Task<void> importNotes();

private:
    void update();

    QString m_notebookID;
    MindIntegrationBindings &m_bindings;
    MindAppleNotesExporter &m_exporter;
    QPushButton *m_import;
};

} // namespace murmela
